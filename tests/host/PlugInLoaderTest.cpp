#include "HostTestSupport.h"
#include "PlugInLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string bundlePath(const char* name) { return std::string(HOST_TEST_BUNDLES) + "/" + name + ".plugin"; }

// The recorder's own log, read through its exported function.
std::string recorderLog(CFPlugInRef plugIn) {
  auto logFunction = reinterpret_cast<const char* (*)()>(
      CFBundleGetFunctionPointerForName(CFPlugInGetBundle(plugIn), CFSTR("RecorderLog")));
  return logFunction ? logFunction() : "(no log)";
}

TEST(PlugInLoader, LoadsTheInterfaceAndReleasesTheFactoryObject) {
  std::string error;
  auto extension = host::LoadExtension(bundlePath("Recorder"), error);
  ASSERT_TRUE(extension) << error;
  ASSERT_NE(nullptr, extension->interface());
  EXPECT_NE(nullptr, extension->slots().Prolog);
  EXPECT_EQ(std::string::npos, recorderLog(extension->plugIn()).find("Release")) << "the interface went too early";
  // The factory object went as soon as the interface was handed out.
  EXPECT_NE(std::string::npos, recorderLog(extension->plugIn()).find("factory released"));
  CFRef<CFStringRef> factoryText(CFStringCreateWithCString(nullptr, "5B0E4C1A-2D3F-4A6B-8C9D-0E1F2A3B4C01", kCFStringEncodingUTF8));
  CFRef<CFUUIDRef> factory(CFUUIDCreateFromString(nullptr, factoryText.get()));
  EXPECT_EQ(0, CFPlugInGetInstanceCountForFactory(factory.get()));

  // Releasing the extension releases the interface through its own slot.
  CFRef<CFPlugInRef> plugIn = CFRef<CFPlugInRef>::retain(extension->plugIn());
  extension.reset();
  EXPECT_NE(std::string::npos, recorderLog(plugIn.get()).find("Release"));
}

TEST(PlugInLoader, EachFailureSaysWhatIsMissing) {
  hosttest::TempDir empty;
  struct Case {
    std::string path;
    const char* messagePart;
  };
  const Case cases[] = {
      {empty.file("nowhere.plugin"), "no bundle folder at"},
      {empty.path(), "as a plug-in bundle"},
      {bundlePath("OtherType"), "registers no factory for the print-dialog extension type"},
      {bundlePath("NullFactory"), "made no object"},
      {bundlePath("Refusing"), "offers no PDE interface (0x80000004)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(host::LoadExtension(c.path, error)) << c.path;
    EXPECT_NE(std::string::npos, error.find(c.messagePart)) << c.path << ": " << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

TEST(PlugInLoader, PlugInFolderKeepsHelpersAndLoadsPanes) {
  hosttest::TempDir folder;
  std::error_code ec;
  for (const char* name : {"Recorder", "OtherType"})
    std::filesystem::copy(bundlePath(name), folder.file(std::string(name) + ".plugin"),
                          std::filesystem::copy_options::recursive, ec);
  std::filesystem::create_directory(folder.file("NotABundle.plugin"), ec);
  hosttest::writeFile(folder.file("stray.txt"), "not a bundle");

  host::PlugInFolderContents contents;
  std::string error;
  ASSERT_TRUE(host::OpenPlugInFolder(folder.path(), contents, error)) << error;
  EXPECT_EQ(2u, contents.bundles.size());  // Recorder and OtherType; the empty folder is skipped
  ASSERT_EQ(1u, contents.extensions.size());
  EXPECT_NE(nullptr, contents.extensions[0]->interface());

  host::PlugInFolderContents none;
  EXPECT_FALSE(host::OpenPlugInFolder(folder.file("missing"), none, error));
  EXPECT_NE(std::string::npos, error.find("no plug-in folder"));
}

// A copy of a bundle already open (same identifier) and a second way to it (a link, same real
// path) are skipped with a note; neither registers anything nor adds a pane.
// A plug-in folder opened after the dialog's own bundle (the recorder), with what the opening
// notes on standard error.
class PlugInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    own = host::LoadExtension(bundlePath("Recorder"), error);
    ASSERT_TRUE(own) << error;
    known.Add(CFPlugInGetBundle(own->plugIn()));
  }
  // Opens the folder; the notes it wrote.
  std::string open() {
    testing::internal::CaptureStderr();
    bool opened = host::OpenPlugInFolder(folder.path(), contents, known, error);
    std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened) << error;
    return notes;
  }
  std::string error;
  std::unique_ptr<host::LoadedExtension> own;
  host::KnownBundles known;
  hosttest::TempDir folder;
  std::error_code ec;
  host::PlugInFolderContents contents;
};

TEST_F(PlugInFolder, BundlesAlreadyOpenAreSkippedWithANote) {
  std::filesystem::copy(bundlePath("Recorder"), folder.file("Copy.plugin"), std::filesystem::copy_options::recursive, ec);
  std::filesystem::create_directory_symlink(bundlePath("Recorder"), folder.file("Link.plugin"), ec);
  std::filesystem::copy(bundlePath("OtherType"), folder.file("Other.plugin"), std::filesystem::copy_options::recursive, ec);
  std::filesystem::create_directory_symlink(folder.file("Other.plugin"), folder.file("OtherAgain.plugin"), ec);
  ASSERT_FALSE(ec) << ec.message();

  std::string notes = open();
  EXPECT_TRUE(contents.extensions.empty());
  EXPECT_EQ(1u, contents.bundles.size());  // Other.plugin, once
  for (const char* skipped : {"Copy.plugin", "Link.plugin", "OtherAgain.plugin"})
    EXPECT_NE(std::string::npos, notes.find(std::string("pde-host: skipped ") + folder.file(skipped) + ": same bundle as "))
        << skipped << "\n" << notes;
  // The dialog's own bundle keeps its factory.
  EXPECT_NE(nullptr, own->interface());
}

// Names in a plug-in folder and texts of a bundle's Info.plist are outside text: every note
// about them on standard error shows them escaped, never the terminal escapes they hold.
TEST_F(PlugInFolder, NotesShowFolderAndBundleNamesEscaped) {
  // Not a bundle; a copy of one already open; one whose factory function is missing, by a name
  // with a C1 control character.
  const std::string notBundle = folder.file("\x1b]0;owned\x07\xc2\x9b.plugin");
  const std::string copy = folder.file("\x1b[2JCopy.plugin");
  const std::string noFunction = folder.file("Bad\x1b[5m.plugin");
  std::filesystem::create_directory(notBundle, ec);
  std::filesystem::copy(bundlePath("Recorder"), copy, std::filesystem::copy_options::recursive, ec);
  std::filesystem::copy(bundlePath("Recorder"), noFunction, std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::string info = hosttest::readFile(noFunction + "/Contents/Info.plist");
  for (auto [from, to] : {std::pair<std::string, std::string>{"test.pdehost.recorder", "test.pdehost.hostile"},
                          {"5B0E4C1A-2D3F-4A6B-8C9D-0E1F2A3B4C01", "5B0E4C1A-2D3F-4A6B-8C9D-0E1F2A3B4C7F"},
                          {"RecorderFactory", "No\xc2\x9bSuchFactory"}}) {
    for (size_t at = info.find(from); at != std::string::npos; at = info.find(from, at + to.size()))
      info.replace(at, from.size(), to);
  }
  hosttest::writeFile(noFunction + "/Contents/Info.plist", info);

  std::string notes = open();
  EXPECT_TRUE(contents.extensions.empty());
  for (const char* raw : {"\x1b", "\x07", "\xc2\x9b"})
    EXPECT_EQ(std::string::npos, notes.find(raw)) << testing::PrintToString(notes);
  for (const char* shown : {"\\x1b]0;owned\\x07\\xc2\\x9b.plugin: not a plug-in bundle", "\\x1b[2JCopy.plugin: same bundle as",
                            "Bad\\x1b[5m.plugin: the factory of bundle", "no factory function No\\xc2\\x9bSuchFactory"})
    EXPECT_NE(std::string::npos, notes.find(shown)) << shown << "\n" << testing::PrintToString(notes);
}

}  // namespace
