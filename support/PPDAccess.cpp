// Access to the current printer's PPD through libcups: the cached handle, its texts, menus and
// popups filled with an option's choices, the ticket's PPD dictionary and the conversions
// between choice names and ticket values.
#include <Support/PPDAccess.h>

#include <Support/PDEHooks.h>
#include <Support/PPDTables.h>
#include <Support/SystemVersion.h>

#include <CoreFoundation/CFRef.h>
#include <PlatformBase/FileRead.h>
#include <PlatformBase/Guard.h>
#include <PlatformBase/KeptContentFile.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>


// libcups marks its PPD interface deprecated; each call below keeps the warning quiet itself.
#define PPD_CALL_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define PPD_CALL_END _Pragma("GCC diagnostic pop")

ppd_file_t* ppd = nullptr;

namespace {

// The sibling PDE's localizing plug-in, kept while the handle it localized is open, so that
// anything of its code that the handle refers to stays loaded.
CFBundleRef gLocalizerBundle = nullptr;

// The keyword or choice as bytes in the encoding; false when it cannot be written in it.
bool bytesFor(CFStringRef string, CFStringEncoding encoding, std::string& out) {
  out.clear();
  if (!string) return false;
  CFIndex length = CFStringGetLength(string);
  CFIndex used = 0;
  if (CFStringGetBytes(string, CFRange{0, length}, encoding, 0, false, nullptr, 0, &used) != length) return false;
  out.resize(static_cast<size_t>(used));
  CFStringGetBytes(string, CFRange{0, length}, encoding, 0, false, reinterpret_cast<UInt8*>(out.data()), used, &used);
  // A NUL inside would cut the name short and find another one.
  return out.find('\0') == std::string::npos;
}

// A new string from a fixed-size text field of a PPD record, read no further than the field.
template <size_t N>
CFRef<CFStringRef> fieldString(const char (&field)[N], CFStringEncoding encoding) {
  size_t length = strnlen(field, N);
  return CFRef<CFStringRef>(
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(field), static_cast<CFIndex>(length), encoding, false));
}

// A new string from a display text of the handle (an option's or a choice's text). libcups
// converts display texts to UTF-8 as it reads the file, taking the bytes of a file that names no
// encoding for ISO Latin 1. Such a file is Mac Roman, so that reading is undone (each character
// is one of the file's bytes again) and the bytes are read as Mac Roman. A text that is no such
// reading (written into the record after libcups, by a localizing hook) is read as it stands in
// the handle's encoding.
template <size_t N>
CFRef<CFStringRef> displayText(ppd_file_t* file, const char (&field)[N]) {
  CFStringEncoding encoding = PPDGetEncoding(file);
  if (!file->lang_encoding) {
    CFRef<CFStringRef> read = fieldString(field, kCFStringEncodingUTF8);
    if (read) {
      CFIndex length = CFStringGetLength(read.get());
      std::string bytes;
      bytes.reserve(static_cast<size_t>(length));
      for (CFIndex i = 0; i < length; ++i) {
        UniChar c = CFStringGetCharacterAtIndex(read.get(), i);
        if (c > 0xFF) break;
        bytes += static_cast<char>(c);
      }
      if (bytes.size() == static_cast<size_t>(length))
        return CFRef<CFStringRef>(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                                          length, encoding, false));
    }
  }
  return fieldString(field, encoding);
}

// The option for keyword, converted into the PPD's encoding; NULL when there is none.
ppd_option_t* findOption(ppd_file_t* file, CFStringRef keyword) {
  std::string name;
  if (!file || !bytesFor(keyword, PPDGetEncoding(file), name)) return nullptr;
  PPD_CALL_BEGIN
  return ppdFindOption(file, name.c_str());
  PPD_CALL_END
}

std::string utf8(CFStringRef string) {
  std::string out;
  if (bytesFor(string, kCFStringEncodingUTF8, out)) return out;
  return std::string(1, '?');
}

// One diagnostic line on standard error.
void diagnose(const char* prefix, const std::string& what) { std::fprintf(stderr, "%s%s\n", prefix, what.c_str()); }

const PPDChoiceEntry* choiceMapFor(CFStringRef keyword) {
  std::string name;
  if (!bytesFor(keyword, kCFStringEncodingUTF8, name)) return nullptr;
  for (const PPDKeywordEntry* entry = MainKeywordMap; entry->keyword; ++entry) {
    if (name == entry->keyword) return entry->choices;
  }
  return nullptr;
}

// A choice map's ticket values by choice name, the first entry of a name counting, as a scan of
// the map finds it.
using ChoiceValues = std::unordered_map<std::string_view, SInt32>;

// The choice maps of the keyword table indexed once for the whole process: a menu looks up every
// choice of its option, and a scan of the map for each would cost choices times entries.
// Keywords that share a map share its index.
const ChoiceValues* choiceValuesFor(const PPDChoiceEntry* map) {
  static const std::unordered_map<const PPDChoiceEntry*, ChoiceValues> index = [] {
    std::unordered_map<const PPDChoiceEntry*, ChoiceValues> made;
    for (const PPDKeywordEntry* keyword = MainKeywordMap; keyword->keyword; ++keyword) {
      ChoiceValues& values = made[keyword->choices];
      for (const PPDChoiceEntry* entry = keyword->choices; entry && entry->choice; ++entry)
        values.emplace(entry->choice, entry->ticketValue);
    }
    return made;
  }();
  auto found = map ? index.find(map) : index.end();
  return found == index.end() ? nullptr : &found->second;
}

// The ticket value of the choice named bytes in the values, -1 when they lack it.
SInt32 ticketValueIn(const ChoiceValues* values, const std::string& bytes) {
  if (!values) return -1;
  auto found = values->find(bytes);
  return found == values->end() ? -1 : found->second;
}

// The PPD file behind the current session's printer, as a file-system path; empty when there is
// none. Paths may be as long as the system allows, not only 1024 bytes.
std::string currentPrinterPPDPath() {
  PMPrintSession session = GetCurrentPrintSession();
  PMPrinter printer = nullptr;
  if (!session || PMSessionGetCurrentPrinter(session, &printer) != kPMNoError || !printer) return {};
  CFRef<CFURLRef> url;
  if (PMPrinterGetDescriptionURL(printer, kPMPPDDescriptionType, url.out()) != kPMNoError || !url) return {};
  std::vector<UInt8> path(PATH_MAX + 1, 0);
  if (!CFURLGetFileSystemRepresentation(url.get(), true, path.data(), static_cast<CFIndex>(path.size()))) return {};
  return reinterpret_cast<const char*>(path.data());
}

// Runs the sibling features PDE's "InvokeLocalizedPPD" on a freshly opened handle, when that
// PDE is loaded in the process and its plug-in exports the function.
void runLocalizingHook(ppd_file_t* file) {
  CFBundleRef features = CFBundleGetBundleWithIdentifier(CFSTR(kPPDLocalizerBundleIdentifier));
  if (!features) return;
  CFRef<CFURLRef> featuresURL(CFBundleCopyBundleURL(features));
  std::vector<UInt8> folder(PATH_MAX + 1, 0);
  if (!featuresURL || !CFURLGetFileSystemRepresentation(featuresURL.get(), true, folder.data(), static_cast<CFIndex>(folder.size())))
    return;
  std::string path = reinterpret_cast<const char*>(folder.data());
  path += kPPDLocalizerPlugInPath;
  CFRef<CFURLRef> plugInURL(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
  if (!plugInURL) return;
  CFRef<CFBundleRef> plugIn(CFBundleCreate(kCFAllocatorDefault, plugInURL.get()));
  if (!plugIn) return;
  using Localizer = void (*)(ppd_file_t*);
  auto localize = reinterpret_cast<Localizer>(CFBundleGetFunctionPointerForName(plugIn.get(), CFSTR(kPPDLocalizerFunctionName)));
  if (!localize) return;
  localize(file);
  if (gLocalizerBundle) CFRelease(gLocalizerBundle);
  gLocalizerBundle = plugIn.release();
}

}  // namespace

namespace support {

// The largest PPD content kept in memory between openings.
constexpr uint64_t kKeptPPDBytes = 2u << 20;

ppd_file_t* OpenPPDFile(const char* path) {
  if (!path || !*path) return nullptr;
  // libcups would unpack a compressed PPD without any bound: it gets the plain content, unpacked
  // within the limit, instead of the file. The content goes into one file in memory kept for the
  // process, written over at each opening: a new one every time costs the system fresh pages,
  // about a tenth of libcups' own parse. libcups is done with it before the lock is let go.
  static std::mutex keptLock;
  static PlatformBase::KeptContentFile kept;
  std::lock_guard<std::mutex> hold(keptLock);
  PlatformBase::FileDescriptor plain;
  if (kept.Open(path, PlatformBase::kPPDMaxBytes, plain) != 0) return nullptr;
  cups_file_t* file = cupsFileOpenFd(plain.get(), "r");
  if (!file) return nullptr;
  plain.release();  // the cups file closes it
  PPD_CALL_BEGIN
  ppd_file_t* opened = ppdOpen2(file);
  PPD_CALL_END
  cupsFileClose(file);
  // A printer's PPD is a few hundred KiB; the rare one near the limit is not kept for good.
  kept.ShrinkAbove(kKeptPPDBytes);
  return opened;
}

}  // namespace support

extern "C" {

ppd_file_t* PPDGetCurrent(void) {
  // Paths and names are put together in std::string: no exception leaves the C function.
  return PlatformBase::Guarded<ppd_file_t*>(nullptr, [&]() -> ppd_file_t* {
    if (ppd) return ppd;
    std::string path = currentPrinterPPDPath();
    if (path.empty()) return nullptr;
    ppd = support::OpenPPDFile(path.c_str());
    if (ppd && RunningOn105OrLater()) runLocalizingHook(ppd);
    return ppd;
  });
}

void PPDCloseCurrent(void) {
  if (ppd) {
    PPD_CALL_BEGIN
    ppdClose(ppd);
    PPD_CALL_END
    ppd = nullptr;
  }
  if (gLocalizerBundle) {
    CFRelease(gLocalizerBundle);
    gLocalizerBundle = nullptr;
  }
}

CFStringEncoding PPDGetEncoding(ppd_file_t* file) {
  if (!file || !file->lang_encoding) return kCFStringEncodingMacRoman;
  for (const PPDEncodingEntry* entry = PPDEncodingMap; entry->name; ++entry) {
    if (std::strcmp(file->lang_encoding, entry->name) == 0) return entry->encoding;
  }
  return kCFStringEncodingMacRoman;
}

CFStringRef PPDCopyChoiceText(ppd_file_t* file, CFStringRef keyword, CFStringRef choice) {
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    if (!file || !keyword || !choice) return nullptr;
    ppd_option_t* option = findOption(file, keyword);
    std::string name;
    if (!option || !bytesFor(choice, PPDGetEncoding(file), name)) return nullptr;
    PPD_CALL_BEGIN
    ppd_choice_t* found = ppdFindChoice(option, name.c_str());
    PPD_CALL_END
    if (!found) return nullptr;
    return displayText(file, found->text).release();
  });
}

CFStringRef PPDCopyDefaultChoice(ppd_file_t* file, CFStringRef keyword) {
  if (!file || !keyword) return nullptr;
  ppd_option_t* option = findOption(file, keyword);
  if (!option) return nullptr;
  return fieldString(option->defchoice, PPDGetEncoding(file)).release();
}

}  // extern "C"

namespace {

// The choice name libcups gives the choice it generates for an option's custom values, and the
// name it gives instead to a file's own choice of that name.
constexpr char kPPDCustomChoice[] = "Custom";
constexpr char kPPDRenamedCustomChoice[] = "_Custom";

UInt16 populateMenuWithChoices(MenuRef menu, ppd_file_t* file, CFStringRef keyword, UInt32 commandID, bool constrain) {
  if (!menu || !file || !keyword) return 0;
  // Every other option stands at its default while this option's choices are tried.
  if (constrain) {
    PPD_CALL_BEGIN
    ppdMarkDefaults(file);
    PPD_CALL_END
  }
  DeleteMenuItems(menu, 1, CountMenuItems(menu));
  ppd_option_t* option = findOption(file, keyword);
  if (!option) {
    diagnose("Expected PPD option not found: ", utf8(keyword));
    return CountMenuItems(menu);
  }
  CFStringEncoding encoding = PPDGetEncoding(file);
  const ChoiceValues* values = choiceValuesFor(choiceMapFor(keyword));
  // An option with custom values gets a "Custom" choice from libcups, the one that carries the
  // custom parameters and that the custom value dialog serves. A "Custom" choice of the file's
  // own is then renamed "_Custom"; it stands for the same custom value, so it is left out
  // quietly while the generated one is there, and taken as the custom choice when it is not.
  bool hasGeneratedCustom = false;
  for (int i = 0; i < option->num_choices; ++i) {
    if (std::strcmp(option->choices[i].choice, kPPDCustomChoice) == 0) hasGeneratedCustom = true;
  }
  for (int i = 0; i < option->num_choices; ++i) {
    const ppd_choice_t& choice = option->choices[i];
    const bool renamedCustom = std::strcmp(choice.choice, kPPDRenamedCustomChoice) == 0;
    if (renamedCustom && hasGeneratedCustom) continue;
    if (constrain) {
      // Marking the choice flags every option that an active constraint involves. A choice that
      // puts this option into conflict with another option's current choice is left out, whatever
      // the other conflicts; the default choice stays, so that the menu can show the current
      // value even when the defaults conflict.
      PPD_CALL_BEGIN
      ppdMarkOption(file, option->keyword, choice.choice);
      PPD_CALL_END
      bool isDefault = std::strncmp(choice.choice, option->defchoice, sizeof option->defchoice) == 0;
      if (option->conflicted && !isDefault) continue;
    }
    CFRef<CFStringRef> name = renamedCustom ? fieldString(kPPDCustomChoice, encoding) : fieldString(choice.choice, encoding);
    if (!name) continue;
    std::string bytes;
    SInt32 value = bytesFor(name.get(), kCFStringEncodingUTF8, bytes) ? ticketValueIn(values, bytes) : -1;
    if (value == -1) {
      diagnose("Skipped unrecognized choice in PPD: ", utf8(name.get()));
      continue;
    }
    CFRef<CFStringRef> text = displayText(file, choice.text);
    if (!text) continue;
    MenuItemIndex item = 0;
    if (AppendMenuItemTextWithCFString(menu, text.get(), 0, commandID, &item) != noErr) continue;
    SetMenuItemRefCon(menu, item, static_cast<URefCon>(static_cast<intptr_t>(value)));
  }
  if (constrain) {
    // The marks go back to the defaults instead of the last choice tried.
    PPD_CALL_BEGIN
    ppdMarkDefaults(file);
    PPD_CALL_END
  }
  return CountMenuItems(menu);
}

}  // namespace

extern "C" {

UInt16 PPDPopulateMenuWithChoices(MenuRef menu, ppd_file_t* file, CFStringRef keyword, UInt32 commandID, bool constrain) {
  if (!menu || !file || !keyword) return 0;
  // The names are compared as std::string: memory running out leaves the items made so far and
  // the marks back at the defaults, and no exception leaves the C function.
  bool filled = PlatformBase::Guarded(false, [&] {
    populateMenuWithChoices(menu, file, keyword, commandID, constrain);
    return true;
  });
  if (!filled && constrain) {
    PPD_CALL_BEGIN
    ppdMarkDefaults(file);
    PPD_CALL_END
  }
  return CountMenuItems(menu);
}

UInt16 PPDPopulatePopupWithChoices(ControlRef popup, ppd_file_t* file, CFStringRef keyword, bool constrain) {
  if (!popup || !file || !keyword) return 0;
  MenuRef menu = nullptr;
  if (GetControlData(popup, kControlEntireControl, kControlPopupButtonMenuRefTag, sizeof menu, &menu, nullptr) != noErr ||
      !menu)
    return 0;
  // Emptying the menu clamps the popup's value; the value it had stands again where it fits.
  SInt32 value = GetControl32BitValue(popup);
  UInt16 count = PPDPopulateMenuWithChoices(menu, file, keyword, 0, constrain);
  SetControl32BitMaximum(popup, count);
  SetControl32BitValue(popup, value);
  return count;
}

CFStringRef PPDCopyCurrentChoice(PMTicketRef ticket, CFStringRef keyword) {
  if (!ticket || !keyword) return nullptr;
  CFMutableDictionaryRef dict = nullptr;
  if (PMTicketGetPPDDict(ticket, kPMTopLevel, kPMTopItem, &dict) != kPMNoError || !dict) return nullptr;
  const void* choice = CFDictionaryGetValue(dict, keyword);
  if (!choice || CFGetTypeID(choice) != CFStringGetTypeID()) return nullptr;
  return CFStringCreateCopy(kCFAllocatorDefault, static_cast<CFStringRef>(choice));
}

void PPDSetCurrentChoice(PMTicketRef ticket, CFStringRef keyword, CFStringRef choice) {
  if (!ticket || !keyword || !choice) return;
  CFMutableDictionaryRef dict = nullptr;
  if (PMTicketGetPPDDict(ticket, kPMTopLevel, kPMTopItem, &dict) != kPMNoError || !dict) return;
  CFDictionarySetValue(dict, keyword, choice);
}

SInt32 PPDTicketValueForChoice(CFStringRef keyword, CFStringRef choice) {
  return PlatformBase::Guarded<SInt32>(-1, [&]() -> SInt32 {
    if (!keyword || !choice) return -1;
    const ChoiceValues* values = choiceValuesFor(choiceMapFor(keyword));
    std::string name;
    if (!values || !bytesFor(choice, kCFStringEncodingUTF8, name)) return -1;
    return ticketValueIn(values, name);
  });
}

CFStringRef PPDChoiceForTicketValue(CFStringRef keyword, SInt32 value) {
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    const PPDChoiceEntry* map = keyword ? choiceMapFor(keyword) : nullptr;
    if (!map) return nullptr;
    for (const PPDChoiceEntry* entry = map; entry->choice; ++entry) {
      if (entry->ticketValue == value) return __CFStringMakeConstantString(entry->choice);
    }
    return nullptr;
  });
}

void PPDGetTicketValueForChoiceOrDefault(ppd_file_t* file, PMTicketRef ticket, CFStringRef keyword, SInt32* outValue) {
  if (!outValue || !keyword) return;
  CFRef<CFStringRef> choice(PPDCopyCurrentChoice(ticket, keyword));
  if (!choice) choice.reset(PPDCopyDefaultChoice(file, keyword));
  if (!choice) return;
  *outValue = PPDTicketValueForChoice(keyword, choice.get());
}

void GetMediaLimits(float* minWidth, float* minHeight, float* maxWidth, float* maxHeight) {
  ppd_file_t* current = PPDGetCurrent();
  float values[4] = {432, 432, 864, 864};
  if (current) {
    values[0] = current->custom_min[0];
    values[1] = current->custom_min[1];
    values[2] = current->custom_max[0];
    values[3] = current->custom_max[1];
  }
  float* outs[4] = {minWidth, minHeight, maxWidth, maxHeight};
  for (int i = 0; i < 4; ++i) {
    if (outs[i]) *outs[i] = values[i];
  }
}

}  // extern "C"
