// Exclusive locks on lock files, with a bounded wait.
#include <PlatformBase/FileLock.h>

#include <PlatformBase/Paths.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformBase {

unsigned LockFileMode(unsigned folderMode) {
  unsigned mode = S_IRUSR | S_IWUSR;
  if (folderMode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  if (folderMode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
  return mode;
}

namespace {

// Opens the lock file at path without following a link, making it with mode when it is missing.
// made tells whether this call made it.
int openLockFile(const std::string& path, unsigned mode, FileDescriptor& file, bool& made) {
  // Non-blocking, so that a FIFO at the lock's place cannot hold the open up.
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  file.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, mode));
  made = static_cast<bool>(file);
  if (made) return 0;
  if (errno != EEXIST) return -errno;
  file.reset(::open(path.c_str(), O_RDWR | flags));
  // A lock file made by an older writer of another user may be readable only; a descriptor
  // that reads holds the lock as well.
  if (!file && errno == EACCES) file.reset(::open(path.c_str(), O_RDONLY | flags));
  if (file) return 0;
  int error = errno;
  // A socket cannot be opened at all; say what it is.
  struct stat info;
  if (error == ENXIO && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return kNotRegularFile;
  return -error;
}

}  // namespace

int FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  Release();
  if (path.empty() || path.find('\0') != std::string::npos) return -ENOENT;
  struct stat folder;
  if (::stat(std::string(PathFolderOf(path)).c_str(), &folder) != 0) return -errno;
  const unsigned mode = LockFileMode(folder.st_mode);

  FileDescriptor file;
  bool made = false;
  if (int status = openLockFile(path, mode, file, made); status != 0) return status;
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return -errno;
  if (S_ISDIR(info.st_mode)) return -EISDIR;
  if (!S_ISREG(info.st_mode)) return kNotRegularFile;
  // The mode exactly, whatever the umask took away; a lock file that others may not change is
  // left as it is.
  if ((made || info.st_uid == ::geteuid()) && (info.st_mode & 07777) != mode) ::fchmod(file.get(), mode);

  // Tries without blocking, with a back-off that grows to a hundredth of a second, until the wait
  // has passed; one last try at its end.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  std::chrono::milliseconds backOff(1);
  for (;;) {
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
      file_ = std::move(file);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return -errno;
    Clock::time_point now = Clock::now();
    if (now >= deadline) return -ETIMEDOUT;
    std::this_thread::sleep_for(std::min<Clock::duration>(backOff, deadline - now));
    backOff = std::min(backOff * 2, std::chrono::milliseconds(10));
  }
}

}  // namespace PlatformBase
