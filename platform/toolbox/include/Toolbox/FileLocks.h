/* Locks on lock files, for data that several processes change: an addition of this platform,
 * which the shared stores of the support library use.
 *
 * A lock file sits beside the data (e.g. "store.plist.lock"). Every writer of the data takes
 * its exclusive lock for the whole read, change and write; readers need none, since the data
 * is replaced whole. A holder that dies releases the lock. The lock file is never followed
 * through a symbolic link and must be a regular file. A new lock file is made readable and
 * writable by its owner, and by the group or others only where its folder lets them write
 * (whatever the umask): only those who may change the data can hold the lock. An existing lock
 * file of the process's user is given that mode. */
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFURL.h>

PDE_EXTERN_C_BEGIN

typedef struct OpaqueTBFileLock* TBFileLockRef;

/* Takes the exclusive lock of the lock file that the file URL lockFile names, making the file
 * when it is missing, and waits at most waitMilliseconds while another holder keeps it (tries
 * with a short back-off; the calling thread sleeps in between). On success *outLock receives
 * the held lock, which TBReleaseFileLock lets go; on failure it receives NULL.
 * noErr; paramErr for a NULL argument or a URL that is no file path; else a negative errno,
 * the codes that the Core Foundation URL writes report: -ELOOP for a symbolic link at the lock
 * file's place, -EISDIR for a folder, -ENODEV for a device, FIFO or socket, -EACCES for a lock
 * file the process may not open, -ENOENT for a missing folder, -ETIMEDOUT when another holder
 * kept the lock for the whole wait. */
PDE_EXPORT OSStatus TBAcquireFileLock(CFURLRef lockFile, UInt32 waitMilliseconds, TBFileLockRef* outLock);

/* Lets go of the lock and frees it; NULL does nothing. */
PDE_EXPORT void TBReleaseFileLock(TBFileLockRef lock);

PDE_EXTERN_C_END
