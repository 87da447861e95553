/* Strings: immutable and mutable sequences of UTF-16 code units. */
#pragma once

#include <CoreFoundation/CFBase.h>

PDE_EXTERN_C_BEGIN

typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFData* CFDataRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFLocale* CFLocaleRef;

typedef UInt32 CFStringEncoding;
enum {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingISOLatin2 = 0x0202,
  kCFStringEncodingISOLatin5 = 0x0209,
  kCFStringEncodingShiftJIS = 0x0A01,
  kCFStringEncodingNextStepLatin = 0x0B01,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingNonLossyASCII = 0x0BFF,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
  kCFStringEncodingUTF32 = 0x0c000100,
  kCFStringEncodingUTF32BE = 0x18000100,
  kCFStringEncodingUTF32LE = 0x1c000100,
  kCFStringEncodingInvalidId = 0xffffffffU
};

typedef CFOptionFlags CFStringCompareFlags;
enum {
  kCFCompareCaseInsensitive = 1,
  kCFCompareBackwards = 4,
  kCFCompareAnchored = 8,
  kCFCompareNonliteral = 16,
  kCFCompareLocalized = 32,
  kCFCompareNumerically = 64
};

PDE_EXPORT CFTypeID CFStringGetTypeID(void);

/* A constant string made from a C string literal (UTF-8). Constant strings live for the whole
 * process: retain and release do nothing on them. Equal literals give the same object. */
PDE_EXPORT CFStringRef __CFStringMakeConstantString(const char* cStr);
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

/* The system encoding is UTF-8. */
PDE_EXPORT CFStringEncoding CFStringGetSystemEncoding(void);
PDE_EXPORT Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);

/* Creation. Each returns NULL when the bytes are not valid in the given encoding. */
PDE_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
PDE_EXPORT CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                               CFStringEncoding encoding, Boolean isExternalRepresentation);
PDE_EXPORT CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
PDE_EXPORT CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStringPtr pStr, CFStringEncoding encoding);
PDE_EXPORT CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
PDE_EXPORT CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
PDE_EXPORT CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef alloc, const char* buffer);
/* A new data object holding the string's bytes in the encoding; lossByte 0 fails on an
 * unconvertible character (NULL), otherwise that byte stands in for it. */
PDE_EXPORT CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString,
                                                          CFStringEncoding encoding, UInt8 lossByte);
PDE_EXPORT CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data, CFStringEncoding encoding);

/* Formatting with the platform's printf syntax: %@ takes an object and inserts its description
 * (a string inserts itself, NULL gives "(null)"), %d %i %u %x %X %o %c %C %s %S %f %e %g %a %p %%
 * with flags, width, precision (also from arguments with * and *N$), positional arguments (%1$@)
 * and the length modifiers h hh l ll q z t j L. %s takes UTF-8, %S a NUL-terminated UniChar
 * string. As everywhere in these interfaces a long has 32 bits: %ld prints an SInt32, %lld and
 * %qd take 64 bits. %n consumes its argument and writes nothing. A malformed conversion is
 * copied into the text as it stands. formatOptions is not used. */
PDE_EXPORT CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...);
PDE_EXPORT CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                            CFStringRef format, va_list arguments);
/* Ours, not the platform's: formatting for a format that the caller did not write (a localized
 * text), with the number of arguments the caller passed. A conversion that would need an
 * argument beyond argumentCount (its value, or a * width or precision) is copied into the text
 * as written, and no argument past argumentCount is read. NULL for a negative count. */
PDE_EXPORT CFStringRef CFStringCreateWithFormatAndCountedArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                                   CFStringRef format, CFIndex argumentCount,
                                                                   va_list arguments);

/* Access. Lengths and indexes count UTF-16 code units, so a character outside the Basic
 * Multilingual Plane counts two. */
PDE_EXPORT CFIndex CFStringGetLength(CFStringRef theString);
PDE_EXPORT UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);
PDE_EXPORT void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer);
/* Copies the string into buffer as a NUL-terminated C string in the encoding. False (and an
 * empty buffer when bufferSize > 0) when the text does not fit or does not convert. */
PDE_EXPORT Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
PDE_EXPORT Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding);
/* An inner pointer when the string keeps its text in that encoding, else NULL (callers fall back
 * to CFStringGetCString). */
PDE_EXPORT const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
PDE_EXPORT const UniChar* CFStringGetCharactersPtr(CFStringRef theString);
/* Converts the range into bytes; returns the number of UTF-16 units converted. */
PDE_EXPORT CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                                    Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen);
PDE_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
PDE_EXPORT Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer, CFIndex maxBufLen);
PDE_EXPORT CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string);
PDE_EXPORT SInt32 CFStringGetIntValue(CFStringRef str);
PDE_EXPORT double CFStringGetDoubleValue(CFStringRef str);

/* Comparison and search. */
PDE_EXPORT CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2, CFStringCompareFlags compareOptions);
PDE_EXPORT CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                                         CFStringCompareFlags compareOptions);
PDE_EXPORT CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions);
PDE_EXPORT Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                           CFStringCompareFlags searchOptions, CFRange* result);
PDE_EXPORT Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix);
PDE_EXPORT Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix);
PDE_EXPORT CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString, CFStringRef separatorString);
PDE_EXPORT CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef theArray, CFStringRef separatorString);

/* Mutable strings. maxLength 0 means no limit. */
PDE_EXPORT CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
PDE_EXPORT CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString);
PDE_EXPORT void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
PDE_EXPORT void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars);
PDE_EXPORT void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding);
PDE_EXPORT void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...);
PDE_EXPORT void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format,
                                                 va_list arguments);
PDE_EXPORT void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr);
PDE_EXPORT void CFStringDelete(CFMutableStringRef theString, CFRange range);
PDE_EXPORT void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement);
PDE_EXPORT void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement);
PDE_EXPORT CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                                          CFRange rangeToSearch, CFStringCompareFlags compareOptions);
PDE_EXPORT void CFStringTrimWhitespace(CFMutableStringRef theString);
PDE_EXPORT void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale);
PDE_EXPORT void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale);

/* For tests only: hook, when not NULL, is called by the destruction of every string right after
   the units stored in its block (and their NUL unit) were wiped, with those units, before the
   block goes back to the heap; NULL removes it. Lets the tests see that a string's text is wiped
   once its last owner lets it go. */
PDE_EXPORT void CFStringSetWipeHookForTesting(void (*hook)(const UniChar* units, size_t count));

PDE_EXTERN_C_END
