/* Numbers and booleans. */
#pragma once

#include <CoreFoundation/CFBase.h>

PDE_EXTERN_C_BEGIN

typedef const struct __CFBoolean* CFBooleanRef;
PDE_EXPORT extern const CFBooleanRef kCFBooleanTrue;
PDE_EXPORT extern const CFBooleanRef kCFBooleanFalse;
PDE_EXPORT CFTypeID CFBooleanGetTypeID(void);
PDE_EXPORT Boolean CFBooleanGetValue(CFBooleanRef boolean);

typedef const struct __CFNumber* CFNumberRef;
typedef CFIndex CFNumberType;
enum {
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberCharType = 7,
  kCFNumberShortType = 8,
  kCFNumberIntType = 9,
  kCFNumberLongType = 10, /* 32-bit signed: a long of the system's interfaces */
  kCFNumberLongLongType = 11,
  kCFNumberFloatType = 12,
  kCFNumberDoubleType = 13,
  kCFNumberCFIndexType = 14,
  kCFNumberMaxType = 14
};

PDE_EXPORT CFTypeID CFNumberGetTypeID(void);
/* NULL for an unknown type or a null value pointer. */
PDE_EXPORT CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr);
PDE_EXPORT CFNumberType CFNumberGetType(CFNumberRef number);
PDE_EXPORT CFIndex CFNumberGetByteSize(CFNumberRef number);
PDE_EXPORT Boolean CFNumberIsFloatType(CFNumberRef number);
/* Converts into the requested type; false when the conversion lost range or precision. */
PDE_EXPORT Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
PDE_EXPORT CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void* context);

PDE_EXTERN_C_END
