/*
 * Gives the host's texts in German or English, looked up by the English text itself. HostText asks
 * HostLanguage anew on each call, searches that language's table and otherwise returns the English
 * it was given, so English needs no table. The overload with arguments translates first and fills
 * in the placeholders afterwards, which lets a translation put %1 and %2 in another order.
 */
#include "HostText.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "HostStrings.h"

#include <array>
#include <iterator>

namespace host {

namespace {

// German, in the words of German print dialogs.
constexpr HostTextEntry kGerman[] = {
    // The dialog's window (PrintDialog.nib) and its buttons.
    {"Print", "Drucken"},
    {"Cancel", "Abbrechen"},
    {"Summary", "Übersicht"},
    {"Printer: %1", "Drucker: %1"},
    {"No pane has settings to summarize.", "Kein Bereich hat Einstellungen, die hier zusammengefasst werden."},
    // The settings editor (--settings QUEUE).
    {"Save", "Speichern"},
    {"Accounting Settings \u2014 %1", "Abrechnungseinstellungen \u2014 %1"},
    // Alerts of a Print that does not go on.
    {"The job was not printed.", "Der Auftrag wurde nicht gedruckt."},
    {"The job was not printed: the %1 pane could not write its settings into the job ticket.",
     "Der Auftrag wurde nicht gedruckt: Der Bereich „%1“ konnte seine Einstellungen nicht in das Auftragsticket schreiben."},
    {"Error %1.", "Fehler %1."},
    // A held job as the agent's windows name it.
    {"job %1 \"%2\" on %3", "Auftrag %1 „%2“ auf %3"},
    {"%1, 1 page", "%1, 1 Seite"},
    {"%1, %2 pages", "%1, %2 Seiten"},
    {"%1, %2 KB", "%1, %2 KB"},
    {"The job no longer waits for its accounting codes.", "Der Auftrag wartet nicht mehr auf seine Abrechnungscodes."},
    {"%1 was cancelled or released by someone else: it needs no codes now.",
     "%1 wurde von jemand anderem abgebrochen oder freigegeben: Er braucht jetzt keine Codes mehr."},
};

// A language added here must also be listed in HostLanguage, or it is never chosen.
constexpr HostTextTable kTables[] = {
    {"de", kGerman, std::size(kGerman)},
};

}  // namespace

const HostTextTable* HostTextTables(size_t* count) {
  if (count) *count = std::size(kTables);
  return kTables;
}

std::string HostLanguage() {
  // English first: it is the fallback when the user asks for none of these.
  CFStringRef names[] = {CFSTR("en"), CFSTR("de")};
  CFRef<CFArrayRef> available(CFArrayCreate(nullptr, reinterpret_cast<const void**>(names), std::size(names), &kCFTypeArrayCallBacks));
  CFRef<CFArrayRef> chosen(available ? CFBundleCopyPreferredLocalizationsFromArray(available.get()) : nullptr);
  // The chosen languages come in order of preference, so the first one counts. A failure or an
  // empty list gives English.
  if (!chosen || CFArrayGetCount(chosen.get()) < 1) return "en";
  return ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(chosen.get(), 0)));
}

std::string HostText(std::string_view english) {
  const std::string language = HostLanguage();
  for (const HostTextTable& table : kTables) {
    if (language != table.language) continue;
    // The whole text must match byte for byte: an English text reworded at its call but not in the
    // table is shown in English, with no error.
    for (size_t i = 0; i < table.count; ++i)
      if (english == table.entries[i].english) return table.entries[i].translation;
  }
  return std::string(english);
}

std::string HostText(std::string_view english, std::initializer_list<std::string_view> args) {
  const std::string format = HostText(english);
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    // A "%" that ends the text has nothing after it to read and is copied as it is.
    if (format[i] == '%' && i + 1 < format.size()) {
      const char next = format[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      // The digit counts from 1 and args from 0, so "%1, %2 pages" with "A" and "3" gives "A, 3
      // pages". A number beyond the arguments, such as %3 here, stays in the text as written.
      if (next >= '1' && next <= '9' && static_cast<size_t>(next - '1') < args.size()) {
        out += *(args.begin() + (next - '1'));
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace host
