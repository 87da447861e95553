/* Memory Manager handles: relocatable blocks reached through a master pointer.
 *
 * A Handle points at a master pointer that points at the block's bytes (NULL for an empty block).
 * Only SetHandleSize moves the bytes (the handle stays valid); locking only records the state. */
#pragma once

#include <CoreFoundation/MacTypes.h>

PDE_EXTERN_C_BEGIN

/* A new block of byteCount bytes (0 allowed); NULL when out of memory or byteCount < 0. */
PDE_EXPORT Handle NewHandle(Size byteCount);
/* As NewHandle, with the bytes set to zero. */
PDE_EXPORT Handle NewHandleClear(Size byteCount);
/* Frees the block and its master pointer; NULL is ignored. */
PDE_EXPORT void DisposeHandle(Handle h);
/* The block's size in bytes; 0 for NULL. */
PDE_EXPORT Size GetHandleSize(Handle h);
/* Resizes the block, keeping its first bytes; MemError() tells whether it worked. */
PDE_EXPORT void SetHandleSize(Handle h, Size newSize);
PDE_EXPORT void HLock(Handle h);
PDE_EXPORT void HUnlock(Handle h);
/* The status of the last handle call on this thread: noErr, memFullErr or nilHandleErr. */
PDE_EXPORT OSErr MemError(void);

enum { nilHandleErr = -109 };

PDE_EXTERN_C_END
