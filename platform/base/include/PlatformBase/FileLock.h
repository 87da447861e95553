// Exclusive locks on a lock file beside data that several processes change.
//
// The lock is an advisory whole-file lock (flock) on the lock file, so a holder that dies
// releases it with its last descriptor, and every writer of the data must take it. The lock file
// is opened without following a symbolic link and must be a regular file: a link, a folder or a
// device, FIFO or socket at its place is refused and left alone.
//
// A lock file says who may hold the lock: a new one is made readable and writable by its owner,
// and by the group or by others only where its folder lets them write, whatever the umask. So
// exactly those who may change the data in that folder can open it and hold the lock, and no one
// else can keep a writer waiting. An existing lock file of the process's user is given the same
// mode (older writers made them readable by everyone).
//
// The wait is bounded: the lock is tried without blocking, again after a short back-off, until
// the wait has passed. Statuses are 0 or a negative errno, as in PlatformBase/FileRead.h.
#pragma once

#include <PlatformBase/FileRead.h>

#include <chrono>
#include <string>

namespace PlatformBase {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens the lock file at path (making it when missing) and takes its exclusive lock, waiting
  // at most wait for another holder. 0 when held; -ELOOP for a symbolic link, -EISDIR for a
  // folder, kNotRegularFile for a device, FIFO or socket, -EACCES for a lock file the process
  // may not open, -ETIMEDOUT when another holder kept it for the whole wait.
  int Acquire(const std::string& path, std::chrono::milliseconds wait);
  // Lets go of the lock; nothing happens when none is held.
  void Release() { file_.reset(); }
  bool held() const { return static_cast<bool>(file_); }

 private:
  FileDescriptor file_;
};

// The mode a new lock file gets in a folder of mode folderMode (see above).
unsigned LockFileMode(unsigned folderMode);

}  // namespace PlatformBase
