// The Folder Manager's domains and folder types on Linux places, moved through the environment,
// and folder creation by UTF-16 name.
#include "common/ScopedVariable.h"
#include "toolbox/DrawingTestSupport.h"

#include <Toolbox/Files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

using drawtest::TempFolder;

namespace {

using testenv::ScopedVariable;

// Turns a reference back into a path for comparison. A failure gives a fixed text that equals no
// expected path, so the caller's check fails with a readable message.
std::string PathOf(const FSRef& ref) {
  UInt8 path[kTBMaxPathLength];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return "<bad reference>";
  return reinterpret_cast<const char*>(path);
}

class FolderManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    // The tests compare paths as strings, so the root is spelt without symbolic links; otherwise
    // one folder could have two spellings and the comparisons would fail.
    root_ = std::filesystem::canonical(temp_.path()).string();
    // Only .config is made under home. There is no .local/share, which is why the "user support
    // missing" row expects fnfErr.
    std::filesystem::create_directories(root_ + "/home/.config");
    std::filesystem::create_directories(root_ + "/xdg");
    std::filesystem::create_directories(root_ + "/local");
  }
  TempFolder temp_;
  std::string root_;
};

// Each row sets the environment, looks a folder up without creating it, and compares the status
// and, on success, the path.
TEST_F(FolderManager, DomainsAndTypesFindTheirPlaces) {
  struct Case {
    const char* what;
    const char* home;             // relative to root_, or nullptr to unset
    const char* xdgConfig;        // relative to root_, "=" + value for a literal, nullptr to unset
    const char* localSupport;     // as xdgConfig
    FSVolumeRefNum domain;
    OSType type;
    OSErr status;
    // Rows that expect an error hold nullptr here, and the loop does not read it for them.
    const char* path;             // expected, relative to root_ ("=" + value for a literal)
  };
  const Case cases[] = {
      {"user prefs under HOME", "/home", nullptr, nullptr, kUserDomain, kPreferencesFolderType, noErr, "/home/.config"},
      {"XDG_CONFIG_HOME wins", "/home", "/xdg", nullptr, kUserDomain, kPreferencesFolderType, noErr, "/xdg"},
      {"empty XDG_CONFIG_HOME is unset", "/home", "=", nullptr, kUserDomain, kPreferencesFolderType, noErr, "/home/.config"},
      {"relative XDG_CONFIG_HOME is unset", "/home", "=xdg", nullptr, kUserDomain, kPreferencesFolderType, noErr,
       "/home/.config"},
      {"no HOME, no XDG", nullptr, nullptr, nullptr, kUserDomain, kPreferencesFolderType, fnfErr, nullptr},
      {"user support missing", "/home", nullptr, nullptr, kUserDomain, kApplicationSupportFolderType, fnfErr, nullptr},
      {"local support moved", "/home", nullptr, "/local", kLocalDomain, kApplicationSupportFolderType, noErr, "/local"},
      {"local support missing", "/home", nullptr, "/absent", kLocalDomain, kApplicationSupportFolderType, fnfErr, nullptr},
      {"local support default", "/home", nullptr, "=relative", kLocalDomain, kApplicationSupportFolderType, noErr,
       "=/var/lib"},
      {"local prefs unknown", "/home", nullptr, "/local", kLocalDomain, kPreferencesFolderType, fnfErr, nullptr},
      {"unknown type", "/home", nullptr, nullptr, kUserDomain, PDE_FOUR_CHAR('d', 'e', 's', 'k'), fnfErr, nullptr},
      {"unknown domain", "/home", nullptr, "/local", -32768, kApplicationSupportFolderType, fnfErr, nullptr},
  };
  // Decodes a table entry: nullptr means unset, "=" a variable set to the empty string, "=xdg" the
  // relative value "xdg", and "/xdg" the folder xdg under root_.
  auto value = [&](const char* v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    if (v[0] == '=') return std::string(v + 1);
    return root_ + v;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The default place belongs to the host, not to the fixture, so its row is skipped where
    // /var/lib is absent. The null test comes first because a std::string cannot be built from
    // nullptr.
    if (c.path && std::string(c.path) == "=/var/lib" && !std::filesystem::is_directory("/var/lib")) continue;
    // The strings live in locals so that the c_str() pointers below stay valid for the whole
    // iteration.
    auto home = value(c.home), xdg = value(c.xdgConfig), local = value(c.localSupport);
    ScopedVariable h("HOME", home ? home->c_str() : nullptr);
    ScopedVariable x("XDG_CONFIG_HOME", xdg ? xdg->c_str() : nullptr);
    // Unset for every row, so that a value from the developer's session cannot decide where user
    // support is looked for.
    ScopedVariable d("XDG_DATA_HOME", nullptr);
    ScopedVariable l("PDE_LOCAL_SUPPORT_DIR", local ? local->c_str() : nullptr);
    FSRef ref;
    EXPECT_EQ(FSFindFolder(c.domain, c.type, kDontCreateFolder, &ref), c.status);
    // On an error ref may never have been written, so the path is compared only after success.
    if (c.status == noErr) {
      EXPECT_EQ(PathOf(ref), *value(c.path));
    }
  }
}

TEST_F(FolderManager, CreateFolderMakesTheMissingFolders) {
  // Neither data nor share exists yet, so creation has to make two levels.
  std::string where = root_ + "/data/share";
  ScopedVariable h("HOME", (root_ + "/home").c_str());
  ScopedVariable d("XDG_DATA_HOME", where.c_str());
  FSRef ref;
  ASSERT_EQ(FSFindFolder(kUserDomain, kApplicationSupportFolderType, kDontCreateFolder, &ref), fnfErr);
  // A lookup with kDontCreateFolder must leave nothing behind; the creating call below would
  // otherwise prove little.
  EXPECT_FALSE(std::filesystem::exists(where));
  ASSERT_EQ(FSFindFolder(kUserDomain, kApplicationSupportFolderType, kCreateFolder, &ref), noErr);
  EXPECT_EQ(PathOf(ref), where);
  EXPECT_TRUE(std::filesystem::is_directory(where));
  // The folder exists by now, so paramErr comes from the missing result pointer alone.
  EXPECT_EQ(FSFindFolder(kUserDomain, kApplicationSupportFolderType, kCreateFolder, nullptr), paramErr);
}

// A user's folders are made for the user alone, whatever the umask lets through; machine-wide
// ones as the umask says.
TEST_F(FolderManager, MadeFoldersOfTheUserAreTheUsersAlone) {
  // The umask belongs to the whole process, so it is pinned here and put back after the calls. The
  // lookups use EXPECT, not ASSERT, because an early return would skip the restoring call. With
  // 022, a mode of 0777 becomes 0755.
  const mode_t oldUmask = ::umask(022);
  // This HOME does not exist yet, so the home folder itself is among those made and checked.
  ScopedVariable h("HOME", (root_ + "/fresh").c_str());
  ScopedVariable x("XDG_CONFIG_HOME", nullptr);
  ScopedVariable d("XDG_DATA_HOME", nullptr);
  ScopedVariable l("PDE_LOCAL_SUPPORT_DIR", (root_ + "/machine/support").c_str());
  FSRef ref;
  EXPECT_EQ(FSFindFolder(kUserDomain, kPreferencesFolderType, kCreateFolder, &ref), noErr);
  EXPECT_EQ(FSFindFolder(kUserDomain, kApplicationSupportFolderType, kCreateFolder, &ref), noErr);
  EXPECT_EQ(FSFindFolder(kLocalDomain, kApplicationSupportFolderType, kCreateFolder, &ref), noErr);
  ::umask(oldUmask);
  using std::filesystem::perms;
  // Parents made on the way are listed too, since each must get the same mode as the folder that
  // was asked for.
  const struct {
    const char* folder;
    perms mode;
  } made[] = {
      {"/fresh", perms::owner_all},
      {"/fresh/.config", perms::owner_all},
      {"/fresh/.local", perms::owner_all},
      {"/fresh/.local/share", perms::owner_all},
      {"/machine", perms(0755)},
      {"/machine/support", perms(0755)},
  };
  for (const auto& m : made) {
    SCOPED_TRACE(m.folder);
    EXPECT_EQ(std::filesystem::status(root_ + m.folder).permissions(), m.mode);
  }
}

// A regular file in the folder's place gives dirNFErr with or without the create flag.
TEST_F(FolderManager, APlaceThatIsNotAFolderIsRefused) {
  drawtest::WriteBytes(root_ + "/file", {'x'});
  ScopedVariable l("PDE_LOCAL_SUPPORT_DIR", (root_ + "/file").c_str());
  FSRef ref;
  EXPECT_EQ(FSFindFolder(kLocalDomain, kApplicationSupportFolderType, kDontCreateFolder, &ref), dirNFErr);
  EXPECT_EQ(FSFindFolder(kLocalDomain, kApplicationSupportFolderType, kCreateFolder, &ref), dirNFErr);
  // Below a regular file nothing can be made, even by root.
  ScopedVariable below("PDE_LOCAL_SUPPORT_DIR", (root_ + "/file/below").c_str());
  EXPECT_EQ(FSFindFolder(kLocalDomain, kApplicationSupportFolderType, kCreateFolder, &ref), fnfErr);
}

TEST_F(FolderManager, CreateDirectoryByUnicodeName) {
  FSRef parent;
  // An ASSERT, because every call below depends on this reference.
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(root_.c_str()), &parent, nullptr), noErr);
  struct Case {
    const char16_t* name;
    OSErr status;
  };
  const Case cases[] = {
      {u"Sarvi", noErr},
      {u"Sarvi", dupFNErr},          // made once already
      {u"home", dupFNErr},           // an existing folder
      {u"Caf\u00e9 Dossier", noErr}, // not ASCII, with a space
      {u"a/b", bdNamErr},
      {u"..", bdNamErr},
  };
  // The rows share one parent and run in order: the second "Sarvi" is a duplicate only because the
  // first was made.
  for (const Case& c : cases) {
    std::u16string name(c.name);
    // Narrows each UTF-16 unit to one char. That garbles the accented letter, but the text serves
    // only as a trace label.
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    FSRef made{};
    // Starts at a value other than 0, so the check below shows that the call wrote the result,
    // even in rows that fail.
    UInt32 dirID = 77;
    // The length counts UTF-16 units, not bytes.
    EXPECT_EQ(FSCreateDirectoryUnicode(&parent, static_cast<UInt32>(name.size()), reinterpret_cast<const UniChar*>(name.data()),
                                       kFSCatInfoNone, nullptr, &made, nullptr, &dirID),
              c.status);
    EXPECT_EQ(dirID, 0u);
    if (c.status == noErr) {
      EXPECT_TRUE(std::filesystem::is_directory(PathOf(made)));
      FSRef found;
      // Looking the new folder up by the same name must lead to the same path as the reference
      // that creation returned.
      EXPECT_EQ(FSMakeFSRefUnicode(&parent, static_cast<UInt32>(name.size()), reinterpret_cast<const UniChar*>(name.data()), 0,
                                   &found),
                noErr);
      EXPECT_EQ(PathOf(found), PathOf(made));
    }
  }
  // On disk the name is UTF-8: U+00E9 becomes the bytes c3 a9. The space after the escape also
  // ends it, as a D there would be read as another hex digit.
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/Caf\xc3\xa9 Dossier"));

  // A parent that went away, and a parent that is a file.
  const UniChar leaf[] = {'x'};
  FSRef gone;
  std::filesystem::create_directory(root_ + "/gone");
  // The reference has to be taken while the folder still exists; removing it afterwards leaves the
  // reference stale.
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((root_ + "/gone").c_str()), &gone, nullptr), noErr);
  std::filesystem::remove(root_ + "/gone");
  EXPECT_EQ(FSCreateDirectoryUnicode(&gone, 1, leaf, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr);
  drawtest::WriteBytes(root_ + "/plain", {'x'});
  FSRef file;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((root_ + "/plain").c_str()), &file, nullptr), noErr);
  // A file as parent gives fnfErr, the same answer as a vanished parent.
  EXPECT_EQ(FSCreateDirectoryUnicode(&file, 1, leaf, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr);
  EXPECT_EQ(FSCreateDirectoryUnicode(nullptr, 1, leaf, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), paramErr);
  // A length of zero is refused although the name pointer is valid.
  EXPECT_EQ(FSCreateDirectoryUnicode(&parent, 0, leaf, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), paramErr);
}

}  // namespace
