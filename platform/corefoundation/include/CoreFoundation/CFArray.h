/* Ordered collections with optional retain/release callbacks. */
#pragma once

#include <CoreFoundation/CFBase.h>

PDE_EXTERN_C_BEGIN

typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
/* Balances one call of the retain callback, when the array lets go of a value. */
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* value1, const void* value2);
/* The array calls these for the values it holds; equal decides what the searches by value count as
   a match. */
typedef struct {
  CFIndex version;
  CFArrayRetainCallBack retain;
  CFArrayReleaseCallBack release;
  CFArrayCopyDescriptionCallBack copyDescription;
  CFArrayEqualCallBack equal;
} CFArrayCallBacks;

/* Retains CF objects, compares them with CFEqual. */
PDE_EXPORT extern const CFArrayCallBacks kCFTypeArrayCallBacks;

/* Called once per value in the range, with context passed through untouched. */
typedef void (*CFArrayApplierFunction)(const void* value, void* context);
typedef const struct __CFArray* CFArrayRef;
/* Converts to CFArrayRef without a cast, since that only adds const, so a mutable array can be
   passed to the reading functions. */
typedef struct __CFArray* CFMutableArrayRef;

PDE_EXPORT CFTypeID CFArrayGetTypeID(void);
/* callBacks NULL: values are stored as plain pointers and compared by identity. */
PDE_EXPORT CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks);
/* The caller owns the result and releases it, as with the other Create functions. */
PDE_EXPORT CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray);
/* The values are not given here but added later; callBacks is fixed for the life of the array. */
PDE_EXPORT CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks);
PDE_EXPORT CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFArrayRef theArray);
PDE_EXPORT CFIndex CFArrayGetCount(CFArrayRef theArray);
/* A range is a start and a length, not an end: {2, 3} covers indexes 2, 3 and 4. To search a whole
   array, pass CFRangeMake(0, CFArrayGetCount(theArray)). */
PDE_EXPORT CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void* value);
PDE_EXPORT Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value);
/* NULL for an index out of range. */
PDE_EXPORT const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);
/* The buffer must have room for range.length pointers. They are borrowed: retain a value that has
   to outlive the array. */
PDE_EXPORT void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values);
PDE_EXPORT void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void* context);
/* The result is an index into the array, not an offset into the range; kCFNotFound (-1) means no
   match, so test for it before using the result as an index. */
PDE_EXPORT CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void* value);
PDE_EXPORT CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void* value);
PDE_EXPORT void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value);
/* Values from idx on move up by one; idx equal to the count appends. */
PDE_EXPORT void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value);
PDE_EXPORT void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value);
/* Later values move down by one, so a loop that removes as it goes should run from the last index
   to the first. */
PDE_EXPORT void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx);
PDE_EXPORT void CFArrayRemoveAllValues(CFMutableArrayRef theArray);
PDE_EXPORT void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange);
PDE_EXPORT void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2);
/* The comparator must order values consistently, returning a CFComparisonResult; context is handed
   to each call. */
PDE_EXPORT void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator, void* context);

PDE_EXTERN_C_END
