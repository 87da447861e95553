#include "base/FileTestSupport.h"

#include <PlatformBase/AtomicFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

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

// ---- temporary files left by a kill --------------------------------------------------------

// This boot's identifier as temporary names carry it: 32 hex digits.
std::string bootId() {
  std::string id;
  std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), id);
  id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
  return id;
}

// When the process started, in clock ticks after boot (field 22 of /proc/PID/stat).
std::string startTime(pid_t pid) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  return field;
}

// A pid that no process can have.
pid_t impossiblePid() {
  long max = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> max;
  return static_cast<pid_t>(max + 1);
}

// Writes path in a child that is killed once the new file has its temporary name, before the
// rename; gives the child's wait status.
int writeKilledBeforeTheRename(const std::string& path) {
  return inChild([&] {
    PlatformBase::SetAtomicFileLinkedHookForTesting([] { ::raise(SIGKILL); });
    WriteFileAtomically(path, "new contents", NewFileMode::FromUmask);
    return 1;
  });
}

// A writer killed after its new file got its temporary name leaves that name behind; the next
// writer of the folder, whatever file it writes, takes it away.
TEST(AtomicFile, TheNextWriterRemovesATemporaryFileOfAKilledWriter) {
  basetest::TempDir dir;
  std::string path = dir.file("ticket.xml");
  basetest::writeFile(path, "old contents");
  ASSERT_TRUE(WIFSIGNALED(writeKilledBeforeTheRename(path)));
  std::vector<std::string> names = dir.names();
  ASSERT_EQ(2u, names.size());  // the kill came between the naming and the rename
  EXPECT_EQ(0u, names[0].rfind(".ticket.xml.tmp-", 0)) << names[0];
  EXPECT_EQ("old contents", basetest::readFile(path));

  ASSERT_EQ(0, WriteFileAtomically(dir.file("picture.png"), "png", NewFileMode::FromUmask));
  EXPECT_EQ((std::vector<std::string>{"picture.png", "ticket.xml"}), dir.names());
  EXPECT_EQ("old contents", basetest::readFile(path));
}

// Only temporary files whose writer is surely gone are removed: a process that no longer runs,
// a pid that a later process took over (another start time), a boot before this one. Those of
// running writers and whatever merely looks like one stay.
TEST(AtomicFile, OnlyTemporaryFilesOfGoneWritersAreRemoved) {
  const std::string boot = bootId();
  if (boot.size() != 32 || startTime(::getpid()).empty()) GTEST_SKIP() << "needs /proc";
  const std::string self = std::to_string(::getpid()), selfStart = startTime(::getpid());
  const std::string init = "1", initStart = startTime(1);
  const std::string gone = std::to_string(impossiblePid());
  const std::string otherBoot(32, 'f');
  struct Case {
    std::string name;
    bool file;  // a regular file, else a folder
    bool stays;
  };
  auto temp = [](const std::string& b, const std::string& pid, const std::string& start) {
    return ".store.plist.tmp-" + b + "-" + pid + "-" + start + "-1";
  };
  const Case cases[] = {
      {temp(boot, self, selfStart), true, true},                   // this process, writing now
      {temp(boot, init, initStart), true, true},                   // another running process
      {temp(boot, gone, "5"), true, false},                        // a process that is gone
      {temp(boot, self, selfStart + "0"), true, false},            // this pid, but an earlier process
      {temp(otherBoot, self, selfStart), true, false},             // written before this boot
      {temp(boot, gone, "5") + "x", true, true},                   // not the pattern
      {".notes.tmp-" + gone + "-1", true, true},                   // the pattern of no writer here
      {temp(boot, gone, "5").substr(1), true, true},               // no leading dot
      {".x.tmp-" + otherBoot.substr(1) + "-" + gone + "-5-1", true, true},  // a short boot id
      {".dir.tmp-" + boot + "-" + gone + "-5-1", false, true},     // a folder
  };
  basetest::TempDir dir;
  std::vector<std::string> expected = {"written"};
  for (const Case& c : cases) {
    if (c.file)
      basetest::writeFile(dir.file(c.name), "left");
    else
      ::mkdir(dir.file(c.name).c_str(), 0755);
    if (c.stays) expected.push_back(c.name);
  }
  ::symlink("nowhere", dir.file(".link.tmp-" + boot + "-" + gone + "-5-1").c_str());  // a link stays
  expected.push_back(".link.tmp-" + boot + "-" + gone + "-5-1");
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(0, WriteFileAtomically(dir.file("written"), "new", NewFileMode::FromUmask));
  EXPECT_EQ(expected, dir.names());
}

// The temporary name fits a folder entry however long the target's name is: a name of the
// longest length the system takes is written as well as a short one.
TEST(AtomicFile, TargetsWithTheLongestNamesAreWritten) {
  basetest::TempDir dir;
  // 255 bytes of ASCII, and 255 bytes of three-byte characters (the euro sign) after "www": the
  // temporary name keeps whole characters of the target's name.
  std::string ascii(255, 'n');
  std::string wide = std::string(3, 'w');
  while (wide.size() + 3 <= 255) wide += "\xe2\x82\xac";
  for (const std::string& name : {ascii, wide}) {
    SCOPED_TRACE(name.size());
    std::string path = dir.file(name);
    ASSERT_EQ(0, WriteFileAtomically(path, "first", NewFileMode::FromUmask));
    ASSERT_TRUE(WIFSIGNALED(writeKilledBeforeTheRename(path)));
    std::vector<std::string> names = dir.names();
    ASSERT_EQ(2u, names.size());
    std::string left = names[0] == name ? names[1] : names[0];
    size_t kept = left.rfind(".tmp-") - 1;  // bytes of the target's name in the temporary one
    EXPECT_EQ(0u, name.compare(0, kept, left, 1, kept));
    if (name == wide) {
      EXPECT_EQ(0u, (kept - 3) % 3) << "a character cut in two";
    }
    ASSERT_EQ(0, WriteFileAtomically(path, "third", NewFileMode::FromUmask));
    EXPECT_EQ("third", basetest::readFile(path));
    EXPECT_EQ(std::vector<std::string>{name}, dir.names());
    ::unlink(path.c_str());
  }
}

}  // namespace

namespace {

// Files committed with the folder's flush left for later are in place, whole, when Commit
// returns, from several threads at once; the later flush of folders that have gone meanwhile
// is harmless.
TEST(AtomicFile, CommitsThatLeaveTheFolderFlushForLaterAreInPlaceAtOnce) {
  basetest::TempDir kept, gone;
  std::vector<std::thread> writers;
  std::vector<int> statuses(8, 1);
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      PlatformBase::AtomicFile file;
      const basetest::TempDir& dir = i % 2 ? gone : kept;
      statuses[i] = file.Open(dir.file("f" + std::to_string(i)), NewFileMode::FromUmask);
      if (statuses[i] == 0) statuses[i] = file.Write(std::string(1000 + i, 'a' + i));
      if (statuses[i] == 0) statuses[i] = file.Commit(PlatformBase::FolderSync::Later);
    });
  }
  for (auto& writer : writers) writer.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(0, statuses[i]) << i;
    EXPECT_EQ(std::string(1000 + i, 'a' + i), basetest::readFile((i % 2 ? gone : kept).file("f" + std::to_string(i)))) << i;
  }
  std::filesystem::remove_all(gone.path());
  PlatformBase::SyncDeferredFolders();
  PlatformBase::SyncDeferredFolders();  // nothing left to flush
  EXPECT_EQ(std::string(1000, 'a'), basetest::readFile(kept.file("f0")));
}

}  // namespace
