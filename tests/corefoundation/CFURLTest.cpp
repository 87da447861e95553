// File URLs: components, strings, relative references, derived URLs and whole-file I/O.
#include "corefoundation/CFIOTestSupport.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace cfio_test;

namespace {

// Runs file URLs through the CFURL accessors from tables of paths and strings, then derives URLs
// from other URLs, and at the end reads, writes and destroys real files. Expected paths are
// compared as strings from CFURLCopyFileSystemPath, as raw bytes from
// CFURLGetFileSystemRepresentation, or both, because the two differ for names that are not UTF-8.
// Create and Copy results that should exist are held in a CFRef, while the string from
// CFURLGetString is borrowed and used only while its URL lives. The file tests share a fixture
// whose Read and Write helpers work in a folder of the test's own. Errors there are expected as
// negative errno values, with 0 for success.
struct ComponentCase {
  const char* path;
  bool isDirectory;
  const char* string;     // CFURLGetString
  const char* fsPath;     // CFURLCopyFileSystemPath
  const char* last;       // CFURLCopyLastPathComponent
  const char* extension;  // CFURLCopyPathExtension, nullptr for none
  // Expected of the finished URL, so it can differ from isDirectory: "/tmp/a/" is passed with
  // false and still becomes a directory URL because of its trailing slash.
  bool hasDirectoryPath;
};

// The rows pin the normalising rules. The double slash of "/tmp//x.tar.gz" collapses to one, the
// trailing slash of "/tmp/a/" stays in the URL string but leaves the file system path, and the
// root keeps its slash in all forms. A name that only starts with a dot (".profile") or ends with
// one ("name.") has no extension, and "x.tar.gz" has just "gz". Space, %, # and ? are escaped, so
// "%d#e?.pdf" turns into "%25d%23e%3F.pdf", and the bytes C3 A9 turn into "%C3%A9".
const ComponentCase kComponentCases[] = {
    {"/tmp/a/b.txt", false, "file:///tmp/a/b.txt", "/tmp/a/b.txt", "b.txt", "txt", false},
    {"/tmp/a/", false, "file:///tmp/a/", "/tmp/a", "a", nullptr, true},
    {"/", true, "file:///", "/", "/", nullptr, true},
    {"/tmp//x.tar.gz", false, "file:///tmp/x.tar.gz", "/tmp/x.tar.gz", "x.tar.gz", "gz", false},
    {"/home/u/.profile", false, "file:///home/u/.profile", "/home/u/.profile", ".profile", nullptr, false},
    {"/a/name.", false, "file:///a/name.", "/a/name.", "name.", nullptr, false},
    {"/a/b c/%d#e?.pdf", false, "file:///a/b%20c/%25d%23e%3F.pdf", "/a/b c/%d#e?.pdf", "%d#e?.pdf", "pdf", false},
    {"/a/R\xC3\xA9sum\xC3\xA9.txt", false, "file:///a/R%C3%A9sum%C3%A9.txt", "/a/R\xC3\xA9sum\xC3\xA9.txt",
     "R\xC3\xA9sum\xC3\xA9.txt", "txt", false},
    {"/Library/Printers/Accounting.plugin", true, "file:///Library/Printers/Accounting.plugin/",
     "/Library/Printers/Accounting.plugin", "Accounting.plugin", "plugin", true},
};

class URLComponents : public testing::TestWithParam<ComponentCase> {};

TEST_P(URLComponents, ReportsEachPartAndSurvivesItsOwnString) {
  const ComponentCase& c = GetParam();
  CFRef<CFURLRef> url = PathURL(c.path, c.isDirectory);
  ASSERT_TRUE(url);
  EXPECT_EQ(UTF8(CFURLGetString(url.get())), c.string);
  EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle)).get()), c.fsPath);
  EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyLastPathComponent(url.get())).get()), c.last);
  // UTF8 gives "<null>" for a missing string, so a row without an extension demands NULL and would
  // fail on an empty string.
  EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyPathExtension(url.get())).get()), c.extension ? c.extension : "<null>");
  EXPECT_EQ(CFURLHasDirectoryPath(url.get()), c.hasDirectoryPath);

  UInt8 buffer[1024];
  // true asks for the path resolved against a base. These paths are absolute already, so the bytes
  // must match fsPath exactly.
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, sizeof buffer));
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.fsPath);

  // The string reads back as the same URL.
  CFRef<CFURLRef> again(CFURLCreateWithString(nullptr, CFURLGetString(url.get()), nullptr));
  ASSERT_TRUE(again);
  EXPECT_TRUE(CFEqual(url.get(), again.get()));
  // Equal objects must hash alike, or a dictionary or set keyed by URLs would miss an entry that
  // was stored under the other object.
  EXPECT_EQ(CFHash(url.get()), CFHash(again.get()));
}

// Makes one test per row, so an ASSERT that ends one row does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Table, URLComponents, testing::ValuesIn(kComponentCases));

// isDirectory is not looked at when path is nullptr, because the loop moves on once the refusal is
// checked.
struct StringCase {
  const char* text;
  const char* path;  // nullptr: refused
  bool isDirectory;
};

TEST(URLString, AcceptsFileURLsAndPathsRefusesTheRest) {
  const StringCase cases[] = {
      {"file:///x/y", "/x/y", false},
      {"file://localhost/x", "/x", false},
      {"FILE:/x%20y/", "/x y", true},
      {"file:///a?q=1#frag", "/a", false},
      {"file://", "/", true},
      {"/plain/path/", "/plain/path", true},
      {"http://host/x", nullptr, false},
      {"file://otherhost/x", nullptr, false},
      {"file:///a%2", nullptr, false},
      {"file:///a%zz", nullptr, false},
      {"file:///a%00b", nullptr, false},
      {"file:relative", nullptr, false},
      {"", nullptr, false},
  };
  for (const StringCase& c : cases) {
    // Adds the row's text to failure messages, which would otherwise show only the shared line of
    // the loop.
    SCOPED_TRACE(c.text);
    CFRef<CFURLRef> url(CFURLCreateWithString(nullptr, Str(c.text).get(), nullptr));
    if (!c.path) {
      EXPECT_FALSE(url);
      continue;
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle)).get()), c.path);
    EXPECT_EQ(CFURLHasDirectoryPath(url.get()), c.isDirectory);
  }
}

// %FF decodes to a single byte that cannot occur in UTF-8. Byte results and the escaped URL string
// must still work, while results that need the whole path as a CFString must be NULL.
TEST(URLString, PathBytesThatAreNotUTF8StayUsableAsFileSystemPaths) {
  CFRef<CFURLRef> url(CFURLCreateWithString(nullptr, CFSTR("file:///tmp/%FF.txt"), nullptr));
  ASSERT_TRUE(url);
  UInt8 buffer[64];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, sizeof buffer));
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "/tmp/\xFF.txt");
  EXPECT_EQ(UTF8(CFURLGetString(url.get())), "file:///tmp/%FF.txt");
  // No string can hold the name: the path is not made up.
  EXPECT_FALSE(CFRef<CFStringRef>(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle)));
  // The three bytes of the extension are valid text on their own, so it is still returned although
  // the full path is not.
  EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyPathExtension(url.get())).get()), "txt");
}

TEST(URLString, RelativeReferencesResolveAgainstTheirBase) {
  // The trailing slash makes this base a folder, so "sub/file.txt" goes below /base/dir/ and
  // "../up" climbs out of dir to /base/up. The base doc.txt has no slash, so its last component is
  // replaced and "other.txt" gives /base/other.txt.
  CFRef<CFURLRef> folder(CFURLCreateWithString(nullptr, CFSTR("file:///base/dir/"), nullptr));
  CFRef<CFURLRef> file(CFURLCreateWithString(nullptr, CFSTR("file:///base/doc.txt"), nullptr));
  struct {
    // Borrowed from folder and file, which outlive the loop, so the rows hold no reference of
    // their own.
    CFURLRef base;
    const char* reference;
    const char* absolute;
  } cases[] = {
      {folder.get(), "sub/file.txt", "/base/dir/sub/file.txt"},
      {folder.get(), "../up", "/base/up"},
      {folder.get(), "./a/./b", "/base/dir/a/b"},
      {file.get(), "other.txt", "/base/other.txt"},
      {folder.get(), "/elsewhere", "/elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    CFRef<CFURLRef> url(CFURLCreateWithString(nullptr, Str(c.reference).get(), c.base));
    ASSERT_TRUE(url);
    UInt8 buffer[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, sizeof buffer));
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.absolute);
    // The absolute copy must reach the same path as the resolving call above, so both ways of
    // bringing in the base are held to one expected value.
    CFRef<CFURLRef> absolute(CFURLCopyAbsoluteURL(url.get()));
    EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(absolute.get(), kCFURLPOSIXPathStyle)).get()), c.absolute);
  }
  // A relative URL keeps its relative text; only resolution brings in the base.
  CFRef<CFURLRef> relative(CFURLCreateWithString(nullptr, CFSTR("sub/file.txt"), folder.get()));
  EXPECT_EQ(UTF8(CFURLGetString(relative.get())), "sub/file.txt");
  EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(relative.get(), kCFURLPOSIXPathStyle)).get()), "sub/file.txt");
  UInt8 buffer[256];
  // With false the base is left out and the relative text comes back as it stands; the loop above
  // passes true and gets the joined path.
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(relative.get(), false, buffer, sizeof buffer));
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "sub/file.txt");
}

TEST(URLPath, RelativeFileSystemPathsAreRelativeToTheWorkingDirectory) {
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  CFRef<CFURLRef> url = PathURL("some/file.txt", false);
  // Room for the longest case: 4095 characters of working directory, 14 of "/some/file.txt" and
  // the terminator make 4110 bytes.
  UInt8 buffer[4200];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, sizeof buffer));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), (std::filesystem::path(cwd) / "some/file.txt").string());
}

TEST(URLPath, DerivedURLs) {
  CFRef<CFURLRef> dir = PathURL("/a/b", true);
  CFRef<CFURLRef> file = PathURL("/a/b.tar.gz", false);
  CFRef<CFURLRef> root = PathURL("/", true);
  CFRef<CFURLRef> hidden = PathURL("/a/.profile", false);
  // Turns a NULL URL into "<null>" instead of passing it on, so a comparison fails with readable
  // text.
  auto pathOf = [](CFURLRef url) {
    return url ? UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)).get()) : std::string("<null>");
  };
  // Each row owns its URL, so results made while the array is filled live until the test ends.
  // Deleting the last component gives the parent as a directory URL, and the root stays the root.
  // Adding an extension keeps the directory flag. Removing one takes only the last part, so
  // "b.tar.gz" becomes "b.tar", and ".profile" is unchanged because its dot begins the name.
  struct {
    CFRef<CFURLRef> url;
    const char* path;
    bool isDirectory;
  } cases[] = {
      {CFRef<CFURLRef>(CFURLCreateCopyAppendingPathComponent(nullptr, dir.get(), CFSTR("c"), false)), "/a/b/c", false},
      {CFRef<CFURLRef>(CFURLCreateCopyAppendingPathComponent(nullptr, root.get(), CFSTR("Contents"), true)), "/Contents", true},
      {CFRef<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(nullptr, file.get())), "/a", true},
      {CFRef<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(nullptr, PathURL("/a", false).get())), "/", true},
      {CFRef<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(nullptr, root.get())), "/", true},
      {CFRef<CFURLRef>(CFURLCreateCopyAppendingPathExtension(nullptr, dir.get(), CFSTR("plugin"))), "/a/b.plugin", true},
      {CFRef<CFURLRef>(CFURLCreateCopyDeletingPathExtension(nullptr, file.get())), "/a/b.tar", false},
      {CFRef<CFURLRef>(CFURLCreateCopyDeletingPathExtension(nullptr, hidden.get())), "/a/.profile", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(c.url);
    EXPECT_EQ(pathOf(c.url.get()), c.path);
    EXPECT_EQ(CFURLHasDirectoryPath(c.url.get()), c.isDirectory);
  }
  // Extensions that cannot be added.
  EXPECT_FALSE(CFRef<CFURLRef>(CFURLCreateCopyAppendingPathExtension(nullptr, root.get(), CFSTR("x"))));
  EXPECT_FALSE(CFRef<CFURLRef>(CFURLCreateCopyAppendingPathExtension(nullptr, dir.get(), CFSTR(""))));
  // A slash inside the extension would turn one component into two: "/a/b" would become
  // "/a/b.a/b".
  EXPECT_FALSE(CFRef<CFURLRef>(CFURLCreateCopyAppendingPathExtension(nullptr, dir.get(), CFSTR("a/b"))));
}

TEST(URLPath, FileSystemRepresentationNeedsRoomForTheTerminator) {
  CFRef<CFURLRef> url = PathURL("/abc", false);
  // "/abc" needs 4 characters and a terminator, so size 4 must fail and size 5 succeed. The 'x'
  // filling makes the later string comparison pass only if the terminator was really written.
  UInt8 buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, 4));
  EXPECT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, 5));
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "/abc");
  // The size would be enough here, so the refusal is due to the missing buffer alone.
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, nullptr, 5));
}

TEST(URLPath, RefusesEmptyAndNulPaths) {
  EXPECT_FALSE(PathURL("", false));
  // The NUL sits before the last byte, so accepting it would silently shorten the path to "/a".
  const UInt8 withNul[] = {'/', 'a', 0, 'b'};
  EXPECT_FALSE(CFRef<CFURLRef>(CFURLCreateFromFileSystemRepresentation(nullptr, withNul, 4, false)));
  const UInt8 terminated[] = {'/', 'a', 0};
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, terminated, 3, false));
  ASSERT_TRUE(url);
  EXPECT_EQ(UTF8(CFURLGetString(url.get())), "file:///a");
}

TEST(URLPath, NullArgumentsGiveNeutralResults) {
  // The Create and Copy results in this test are not put in a CFRef: each is expected to be NULL,
  // which leaves nothing to release.
  EXPECT_FALSE(CFURLGetString(nullptr));
  EXPECT_FALSE(CFURLCopyFileSystemPath(nullptr, kCFURLPOSIXPathStyle));
  EXPECT_FALSE(CFURLCopyLastPathComponent(nullptr));
  EXPECT_FALSE(CFURLCopyPathExtension(nullptr));
  EXPECT_FALSE(CFURLHasDirectoryPath(nullptr));
  EXPECT_FALSE(CFURLCopyAbsoluteURL(nullptr));
  EXPECT_FALSE(CFURLCreateWithString(nullptr, nullptr, nullptr));
  EXPECT_FALSE(CFURLCreateWithFileSystemPath(nullptr, nullptr, kCFURLPOSIXPathStyle, false));
  EXPECT_FALSE(CFURLCreateCopyAppendingPathComponent(nullptr, nullptr, CFSTR("a"), false));
  // A string is not a URL.
  EXPECT_FALSE(CFURLGetString(reinterpret_cast<CFURLRef>(CFSTR("file:///x"))));
}

// --- Files ----------------------------------------------------------------------------------

class URLFiles : public testing::Test {
 protected:
  // Reads path through a URL made without the directory flag, even when the path is a folder.
  // bytes is overwritten on failure too, so it cannot keep the contents of an earlier read.
  Boolean Read(const std::string& path, std::string& bytes, SInt32& error) {
    CFRef<CFDataRef> data;
    Boolean ok = CFURLCreateDataAndPropertiesFromResource(nullptr, PathURL(path, false).get(), data.out(), nullptr, nullptr, &error);
    bytes = Bytes(data.get());
    // Success and a non-NULL data object must go together. Checked here, the rule covers each read
    // of these tests, also the ones expected to fail.
    EXPECT_EQ(ok, data.get() != nullptr);
    return ok;
  }
  // The temporary URL and data object live until the full call has returned, so the callee may use
  // both throughout.
  Boolean Write(const std::string& path, const std::string& bytes, SInt32& error) {
    return CFURLWriteDataAndPropertiesToResource(PathURL(path, false).get(), Data(bytes).get(), nullptr, &error);
  }
  // Lists the folder's direct entries. Names that begin with a dot are included, so a leftover
  // hidden temporary file would show up as well.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // The iterator promises no order, so without sorting the comparisons with fixed lists could
    // fail at random.
    std::sort(names.begin(), names.end());
    return names;
  }
  // googletest builds a new fixture object for each test, so no test sees another's files.
  TempDir dir;
};

TEST_F(URLFiles, WriteThenReadGivesTheSameBytes) {
  // The length is given because the constructor would otherwise stop at the NUL: 6 + 1 + 4 + 1 =
  // 12 bytes.
  std::string bytes("binary\0data\xff", 12);
  // Starts at a value other than 0, so the check below proves that success sets it.
  SInt32 error = 1;
  ASSERT_TRUE(Write(dir / "out.bin", bytes, error));
  EXPECT_EQ(error, 0);
  std::string back;
  ASSERT_TRUE(Read(dir / "out.bin", back, error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});  // no temporary file left

  // No bytes is still a successful read with a data object, and back must lose the contents it
  // holds from the first file.
  ASSERT_TRUE(Write(dir / "empty", "", error));
  ASSERT_TRUE(Read(dir / "empty", back, error));
  EXPECT_EQ(back, "");
}

TEST_F(URLFiles, ReplacingAFileKeepsItsPermissionsAndLinks) {
  WriteFile(dir / "target", "old");
  // 0640 differs from the 0644 that a new file commonly gets under umask 022, so a replacement
  // that lost the old mode would be noticed.
  ASSERT_EQ(chmod((dir / "target").c_str(), 0640), 0);
  std::filesystem::create_symlink(dir / "target", dir / "link");
  SInt32 error = 1;
  // Written through the link: the target must take the new contents and the link must remain a
  // link, not be replaced by a regular file.
  ASSERT_TRUE(Write(dir / "link", "new contents", error));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "target"), "new contents");
  struct stat info;
  ASSERT_EQ(stat((dir / "target").c_str(), &info), 0);
  // st_mode also holds the file type, so only the permission bits are compared.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link", "target"}));
}

TEST_F(URLFiles, FailedWritesLeaveNothingBehind) {
  SInt32 error = 0;
  // Missing parent folders are not created; the write fails and the listing stays empty.
  EXPECT_FALSE(Write(dir / "missing/folder/file", "x", error));
  EXPECT_EQ(error, -ENOENT);
  EXPECT_TRUE(Names().empty());

  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(Write(dir / "folder", "x", error));
  EXPECT_EQ(error, -EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));

  // A folder that may not be written: the old file stays whole (not testable as root, who may
  // write anywhere).
  if (geteuid() != 0) {
    WriteFile(dir / "ro/file", "old");
    // Only the folder loses its write permission here, so the expected -EACCES comes from the
    // folder's mode and not from a change to the file's.
    ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
    EXPECT_FALSE(Write(dir / "ro/file", "new", error));
    EXPECT_EQ(error, -EACCES);
    EXPECT_EQ(ReadFile(dir / "ro/file"), "old");
    // Gives the write permission back, without which the file inside could not be deleted.
    chmod((dir / "ro").c_str(), 0755);
  }
  EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(nullptr, Data("x").get(), nullptr, &error));
  EXPECT_EQ(error, -EINVAL);
  // NULL data is refused for a URL without the directory flag. With the flag the same call makes a
  // folder, as FoldersAreMadeAndResourcesDestroyed shows.
  EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(PathURL(dir / "f", false).get(), nullptr, nullptr, &error));
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

TEST_F(URLFiles, ReadErrorsSayWhy) {
  std::string bytes;
  SInt32 error = 0;
  EXPECT_FALSE(Read(dir / "absent", bytes, error));
  EXPECT_EQ(error, -ENOENT);
  EXPECT_FALSE(Read(dir.path(), bytes, error));
  EXPECT_EQ(error, -EISDIR);
  // A FIFO would block an ordinary open; it is refused at once, for reading and for writing.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_FALSE(Read(dir / "fifo", bytes, error));
  EXPECT_EQ(error, -ENODEV);
  EXPECT_FALSE(Write(dir / "fifo", "x", error));
  EXPECT_EQ(error, -ENODEV);
  // The refused write must not have replaced the FIFO with a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  // Any non-NULL value would do. It is not dereferenced and only shows that the failed call resets
  // the output to NULL.
  CFDataRef data = reinterpret_cast<CFDataRef>(1);
  EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, nullptr, &data, nullptr, nullptr, &error));
  EXPECT_EQ(data, nullptr);
}

TEST_F(URLFiles, FoldersAreMadeAndResourcesDestroyed) {
  SInt32 error = 1;
  // The directory flag together with NULL data is what asks for a folder instead of a file.
  CFRef<CFURLRef> folder = PathURL(dir / "made", true);
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(folder.get(), nullptr, nullptr, &error));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "made"));
  EXPECT_TRUE(CFURLWriteDataAndPropertiesToResource(folder.get(), nullptr, nullptr, &error));  // already there

  WriteFile(dir / "made/file", "x");
  // Destroying does not empty a folder first, so the file inside has to go before the folder can.
  EXPECT_FALSE(CFURLDestroyResource(folder.get(), &error));  // not empty
  EXPECT_EQ(error, -ENOTEMPTY);
  EXPECT_TRUE(CFURLDestroyResource(PathURL(dir / "made/file", false).get(), &error));
  EXPECT_TRUE(CFURLDestroyResource(folder.get(), &error));
  EXPECT_FALSE(std::filesystem::exists(dir / "made"));
  EXPECT_FALSE(CFURLDestroyResource(folder.get(), &error));
  EXPECT_EQ(error, -ENOENT);
}

}  // namespace
