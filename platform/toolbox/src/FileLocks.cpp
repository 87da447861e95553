// Locks on lock files over the platform's file lock (PlatformBase/FileLock.h).
#include <Toolbox/FileLocks.h>

#include <PlatformBase/FileLock.h>
#include <PlatformBase/Guard.h>

#include <chrono>
#include <climits>
#include <memory>

// Acquiring wraps a platform lock in a heap object that the caller owns through an opaque
// reference; releasing deletes that object, so each successful acquire needs one release.
struct OpaqueTBFileLock {
  PlatformBase::FileLock lock;
};

OSStatus TBAcquireFileLock(CFURLRef lockFile, UInt32 waitMilliseconds, TBFileLockRef* outLock) {
  if (!outLock) return paramErr;
  *outLock = nullptr;
  if (!lockFile) return paramErr;
  UInt8 path[PATH_MAX];
  if (!CFURLGetFileSystemRepresentation(lockFile, true, path, sizeof path) || path[0] != '/') return paramErr;
  return PlatformBase::Guarded<OSStatus>(memFullErr, [&]() -> OSStatus {
    std::unique_ptr<OpaqueTBFileLock> held(new OpaqueTBFileLock);
    int status = held->lock.Acquire(reinterpret_cast<const char*>(path), std::chrono::milliseconds(waitMilliseconds));
    // On failure the platform's status goes back unchanged, held frees the object and *outLock
    // stays null.
    if (status != 0) return status;
    *outLock = held.release();
    return noErr;
  });
}

void TBReleaseFileLock(TBFileLockRef lock) { delete lock; }
