// The host's own texts follow the language the environment asks for, as the bundle's do, and
// every translation keeps the placeholders of its English text.
#include "HostText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace {

using host::HostLanguage;
using host::HostText;

// Sets the four variables the language is chosen from for one scope, and puts back what was.
class LanguageEnvironment {
 public:
  LanguageEnvironment(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
    const char* values[] = {language, lcAll, lcMessages, lang};
    for (size_t i = 0; i < kCount; ++i) {
      const char* old = std::getenv(kNames[i]);
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
      set(kNames[i], values[i]);
    }
  }
  ~LanguageEnvironment() {
    for (size_t i = 0; i < kCount; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  static constexpr size_t kCount = 4;
  static constexpr const char* kNames[kCount] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[kCount];
};

TEST(HostText, LanguageFollowsTheEnvironmentInItsOrder) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "en"},
      {"de", nullptr, nullptr, nullptr, "de"},
      {"de_AT", nullptr, nullptr, "C.UTF-8", "de"},
      {"fr:de", nullptr, nullptr, nullptr, "de"},  // no French: the next language asked for
      {"fr", nullptr, nullptr, nullptr, "en"},     // none of them: English
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
      {nullptr, "C.UTF-8", nullptr, "de_DE.UTF-8", "en"},  // LC_ALL comes before LANG
      {nullptr, nullptr, "de_CH.UTF-8@euro", "en_US.UTF-8", "de"},
      {"en", "de_DE.UTF-8", nullptr, nullptr, "en"},  // LANGUAGE first
      {"", "de_DE.UTF-8", nullptr, nullptr, "de"},    // an empty LANGUAGE asks for nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LANGUAGE=") + (c.language ? c.language : "(unset)") + " LC_ALL=" + (c.lcAll ? c.lcAll : "(unset)") +
                 " LC_MESSAGES=" + (c.lcMessages ? c.lcMessages : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)"));
    LanguageEnvironment env(c.language, c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(HostLanguage(), c.expected);
  }
}

TEST(HostText, TextsComeInTheChosenLanguage) {
  struct Case {
    const char* language;
    const char* english;
    const char* expected;
  };
  const Case cases[] = {
      {"de", "Print", "Drucken"},
      {"de", "Cancel", "Abbrechen"},
      {"de", "Summary", "Übersicht"},
      {"de", "Save", "Speichern"},
      {"en", "Print", "Print"},
      {"de", "A text no table has", "A text no table has"},  // stays English, never empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.english);
    LanguageEnvironment env(c.language, nullptr, nullptr, nullptr);
    EXPECT_EQ(HostText(c.english), c.expected);
  }
}

TEST(HostText, ArgumentsGoInOnceAsTheyAre) {
  LanguageEnvironment env("de", nullptr, nullptr, nullptr);
  struct Case {
    const char* english;
    std::string first;
    std::string second;
    std::string expected;
  };
  const Case cases[] = {
      {"Printer: %1", "Recorder", "", "Drucker: Recorder"},
      // A queue named like a placeholder is not read for one.
      {"Printer: %1", "%2%1%%", "x", "Drucker: %2%1%%"},
      {"%1, %2 pages", "Auftrag 3", "12", "Auftrag 3, 12 Seiten"},
      // A placeholder without its argument stays as written; "%%" is one "%".
      {"100%% of %1 and %3", "a", "b", "100% of a and %3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(HostText(c.english, {c.first, c.second}), c.expected);
  }
}

// A translation that drops or adds a placeholder would lose the queue's name or show "%2".
TEST(HostText, EveryTranslationKeepsThePlaceholdersOfItsEnglishText) {
  auto placeholders = [](const std::string& text) {
    std::multiset<char> found;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '%') continue;
      if (text[i + 1] == '%') {
        ++i;
        continue;
      }
      found.insert(text[i + 1]);
    }
    return found;
  };
  size_t count = 0;
  const host::HostTextTable* tables = host::HostTextTables(&count);
  ASSERT_GT(count, 0u);
  for (size_t t = 0; t < count; ++t) {
    std::set<std::string> seen;
    for (size_t i = 0; i < tables[t].count; ++i) {
      const host::HostTextEntry& entry = tables[t].entries[i];
      SCOPED_TRACE(std::string(tables[t].language) + ": " + entry.english);
      EXPECT_EQ(placeholders(entry.english), placeholders(entry.translation));
      EXPECT_FALSE(std::string(entry.translation).empty());
      EXPECT_TRUE(seen.insert(entry.english).second) << "listed twice";
    }
  }
}

}  // namespace
