/* Basic scalar types of the platform's C interfaces.
 *
 * The interfaces were laid out where `long` had 32 bits: every number (status, count, offset,
 * ticket value) keeps that 32-bit signed width here, while references are pointer-sized. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PDE_EXTERN_C_BEGIN extern "C" {
#define PDE_EXTERN_C_END }
#else
#define PDE_EXTERN_C_BEGIN
#define PDE_EXTERN_C_END
#endif

#define PDE_EXPORT __attribute__((visibility("default")))

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;

typedef unsigned char Boolean;
typedef int32_t OSStatus;
typedef int16_t OSErr;
typedef uint32_t FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;
typedef uint16_t UniChar;
typedef uint32_t UnicodeScalarValue;
typedef UInt32 ItemCount;
typedef SInt32 Size;
typedef char* Ptr;
typedef Ptr* Handle;
typedef unsigned char Str255[256];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef true
#ifndef __cplusplus
#define true 1
#define false 0
#endif
#endif

enum {
  noErr = 0,
  paramErr = -50,
  memFullErr = -108,
  fnfErr = -43,
  ioErr = -36,
  eofErr = -39,
  dupFNErr = -48,
  permErr = -54,
  unimpErr = -4,
  coreFoundationUnknownErr = -4960
};

/* Builds a four-character code from its characters in big-endian reading order. */
#define PDE_FOUR_CHAR(a, b, c, d) \
  ((FourCharCode)(((UInt32)(UInt8)(a) << 24) | ((UInt32)(UInt8)(b) << 16) | ((UInt32)(UInt8)(c) << 8) | (UInt32)(UInt8)(d)))

typedef struct Point {
  SInt16 v;
  SInt16 h;
} Point;

/* Rectangles of the toolbox: 16-bit top, left, bottom, right. */
typedef struct Rect {
  SInt16 top;
  SInt16 left;
  SInt16 bottom;
  SInt16 right;
} Rect;
