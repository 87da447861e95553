// Text conversions between the toolbox's UTF-16 strings, CF strings and UTF-8.
#pragma once

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/MacTypes.h>

#include <cstddef>
#include <string>

std::u16string TBStringFromCF(CFStringRef string);
CFStringRef TBCreateCFString(const std::u16string& text);  // new reference, or NULL
std::string TBUtf8(const std::u16string& text);
// UTF-8 to UTF-16; false for invalid UTF-8.
bool TBUtf16FromUtf8(const char* bytes, size_t length, std::u16string* out);
// The next scalar value of UTF-8 text at *pos; false for invalid UTF-8.
bool TBNextScalar(const char* bytes, size_t length, size_t* pos, UnicodeScalarValue* out);
void TBAppendScalar(std::u16string* text, UnicodeScalarValue scalar);
