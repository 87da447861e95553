// Preference files: the shared store folder "Sarvi", the user's preference files, and writes
// that replace a file whole or not at all.
#include "support/SupportTestSupport.h"

#include <Support/Preferences.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using supporttest::DataPath;
using supporttest::ReadFile;
using supporttest::S;
using supporttest::ScopedVariable;
using supporttest::Str;
using supporttest::WriteFile;

namespace {

const char kXML[] =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Names</key>"
    "<array><string>Ann</string></array></dict></plist>";

std::string PathOf(CFURLRef url) {
  if (!url) return "<none>";
  CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  return Str(path.get());
}

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    std::filesystem::create_directories(support_);
    std::filesystem::create_directories(prefs_);
  }
  supporttest::TempFolder temp_;
  std::string support_ = temp_.file("support");
  std::string prefs_ = temp_.file("prefs");
  std::string store_ = support_ + "/Sarvi";
  ScopedVariable local_{"PDE_LOCAL_SUPPORT_DIR", support_.c_str()};
  ScopedVariable config_{"XDG_CONFIG_HOME", prefs_.c_str()};
};

TEST_F(Preferences, StoreURLsNameTheFileInsideSarvi) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"watermarks.plist", true},
      {"with space.plist", true},
      {"odd#?%25name", true},  // no fragment, query or escape: the name as it is
      {"Caf\xc3\xa9.plist", true},
      {"", false},
      {"..", false},
      {"a/b.plist", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFRef<CFURLRef> url(CopyPreferenceFileURL(S(c.name).get()));
    EXPECT_EQ(PathOf(url.get()), c.valid ? store_ + "/" + c.name : "<none>");
  }
  EXPECT_TRUE(std::filesystem::is_directory(store_));
  EXPECT_EQ(CopyPreferenceFileURL(nullptr), nullptr);
}

TEST_F(Preferences, StoreURLNeedsTheSupportFolder) {
  // Missing, a file, and a path below a file: no folder, so no URL, and nothing is made.
  WriteFile(temp_.file("file"), "x");
  for (std::string where : {temp_.file("absent"), temp_.file("file"), temp_.file("file/below")}) {
    SCOPED_TRACE(where);
    ScopedVariable local("PDE_LOCAL_SUPPORT_DIR", where.c_str());
    EXPECT_EQ(CopyPreferenceFileURL(CFSTR("store.plist")), nullptr);
    EXPECT_EQ(CopyXMLData(CFSTR("store.plist")), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(temp_.file("absent")));
}

TEST_F(Preferences, StoreFilesReadAsMutableDictionariesOrNone) {
  // The first read makes the folder and finds no file.
  ASSERT_FALSE(std::filesystem::exists(store_));
  EXPECT_EQ(CopyXMLData(CFSTR("store.plist")), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(store_));

  WriteFile(store_ + "/store.plist", kXML);
  CFRef<CFMutableDictionaryRef> root(CopyXMLData(CFSTR("store.plist")));
  ASSERT_TRUE(root);
  auto names = static_cast<CFMutableArrayRef>(const_cast<void*>(CFDictionaryGetValue(root.get(), CFSTR("Names"))));
  ASSERT_NE(names, nullptr);
  CFArrayAppendValue(names, CFSTR("Bea"));  // nested containers are mutable
  EXPECT_EQ(CFArrayGetCount(names), 2);

  WriteFile(store_ + "/array.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
  EXPECT_EQ(CopyXMLData(CFSTR("array.plist")), nullptr);

  std::filesystem::copy_file(DataPath("history-malformed.plist"), store_ + "/bad.plist");
  testing::internal::CaptureStderr();
  EXPECT_EQ(CopyXMLData(CFSTR("bad.plist")), nullptr);
  std::string complaint = testing::internal::GetCapturedStderr();
  EXPECT_EQ(complaint.rfind("CopyXMLData()::CFPropertyListCreateFromXMLData() error: ", 0), 0u) << complaint;
  EXPECT_GT(complaint.size(), std::strlen("CopyXMLData()::CFPropertyListCreateFromXMLData() error: \n"));
  EXPECT_EQ(complaint.back(), '\n');
}

TEST_F(Preferences, UserFilesReadAsDictionariesEmptyWhenUnusable) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    CFIndex count;
  };
  const Case cases[] = {
      {"missing", "", 0},
      {"valid", kXML, 1},
      {"malformed", ReadFile(DataPath("history-malformed.plist")), 0},
      {"binary", ReadFile(DataPath("history.bplist")), 2},
      {"root is a string", "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(prefs_ + "/user.plist");
    if (!c.bytes.empty()) WriteFile(prefs_ + "/user.plist", c.bytes);
    testing::internal::CaptureStderr();
    CFRef<CFMutableDictionaryRef> root(CopyUserPreferences(CFSTR("user.plist")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(root);
    EXPECT_EQ(CFDictionaryGetCount(root.get()), c.count);
    CFDictionarySetValue(root.get(), CFSTR("added"), CFSTR("yes"));  // mutable in every case
  }
  EXPECT_EQ(CopyUserPreferences(CFSTR("../user.plist")), nullptr);
  ScopedVariable gone("XDG_CONFIG_HOME", temp_.file("absent").c_str());
  ScopedVariable home("HOME", temp_.file("absent").c_str());
  EXPECT_EQ(CopyUserPreferences(CFSTR("user.plist")), nullptr);
}

TEST_F(Preferences, WrittenFilesReadBack) {
  for (const char* name : {"user.plist", "with space.plist"}) {
    SCOPED_TRACE(name);
    CFRef<CFMutableDictionaryRef> root(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(root.get(), CFSTR("Names"), S(name).get());
    ASSERT_TRUE(WriteUserPreferences(S(name).get(), root.get()));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefs_ + "/" + name));
    CFRef<CFMutableDictionaryRef> back(CopyUserPreferences(S(name).get()));
    EXPECT_TRUE(CFEqual(back.get(), root.get()));
  }
  // What a property list cannot carry is not written at all.
  CFRef<CFURLRef> notAPlist(CFURLCreateWithString(nullptr, CFSTR("file:///x"), nullptr));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteUserPreferences(CFSTR("user.plist"), notAPlist.get()));
  EXPECT_FALSE(WriteUserPreferences(CFSTR("user.plist"), nullptr));
  EXPECT_FALSE(WriteUserPreferences(CFSTR("a/b"), CFSTR("x")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(ReadFile(prefs_ + "/user.plist").find("user.plist"), std::string::npos);
}

// A fresh account has no Preferences folder yet: the first write makes it, the user's alone, as
// the user domain has its folders. Where none can be made the write says why.
TEST_F(Preferences, AWriteMakesAMissingPreferencesFolder) {
  WriteFile(temp_.file("file"), "x");
  struct Case {
    const char* what;
    const char* home;       // relative to the temporary folder, nullptr to unset
    const char* xdgConfig;  // as home
    const char* made;       // the preference file's folder, or nullptr when none can be made
    const char* complaint;
  };
  const Case cases[] = {
      {"no ~/.config", "home", nullptr, "home/.config", ""},
      {"no home and no ~/.config", "nohome", nullptr, "nohome/.config", ""},
      {"XDG_CONFIG_HOME several folders deep", "home", "xdg/a/b", "xdg/a/b", ""},
      {"neither HOME nor XDG_CONFIG_HOME", nullptr, nullptr, nullptr, "WriteUserPreferences() failed (-43)\n"},
      {"HOME is a file", "file", nullptr, nullptr, "WriteUserPreferences() failed (-43)\n"},
      {"XDG_CONFIG_HOME is a file", "home", "file", nullptr, "WriteUserPreferences() failed (-120)\n"},
  };
  std::filesystem::create_directories(temp_.file("home"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string home = c.home ? temp_.file(c.home) : "", xdg = c.xdgConfig ? temp_.file(c.xdgConfig) : "";
    ScopedVariable h("HOME", c.home ? home.c_str() : nullptr);
    ScopedVariable x("XDG_CONFIG_HOME", c.xdgConfig ? xdg.c_str() : nullptr);
    testing::internal::CaptureStderr();
    Boolean written = WriteUserPreferences(CFSTR("user.plist"), CFSTR("x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.complaint);
    EXPECT_EQ(written, c.made != nullptr);
    if (!c.made) continue;
    std::string folder = temp_.file(c.made);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/user.plist"));
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  }
}

// A write that cannot finish prints the diagnostic, answers false and leaves the old file whole
// and no temporary file behind. The file-size limit stops a write even for root (unlike folder
// permissions, which root ignores), so it stands in for a full disk.
TEST_F(Preferences, AFailedWriteLeavesTheOldFileWhole) {
  WriteFile(prefs_ + "/user.plist", kXML);
  CFRef<CFMutableDictionaryRef> big(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(big.get(), CFSTR("Names"), S(std::string(4096, 'x').c_str()).get());

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStderr();
  Boolean written = WriteUserPreferences(CFSTR("user.plist"), big.get());
  std::string complaint = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(complaint, "WriteUserPreferences() failed (-27)\n");  // EFBIG
  EXPECT_EQ(ReadFile(prefs_ + "/user.plist"), kXML);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(prefs_)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";

  // A folder where the file should be: the write is refused the same way.
  std::filesystem::create_directory(prefs_ + "/folder.plist");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteUserPreferences(CFSTR("folder.plist"), big.get()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WriteUserPreferences() failed (-21)\n");  // EISDIR
}

// A Preferences folder that may not be written. Root writes through permissions, so the case
// runs only for other users; the file-size case above covers root.
TEST_F(Preferences, AReadOnlyFolderRefusesTheWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  WriteFile(prefs_ + "/user.plist", kXML);
  std::filesystem::permissions(prefs_, std::filesystem::perms(0500));
  testing::internal::CaptureStderr();
  Boolean written = WriteUserPreferences(CFSTR("user.plist"), CFSTR("x"));
  std::string complaint = testing::internal::GetCapturedStderr();
  std::filesystem::permissions(prefs_, std::filesystem::perms(0700));
  EXPECT_FALSE(written);
  EXPECT_EQ(complaint, "WriteUserPreferences() failed (-13)\n");  // EACCES
  EXPECT_EQ(ReadFile(prefs_ + "/user.plist"), kXML);
}

}  // namespace
