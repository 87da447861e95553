// Text conversions of the toolbox: strings to UTF-16 and back, UTF-8 for painting, nibs and
// the presenters.
#include "UnicodeText.h"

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
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    UInt32 c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Decodes the scalar value at *pos and moves past it. Overlong forms, surrogates and values
// beyond U+10FFFF are invalid.
bool TBNextScalar(const char* bytes, size_t length, size_t* pos, UnicodeScalarValue* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = *pos;
  if (i >= length) return false;
  UInt32 c = s[i];
  int extra = 0;
  UInt32 minimum = 0;
  if (c < 0x80) {
    extra = 0;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, c &= 0x1F, minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, c &= 0x0F, minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, c &= 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (length - i <= static_cast<size_t>(extra)) return false;
  for (int k = 1; k <= extra; ++k) {
    UInt32 b = s[i + static_cast<size_t>(k)];
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  *pos = i + 1 + static_cast<size_t>(extra);
  *out = c;
  return true;
}

// Appends the scalar value as one or two UTF-16 units.
void TBAppendScalar(std::u16string* text, UnicodeScalarValue scalar) {
  if (scalar >= 0x10000) {
    scalar -= 0x10000;
    *text += static_cast<char16_t>(0xD800 + (scalar >> 10));
    *text += static_cast<char16_t>(0xDC00 + (scalar & 0x3FF));
  } else {
    *text += static_cast<char16_t>(scalar);
  }
}

// UTF-8 to UTF-16; false (and *out untouched) for invalid UTF-8.
bool TBUtf16FromUtf8(const char* bytes, size_t length, std::u16string* out) {
  std::u16string result;
  size_t pos = 0;
  while (pos < length) {
    UnicodeScalarValue c = 0;
    if (!TBNextScalar(bytes, length, &pos, &c)) return false;
    TBAppendScalar(&result, c);
  }
  *out = std::move(result);
  return true;
}
