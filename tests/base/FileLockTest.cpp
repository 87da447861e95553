// The lock on a lock file: exclusion with a bounded wait, refusal of what is no regular file,
// and who may open the lock file.
#include "base/FileTestSupport.h"

#include <PlatformBase/FileLock.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using PlatformBase::FileLock;
using PlatformBase::kNotRegularFile;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode;
}

// A child process that holds the lock file at path through a descriptor opened with flags until
// it is let go. Its start waits until the lock is held.
class Holder {
 public:
  Holder(const std::string& path, int flags) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
      char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      ::read(release[0], &byte, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 'n';
    held_ = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
  }
  ~Holder() { LetGo(); }
  bool held() const { return held_; }
  void LetGo() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// The lock excludes every other holder, in this process and in others, whether they opened the
// file to write or only to read; a released or dead holder frees it.
TEST(FileLock, ExcludesOtherHoldersUntilTheyLetGo) {
  basetest::TempDir dir;
  std::string path = dir.file("store.lock");
  FileLock first;
  ASSERT_EQ(0, first.Acquire(path, 0ms));
  EXPECT_TRUE(first.held());
  FileLock second;
  EXPECT_EQ(-ETIMEDOUT, second.Acquire(path, 20ms));
  EXPECT_FALSE(second.held());
  first.Release();
  EXPECT_FALSE(first.held());
  EXPECT_EQ(0, second.Acquire(path, 0ms));
  second.Release();

  for (int flags : {O_RDWR, O_RDONLY}) {
    SCOPED_TRACE(flags == O_RDONLY ? "read only" : "read and write");
    Holder holder(path, flags);
    ASSERT_TRUE(holder.held());
    FileLock waiter;
    EXPECT_EQ(-ETIMEDOUT, waiter.Acquire(path, 30ms));
    holder.LetGo();  // the holder ends, and its lock with it
    EXPECT_EQ(0, waiter.Acquire(path, 0ms));
  }
}

// A writer that waits gets the lock as soon as the holder lets go inside the wait.
TEST(FileLock, AWaiterGetsTheLockWhenTheHolderLetsGo) {
  basetest::TempDir dir;
  std::string path = dir.file("store.lock");
  Holder holder(path, O_RDWR | O_CREAT);
  ASSERT_TRUE(holder.held());
  // The holder is let go a little later; the wait is far longer than that.
  std::thread letGo([&] {
    std::this_thread::sleep_for(50ms);
    holder.LetGo();
  });
  FileLock waiter;
  EXPECT_EQ(0, waiter.Acquire(path, 30s));
  letGo.join();
}

// Whatever stands at the lock file's place and is no regular file is refused and left as it was;
// a link is not followed, so nothing is made where it points.
TEST(FileLock, RefusesWhatIsNoRegularFile) {
  basetest::TempDir dir;
  basetest::writeFile(dir.file("target"), "x");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int status;
  };
  const Case cases[] = {
      {"link-to-file", [&](const std::string& p) { ::symlink(dir.file("target").c_str(), p.c_str()); }, -ELOOP},
      {"dangling-link", [&](const std::string& p) { ::symlink(dir.file("nowhere").c_str(), p.c_str()); }, -ELOOP},
      {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, -EISDIR},
      {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, kNotRegularFile},
      {"socket", [](const std::string& p) { basetest::makeSocket(p); }, kNotRegularFile},
      {"missing-folder/lock", [](const std::string&) {}, -ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    c.make(path);
    mode_t before = modeOf(path);
    FileLock lock;
    EXPECT_EQ(c.status, lock.Acquire(path, 10ms));
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(before, modeOf(path));
  }
  EXPECT_EQ("x", basetest::readFile(dir.file("target")));
  EXPECT_NE(0, ::access(dir.file("nowhere").c_str(), F_OK));
  FileLock lock;
  EXPECT_EQ(-ENOENT, lock.Acquire("", 0ms));
}

// A lock file opens to its owner and, where the folder lets them write, to the group and to
// others; the umask changes nothing. One of the process's user with another mode is given it.
TEST(FileLock, TheLockFileOpensToThoseWhoMayWriteItsFolder) {
  struct Case {
    mode_t folder;
    mode_t lock;
  };
  const Case cases[] = {{0700, 0600}, {0755, 0600}, {0775, 0660}, {0757, 0606}, {0777, 0666}, {01777, 0666}};
  const mode_t oldUmask = ::umask(077);
  for (const Case& c : cases) {
    EXPECT_EQ(c.lock, PlatformBase::LockFileMode(c.folder));
    for (bool existing : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::oct << "folder " << c.folder << (existing ? ", an 0644 lock file" : ""));
      basetest::TempDir dir;
      ::chmod(dir.path().c_str(), c.folder);
      std::string path = dir.file("store.lock");
      if (existing) {
        basetest::writeFile(path, "");
        ::chmod(path.c_str(), 0644);
      }
      FileLock lock;
      ASSERT_EQ(0, lock.Acquire(path, 0ms));
      EXPECT_EQ(c.lock, modeOf(path) & 07777);
    }
  }
  ::umask(oldUmask);
}

// A lock file that the process may not open is refused with its errno. Root opens anything, so
// a child gives up root first.
TEST(FileLock, ALockFileThatMayNotBeOpenedIsRefused) {
  basetest::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  std::string path = dir.file("store.lock");
  basetest::writeFile(path, "");
  ::chmod(path.c_str(), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    FileLock lock;
    ::_exit(lock.Acquire(path, 0ms) == -EACCES && !lock.held() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(0u, modeOf(path) & 07777);
}

}  // namespace
