/* Byte buffers. */
#pragma once

#include <CoreFoundation/CFBase.h>

PDE_EXTERN_C_BEGIN

typedef const struct __CFData* CFDataRef;
/* Passes as a CFDataRef without a cast; the reverse would need one. */
typedef struct __CFData* CFMutableDataRef;

PDE_EXPORT CFTypeID CFDataGetTypeID(void);
/* Copies the bytes, so the caller may reuse or free its buffer afterwards. */
PDE_EXPORT CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
/* Keeps the caller's bytes without copying; bytesDeallocator kCFAllocatorNull leaves them with
 * the caller, any other allocator frees them with free() when the data object goes. */
PDE_EXPORT CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                                 CFAllocatorRef bytesDeallocator);
PDE_EXPORT CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef theData);
PDE_EXPORT CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
PDE_EXPORT CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef theData);
PDE_EXPORT CFIndex CFDataGetLength(CFDataRef theData);
/* Points into the data object: borrowed, not to be freed, and gone with the object. */
PDE_EXPORT const UInt8* CFDataGetBytePtr(CFDataRef theData);
/* Fetch the pointer again after a call that changes the length, since the bytes may move. */
PDE_EXPORT UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData);
/* The buffer needs room for range.length bytes. */
PDE_EXPORT void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer);
PDE_EXPORT void CFDataSetLength(CFMutableDataRef theData, CFIndex length);
PDE_EXPORT void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength);
PDE_EXPORT void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length);
/* The two lengths may differ: replacing range {2, 3} with 5 bytes makes the data 2 bytes longer
   and moves the tail up. */
PDE_EXPORT void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength);
/* The bytes after the range move down to close the gap. */
PDE_EXPORT void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range);

PDE_EXTERN_C_END
