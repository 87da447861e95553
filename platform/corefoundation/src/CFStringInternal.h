// The string object and the C++ helpers that other units of the library use to make and read
// strings without going through the C interface (not exported).
#pragma once

#include "CFBaseInternal.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include <PlatformBase/Utf.h>

struct __CFString : CFObject {
  CFTypeID typeID() const override { return kCFRuntimeIDString; }
  bool equals(const CFObject* other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  std::u16string chars;     // the text as UTF-16 code units
  std::string constantUTF8; // constant strings only: the literal, handed out by CFStringGetCStringPtr
  bool isMutable = false;
};

// The object behind a string reference; nullptr when ref is NULL or not a string.
inline const __CFString* CFStringFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDString) ? static_cast<const __CFString*>(CFObjectFrom(ref)) : nullptr;
}

// New immutable string holding the UTF-16 code units; NULL when memory runs out.
CFStringRef CFStringCreateFromUTF16(std::u16string_view units);
// New immutable string from UTF-8; NULL when the bytes are not valid UTF-8 or memory runs out.
CFStringRef CFStringCreateFromUTF8(std::string_view utf8);
// New mutable string holding the code units; NULL when memory runs out.
CFMutableStringRef CFStringCreateMutableFromUTF16(std::u16string_view units);
// New mutable string from UTF-8; NULL when the bytes are not valid UTF-8 or memory runs out.
CFMutableStringRef CFStringCreateMutableFromUTF8(std::string_view utf8);

// The string's text as UTF-8; a lone surrogate becomes U+FFFD. Empty for NULL.
std::string CFStringToUTF8(CFStringRef str);
// The string's code units, or an empty view for NULL / not a string.
std::u16string_view CFStringUnits(CFStringRef str);

// UTF-8 itself converts through PlatformBase::Utf8ToUtf16 and Utf16ToUtf8 (PlatformBase/Utf.h).

// Decodes bytes in a platform encoding into UTF-16, strictly: false (out unchanged) when a
// byte sequence is invalid or the encoding is not supported. external: the bytes are an
// external representation (a byte order mark is honoured and removed).
bool CFStringDecodeBytes(const UInt8* bytes, size_t length, CFStringEncoding encoding, bool external, std::u16string& out);

// Encodes code units into bytes of a platform encoding. Stops at the first character that the
// encoding cannot represent when lossByte is 0 (or substitutes lossByte otherwise).
// Returns the number of code units consumed; *complete tells whether all of them were.
// external: UTF-16 and UTF-32 output starts with a byte order mark. Conversion also stops
// before a character whose bytes would take the output past maxBytes.
size_t CFStringEncodeUnits(std::u16string_view units, CFStringEncoding encoding, UInt8 lossByte, bool external,
                           std::string& out, bool* complete, size_t maxBytes = SIZE_MAX);

// True when this library can convert the encoding.
bool CFStringEncodingSupported(CFStringEncoding encoding);

// Finds needle inside units[from, to) with the options kCFCompareCaseInsensitive,
// kCFCompareBackwards and kCFCompareAnchored; found receives the index of the match.
// An empty needle is never found.
bool CFStringFindUnits(std::u16string_view units, std::u16string_view needle, size_t from, size_t to,
                       CFStringCompareFlags options, size_t& found);

// Appends the text of a printf-style format with %@ (see CFStringCreateWithFormat) to out.
// The arguments are read from a copy of the list. False only when memory runs out.
bool CFStringAppendFormatted(std::u16string& out, std::u16string_view format, va_list arguments);
// The same with a known number of arguments: a conversion that needs an argument beyond
// argumentCount (its value, or a * width or precision) is copied into the text as written,
// and no argument past argumentCount is read.
bool CFStringAppendFormatted(std::u16string& out, std::u16string_view format, int argumentCount, va_list arguments);
