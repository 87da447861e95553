// The host's own texts for users (window titles, button titles, alerts), in the language the
// environment asks for. The language is chosen the way the bundle's localization is, by
// CFBundleCopyPreferredLocalizationsFromArray from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, so the
// dialog and the pane in it speak the same language.
//
// The machine interface stays English whatever the language: transcript lines that programs
// read ("print: sent", "job N ...: released with codes", "settings saved: QUEUE"), error lines
// and notes on standard error.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace host {

// The language the host's texts are given in now: "de" or "en".
std::string HostLanguage();

// The text in the host's language. english is the key and the English text at once; a text the
// language's table lacks stays English.
std::string HostText(std::string_view english);

// The same with %1, %2, ... (up to %9) replaced by args in one pass: an argument is outside text
// (a queue, a pane title) and is put in as it is, never read for placeholders itself. "%%"
// stands for "%".
std::string HostText(std::string_view english, std::initializer_list<std::string_view> args);

// The localized tables, for tests that check every translation keeps the placeholders of its
// English text.
struct HostTextEntry {
  const char* english;
  const char* translation;
};
struct HostTextTable {
  const char* language;
  const HostTextEntry* entries;
  size_t count;
};
const HostTextTable* HostTextTables(size_t* count);

}  // namespace host
