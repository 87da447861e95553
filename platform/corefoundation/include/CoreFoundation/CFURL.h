/* File URLs. Only the file scheme is supported: a URL is an absolute or relative POSIX path with
 * a flag that tells whether it names a directory. */
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFArray.h>

PDE_EXTERN_C_BEGIN

typedef const struct __CFURL* CFURLRef;
typedef CFIndex CFURLPathStyle;
enum { kCFURLPOSIXPathStyle = 0 };

PDE_EXPORT CFTypeID CFURLGetTypeID(void);
PDE_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                                  Boolean isDirectory);
PDE_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen,
                                                            Boolean isDirectory);
/* Accepts "file://" URLs (percent-escapes decoded) and plain paths. */
PDE_EXPORT CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
PDE_EXPORT CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);
PDE_EXPORT CFStringRef CFURLGetString(CFURLRef anURL);
PDE_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
PDE_EXPORT CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
PDE_EXPORT CFStringRef CFURLCopyPathExtension(CFURLRef url);
PDE_EXPORT Boolean CFURLHasDirectoryPath(CFURLRef anURL);
/* Writes the path as a NUL-terminated byte string; false when it does not fit. */
PDE_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufLen);
PDE_EXPORT CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url, CFStringRef pathComponent,
                                                          Boolean isDirectory);
PDE_EXPORT CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
PDE_EXPORT CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url, CFStringRef extension);
PDE_EXPORT CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);

/* Whole-file reading and writing. errorCode receives 0 or a negative errno-style status.
 * Only regular files are read or replaced: a folder gives -EISDIR, a device, FIFO or socket
 * -ENODEV, and nothing is opened in a way that can block. Writing goes to a temporary file in
 * the target's folder that takes the target's place once it is whole, so a failed or killed
 * write leaves the old file whole; a symbolic link is written through to its (existing) target,
 * and a replaced file keeps its mode and owner. properties and desiredProperties are accepted and
 * ignored. */
PDE_EXPORT Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef alloc, CFURLRef url, CFDataRef* resourceData,
                                                            CFDictionaryRef* properties, CFArrayRef desiredProperties,
                                                            SInt32* errorCode);
PDE_EXPORT Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef propertiesToWrite,
                                                         SInt32* errorCode);
PDE_EXPORT Boolean CFURLDestroyResource(CFURLRef url, SInt32* errorCode);

PDE_EXTERN_C_END
