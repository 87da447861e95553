// The help viewer opens the page of the help book in the user's language, from the assembled
// bundle that carries the book in English.lproj and de.lproj.
#include "HelpViewer.h"

#include "testsupport/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// LANGUAGE for one scope (it comes before LC_ALL, LC_MESSAGES and LANG).
class Language {
 public:
  explicit Language(const char* value) {
    if (const char* old = std::getenv("LANGUAGE")) saved_ = old;
    setenv("LANGUAGE", value, 1);
  }
  ~Language() {
    if (saved_)
      setenv("LANGUAGE", saved_->c_str(), 1);
    else
      unsetenv("LANGUAGE");
  }

 private:
  std::optional<std::string> saved_;
};

TEST(HelpViewer, PageComesFromTheBookOfTheUsersLanguage) {
  const std::string bundle = testsupport::AccountingBundleDir();
  ASSERT_FALSE(bundle.empty()) << "PDE_BUNDLE_DIR is not set";
  const std::string resources = bundle + "/Contents/Resources/";
  struct Case {
    const char* language;
    const char* page;
    std::string expected;  // "" for no page
  };
  const Case cases[] = {
      {"de", "Mac_topics/M_accounting_dialog.htm", resources + "de.lproj/Accounting Help/Mac_topics/M_accounting_dialog.htm"},
      {"en", "Mac_topics/M_accounting_dialog.htm", resources + "English.lproj/Accounting Help/Mac_topics/M_accounting_dialog.htm"},
      {"fr", "Mac_topics/M_accounting_dialog.htm", resources + "English.lproj/Accounting Help/Mac_topics/M_accounting_dialog.htm"},
      {"de_DE", "", resources + "de.lproj/Accounting Help/index.htm"},
      {"en", "", resources + "English.lproj/Accounting Help/index.htm"},
      {"de", "image_options/db_custom_color_d.htm", resources + "de.lproj/Accounting Help/image_options/db_custom_color_d.htm"},
      {"de", "Mac_topics/no_such_page.htm", ""},
      {"de", "../../Info.plist", ""},
      {"de", "Mac_topics", ""},  // a folder is no page
  };
  host::HelpViewer viewer(bundle);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.page);
    Language language(c.language);
    EXPECT_EQ(viewer.PagePath("Accounting Help", c.page), c.expected);
  }
  Language language("de");
  EXPECT_EQ(viewer.PagePath("No Such Book", "Mac_topics/M_accounting_dialog.htm"), "");
  EXPECT_EQ(viewer.PagePath("", "index.htm"), "");
}

}  // namespace
