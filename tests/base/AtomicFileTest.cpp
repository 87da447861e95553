#include "base/FileTestSupport.h"

#include <PlatformBase/AtomicFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using PlatformBase::kNotRegularFile;
using PlatformBase::NewFileMode;
using PlatformBase::WriteFileAtomically;

constexpr uid_t kNobody = 65534;

struct stat lstatOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// Runs body in a child process and gives its wait status; body's result is the exit code.
int inChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// What each kind of target becomes: regular files and links to them are replaced; folders,
// special files and dangling links are refused and stay as they were.
TEST(AtomicFile, ReplacesRegularFilesAndRefusesEverythingElse) {
  basetest::TempDir dir;
  ::umask(022);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    NewFileMode mode;
    int status;
    std::function<void(const std::string&)> check;
  };
  auto isFileWith = [](mode_t mode) {
    return [mode](const std::string& p) {
      EXPECT_TRUE(S_ISREG(lstatOf(p).st_mode)) << p;
      EXPECT_EQ(mode, lstatOf(p).st_mode & 07777) << p;
      EXPECT_EQ("new", basetest::readFile(p)) << p;
    };
  };
  auto typeIs = [](mode_t type) {
    return [type](const std::string& p) { EXPECT_EQ(type, lstatOf(p).st_mode & S_IFMT) << p; };
  };
  auto existingWith = [](mode_t mode) {
    return [mode](const std::string& p) {
      basetest::writeFile(p, "old");
      ::chmod(p.c_str(), mode);
    };
  };
  const Case cases[] = {
      {"new-by-umask", [](const std::string&) {}, NewFileMode::FromUmask, 0, isFileWith(0644)},
      {"new-owner-only", [](const std::string&) {}, NewFileMode::OwnerOnly, 0, isFileWith(0600)},
      {"existing-0640", existingWith(0640), NewFileMode::OwnerOnly, 0, isFileWith(0640)},
      {"new-secret", [](const std::string&) {}, NewFileMode::Secret, 0, isFileWith(0600)},
      // A file for secrets that others could read or write is made the owner's alone.
      {"existing-0666-secret", existingWith(0666), NewFileMode::Secret, 0, isFileWith(0600)},
      {"existing-0400-secret", existingWith(0400), NewFileMode::Secret, 0, isFileWith(0600)},
      {"link-to-0644-secret",
       [](const std::string& p) {
         basetest::writeFile(p + ".target", "old");
         ::chmod((p + ".target").c_str(), 0644);
         ::symlink("link-to-0644-secret.target", p.c_str());
       },
       NewFileMode::Secret, 0,
       [&](const std::string& p) {
         EXPECT_TRUE(S_ISLNK(lstatOf(p).st_mode));
         isFileWith(0600)(p + ".target");
       }},
      {"link-to-file",
       [](const std::string& p) {
         basetest::writeFile(p + ".target", "old");
         ::chmod((p + ".target").c_str(), 0604);
         ::symlink("link-to-file.target", p.c_str());
       },
       NewFileMode::FromUmask, 0,
       [&](const std::string& p) {
         EXPECT_TRUE(S_ISLNK(lstatOf(p).st_mode));
         isFileWith(0604)(p + ".target");
       }},
      {"dangling-link", [](const std::string& p) { ::symlink("nowhere", p.c_str()); }, NewFileMode::FromUmask, -ENOENT,
       [&](const std::string& p) {
         EXPECT_TRUE(S_ISLNK(lstatOf(p).st_mode));
         EXPECT_NE(0, ::access(dir.file("nowhere").c_str(), F_OK));
       }},
      {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, NewFileMode::FromUmask, -EISDIR, typeIs(S_IFDIR)},
      {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, NewFileMode::FromUmask, kNotRegularFile,
       typeIs(S_IFIFO)},
      {"link-to-fifo",
       [](const std::string& p) {
         ::mkfifo((p + ".target").c_str(), 0644);
         ::symlink("link-to-fifo.target", p.c_str());
       },
       NewFileMode::FromUmask, kNotRegularFile,
       [&](const std::string& p) {
         EXPECT_TRUE(S_ISLNK(lstatOf(p).st_mode));
         typeIs(S_IFIFO)(p + ".target");
       }},
      {"socket", [](const std::string& p) { basetest::makeSocket(p); }, NewFileMode::FromUmask, kNotRegularFile,
       typeIs(S_IFSOCK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    c.make(path);
    EXPECT_EQ(c.status, WriteFileAtomically(path, "new", c.mode));
    c.check(path);
  }
  for (const std::string& name : dir.names()) EXPECT_EQ(std::string::npos, name.find(".tmp-")) << name;
}

// The caller learns what was replaced, so that it can say that a file's mode was tightened.
TEST(AtomicFile, TellsWhatItReplaced) {
  basetest::TempDir dir;
  std::string path = dir.file("t");
  PlatformBase::ReplacedFile replaced{true, 07777};
  ASSERT_EQ(0, WriteFileAtomically(path, "new", NewFileMode::Secret, &replaced));
  EXPECT_FALSE(replaced.existed);
  ::chmod(path.c_str(), 0644);
  ASSERT_EQ(0, WriteFileAtomically(path, "newer", NewFileMode::Secret, &replaced));
  EXPECT_TRUE(replaced.existed);
  EXPECT_EQ(0644u, replaced.mode);
  EXPECT_EQ(0600u, lstatOf(path).st_mode & 07777);
}

// As root the writer could delete a device by renaming over it; it must refuse it instead.
TEST(AtomicFile, RefusesADeviceNode) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  basetest::TempDir dir;
  std::string path = dir.file("null");
  ASSERT_EQ(0, ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)));
  EXPECT_EQ(kNotRegularFile, WriteFileAtomically(path, "new", NewFileMode::OwnerOnly));
  EXPECT_TRUE(S_ISCHR(lstatOf(path).st_mode));
  EXPECT_EQ(std::vector<std::string>{"null"}, dir.names());
}

// A replaced file keeps its owner and group when the process may set them (root may).
TEST(AtomicFile, KeepsTheOwnerOfAnExistingFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  basetest::TempDir dir;
  // A file for secrets too: it is made owner-only, and the owner stays who it was.
  for (NewFileMode mode : {NewFileMode::OwnerOnly, NewFileMode::Secret}) {
    std::string path = dir.file(mode == NewFileMode::Secret ? "secret" : "owned");
    basetest::writeFile(path, "old");
    ASSERT_EQ(0, ::chown(path.c_str(), kNobody, kNobody));
    ASSERT_EQ(0, WriteFileAtomically(path, "new", mode));
    EXPECT_EQ(kNobody, lstatOf(path).st_uid) << path;
    EXPECT_EQ(kNobody, lstatOf(path).st_gid) << path;
    EXPECT_EQ("new", basetest::readFile(path)) << path;
  }
}

// Each way a write fails leaves the old file whole and nothing else in the folder.
TEST(AtomicFile, AFailedWriteLeavesTheOldFileAlone) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> prepare;  // in the parent
    std::function<int(const std::string& path)> write;       // in a child: 0 when it went as expected
    bool killed;
  };
  const std::string big(256 * 1024, 'n');
  const Case cases[] = {
      // A folder the writer may not write to. Root may write anywhere, so the child gives up
      // root first.
      {"read-only-folder", [](const std::string& folder) { ::chmod(folder.c_str(), 0555); },
       [&](const std::string& path) {
         if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 2;
         return WriteFileAtomically(path, big, NewFileMode::FromUmask) == -EACCES ? 0 : 1;
       },
       false},
      // The file size limit stops the write part way through its data.
      {"file-size-limit", [](const std::string&) {},
       [&](const std::string& path) {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{4096, 4096};
         if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
         return WriteFileAtomically(path, big, NewFileMode::FromUmask) == -EFBIG ? 0 : 1;
       },
       false},
      // Killed after the data is written, before the file takes the old one's place.
      {"killed-before-commit", [](const std::string&) {},
       [&](const std::string& path) {
         PlatformBase::SetAtomicFileCommitHookForTesting([] { ::raise(SIGKILL); });
         WriteFileAtomically(path, big, NewFileMode::FromUmask);
         return 1;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    basetest::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    std::string path = dir.file("ticket.xml");
    basetest::writeFile(path, "old contents");
    ::chmod(path.c_str(), 0644);
    c.prepare(dir.path());
    int status = inChild([&] { return c.write(path); });
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(SIGKILL, WTERMSIG(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(0, WEXITSTATUS(status));
    }
    EXPECT_EQ(std::vector<std::string>{"ticket.xml"}, dir.names());
    EXPECT_EQ("old contents", basetest::readFile(path));
  }
}

// The streaming form, as the PNG writer uses it: nothing shows at the path until Commit.
TEST(AtomicFile, NothingAppearsBeforeCommit) {
  basetest::TempDir dir;
  std::string path = dir.file("picture.png");
  {
    PlatformBase::AtomicFile file;
    ASSERT_EQ(0, file.Open(path, NewFileMode::FromUmask));
    ASSERT_EQ(0, file.Write("part"));
    EXPECT_TRUE(dir.names().empty());
  }
  EXPECT_TRUE(dir.names().empty());  // abandoned

  PlatformBase::AtomicFile file;
  ASSERT_EQ(0, file.Open(path, NewFileMode::FromUmask));
  ASSERT_EQ(0, file.Write("one "));
  ASSERT_EQ(0, file.Write("two"));
  ASSERT_EQ(0, file.Commit());
  EXPECT_EQ("one two", basetest::readFile(path));
  EXPECT_EQ(std::vector<std::string>{"picture.png"}, dir.names());
}

}  // namespace
