// Text conversions of the toolbox: strings to UTF-16 and back, UTF-8 for painting, nibs and
// the presenters.
#include "UnicodeText.h"

#include <PlatformBase/Utf.h>

#include <string_view>

// The UTF-16 text of a string; empty for NULL.
std::u16string TBStringFromCF(CFStringRef string) {
  std::u16string out;
  if (!string) return out;
  CFIndex length = CFStringGetLength(string);
  if (length <= 0) return out;
  out.resize(static_cast<size_t>(length));
  CFStringGetCharacters(string, CFRangeMake(0, length), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

// A new string holding the UTF-16 text.
CFStringRef TBCreateCFString(const std::u16string& text) {
  return CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UniChar*>(text.data()),
                                      static_cast<CFIndex>(text.size()));
}

// UTF-8 of UTF-16 text; lone surrogates become U+FFFD.
std::string TBUtf8(const std::u16string& text) {
  std::string out;
  PlatformBase::Utf16ToUtf8(text, out, PlatformBase::UtfErrors::Replace);
  return out;
}

// Decodes the scalar value at *pos and moves past it. Overlong forms, surrogates and values
// beyond U+10FFFF are invalid.
bool TBNextScalar(const char* bytes, size_t length, size_t* pos, UnicodeScalarValue* out) {
  char32_t scalar = 0;
  size_t used = PlatformBase::DecodeUtf8Sequence(std::string_view(bytes, length), *pos, scalar);
  if (!used) return false;
  *pos += used;
  *out = scalar;
  return true;
}

// Appends the scalar value as one or two UTF-16 units.
void TBAppendScalar(std::u16string* text, UnicodeScalarValue scalar) { PlatformBase::AppendUtf16(*text, scalar); }

// UTF-8 to UTF-16; false (and *out untouched) for invalid UTF-8.
bool TBUtf16FromUtf8(const char* bytes, size_t length, std::u16string* out) {
  std::u16string result;
  if (!PlatformBase::Utf8ToUtf16(std::string_view(bytes, length), result)) return false;
  *out = std::move(result);
  return true;
}
