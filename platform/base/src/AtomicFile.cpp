// Replacing a file in one step through an unnamed temporary file.
#include <PlatformBase/AtomicFile.h>

#include <PlatformBase/Paths.h>

#include "AtomicFileTemps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformBase {

namespace {

void (*gCommitHook)() = nullptr;
void (*gLinkedHook)() = nullptr;

std::atomic<unsigned> gTempCounter{0};

// A new temporary name beside the target (AtomicFileTemps.h).
std::string tempName(const std::string& folder, std::string_view name) {
  return TemporaryFilePath(folder, name, gTempCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Flushes the folder's entries, so that the rename survives a crash of the machine. Some file
// systems cannot sync a folder (EINVAL); the rename has happened either way, so this is best
// effort.
void syncFolder(const std::string& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

// The folders whose flush waits for SyncDeferredFolders, each once.
std::mutex gDeferredMutex;
std::vector<std::string> gDeferredFolders;

void deferFolderSync(const std::string& folder) {
  try {
    std::lock_guard<std::mutex> lock(gDeferredMutex);
    if (std::find(gDeferredFolders.begin(), gDeferredFolders.end(), folder) == gDeferredFolders.end())
      gDeferredFolders.push_back(folder);
  } catch (...) {
    syncFolder(folder);  // no room to remember it: flushed now instead
  }
}

}  // namespace

void SyncDeferredFolders() noexcept {
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> lock(gDeferredMutex);
    folders.swap(gDeferredFolders);
  }
  for (const std::string& folder : folders) syncFolder(folder);
}

void SetAtomicFileCommitHookForTesting(void (*hook)()) { gCommitHook = hook; }
void SetAtomicFileLinkedHookForTesting(void (*hook)()) { gLinkedHook = hook; }

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
  file_.reset();
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

int AtomicFile::Open(const std::string& path, NewFileMode mode) {
  discard();
  existed_ = false;
  newMode_ = mode;
  if (path.empty() || path.find('\0') != std::string::npos) return -ENOENT;
  target_ = path;

  // A link is written through to its target; a dangling one is refused.
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return -errno;
    target_ = resolved;
  }
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return -EISDIR;
    if (!S_ISREG(info.st_mode)) return kNotRegularFile;
    existed_ = true;
    mode_ = info.st_mode & 07777;
    uid_ = info.st_uid;
    gid_ = info.st_gid;
  } else if (errno != ENOENT) {
    return -errno;
  }
  if (PathLastComponent(target_).empty()) return -EISDIR;
  folder_ = std::string(PathFolderOf(target_));

  // An unnamed file is never seen in the folder, and goes with the process however it ends.
  file_.reset(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (file_) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -errno;

  // The file system has no unnamed files: a named one beside the target, removed on failure.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = tempName(folder_, PathLastComponent(target_));
    file_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode == NewFileMode::FromUmask ? 0666 : 0600));
    if (file_) {
      tempPath_ = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

int AtomicFile::Write(std::string_view bytes) {
  if (!file_) return -EBADF;
  while (!bytes.empty()) {
    ssize_t put = ::write(file_.get(), bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return -errno;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

// Gives the unnamed file a name beside the target (through /proc, which needs no privilege).
int AtomicFile::linkBeside(std::string& named) {
  std::string self = "/proc/self/fd/" + std::to_string(file_.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    named = tempName(folder_, PathLastComponent(target_));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

int AtomicFile::Commit(FolderSync folderSync) {
  if (!file_) return -EBADF;
  if (gCommitHook) gCommitHook();
  int status = 0;
  if (existed_) {
    // The owner first: changing it may clear set-id bits, which the mode then restores. Only a
    // privileged process may give a file away, so a refusal is not an error.
    if (::fchown(file_.get(), uid_, gid_) != 0 && errno != EPERM) status = -errno;
    // A file that is to hold secrets loses whatever access others had to the one it replaces.
    unsigned mode = newMode_ == NewFileMode::Secret ? 0600u : mode_;
    if (status == 0 && ::fchmod(file_.get(), mode) != 0) status = -errno;
  } else if (newMode_ != NewFileMode::FromUmask) {
    // Exactly 0600, whatever the umask let through when the file was made.
    if (::fchmod(file_.get(), 0600) != 0) status = -errno;
  }
  if (status == 0 && ::fsync(file_.get()) != 0) status = -errno;

  std::string named = tempPath_;
  if (status == 0 && named.empty()) {
    status = linkBeside(named);
    if (status == 0) tempPath_ = named;
  }
  if (status == 0 && gLinkedHook) gLinkedHook();
  if (status == 0 && ::rename(named.c_str(), target_.c_str()) != 0) status = -errno;
  if (status == 0) {
    tempPath_.clear();  // it is the target now
    if (folderSync == FolderSync::Later)
      deferFolderSync(folder_);
    else
      syncFolder(folder_);
  }
  discard();
  // A writer killed between naming its file and the rename leaves the name behind; the next
  // writer of the folder takes such names away.
  RemoveOrphanedTemporaryFiles(folder_);
  return status;
}

int WriteFileAtomically(const std::string& path, std::string_view contents, NewFileMode mode, ReplacedFile* replaced) {
  AtomicFile file;
  int status = file.Open(path, mode);
  if (status == 0 && replaced) *replaced = file.replaced();
  if (status == 0) status = file.Write(contents);
  if (status == 0) status = file.Commit();
  return status;
}

}  // namespace PlatformBase
