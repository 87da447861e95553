/* The Core Foundation object model: type IDs, retain/release, equality, hashing, ranges. */
#pragma once

#include <CoreFoundation/MacTypes.h>
#include <stdarg.h>

PDE_EXTERN_C_BEGIN

typedef SInt32 CFIndex;
typedef UInt32 CFTypeID;
typedef UInt32 CFOptionFlags;
typedef UInt32 CFHashCode;
typedef const void* CFTypeRef;

typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef CFTypeRef CFPropertyListRef;
typedef const struct __CFNull* CFNullRef;

typedef enum { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 } CFComparisonResult;
typedef CFComparisonResult (*CFComparatorFunction)(const void* val1, const void* val2, void* context);

enum { kCFNotFound = -1 };

typedef struct {
  CFIndex location;
  CFIndex length;
} CFRange;

static inline CFRange CFRangeMake(CFIndex loc, CFIndex len) {
  CFRange r = {loc, len};
  return r;
}

/* Allocators are accepted everywhere for signature fidelity; all allocation goes through the
 * C heap. kCFAllocatorNull is honoured where the platform gives it a meaning (no-copy creation). */
PDE_EXPORT extern const CFAllocatorRef kCFAllocatorDefault;
PDE_EXPORT extern const CFAllocatorRef kCFAllocatorSystemDefault;
PDE_EXPORT extern const CFAllocatorRef kCFAllocatorMalloc;
PDE_EXPORT extern const CFAllocatorRef kCFAllocatorNull;

PDE_EXPORT void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint);
PDE_EXPORT void CFAllocatorDeallocate(CFAllocatorRef allocator, void* ptr);

PDE_EXPORT extern const CFNullRef kCFNull;
PDE_EXPORT CFTypeID CFNullGetTypeID(void);

/* Reference counting. CFRetain/CFRelease of NULL is a programming error on the platform; here it
 * is reported on standard error and ignored. Constant strings (CFSTR) are never freed. */
PDE_EXPORT CFTypeRef CFRetain(CFTypeRef cf);
PDE_EXPORT void CFRelease(CFTypeRef cf);
PDE_EXPORT CFIndex CFGetRetainCount(CFTypeRef cf);
PDE_EXPORT CFTypeID CFGetTypeID(CFTypeRef cf);
PDE_EXPORT Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
PDE_EXPORT CFHashCode CFHash(CFTypeRef cf);
/* A new string describing the object (the caller releases it). */
PDE_EXPORT CFStringRef CFCopyDescription(CFTypeRef cf);
PDE_EXPORT CFStringRef CFCopyTypeIDDescription(CFTypeID typeID);
/* Writes the object's description and a line end to standard error. */
PDE_EXPORT void CFShow(CFTypeRef obj);

PDE_EXTERN_C_END
