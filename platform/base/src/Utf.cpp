// UTF-8 and UTF-16 conversion.
#include <PlatformBase/Utf.h>

namespace PlatformBase {

// Lead bytes C0, C1 and F5..FF never start a sequence; the value check catches overlong forms
// that the lead byte alone does not give away (E0 80.., F0 80..), surrogates and values past
// U+10FFFF.
size_t DecodeUtf8Sequence(std::string_view text, size_t pos, char32_t& scalar) {
  // A return of 0 covers both the end of the text and a malformed sequence; scalar is then left
  // unwritten.
  if (pos >= text.size()) return 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    scalar = b0;
    return 1;
  }
  size_t length;
  // The smallest value that needs this length. E0 80 80 decodes to 0, below 0x800, and is refused
  // as overlong.
  char32_t minimum;
  char32_t c;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
    minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // pos is below the size here, so the subtraction cannot wrap, and the loop below stays inside
  // the text.
  if (text.size() - pos < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || IsSurrogate(c)) return 0;
  scalar = c;
  return length;
}

// The value is not checked: callers pass a scalar up to U+10FFFF that is no surrogate, otherwise
// the bytes are not valid UTF-8.
void AppendUtf8(std::string& out, char32_t c) {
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

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The 20 bits left are split in two halves of ten: U+1F600 leaves 0xF600, which gives D83D and
    // DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// i must be inside units. An unpaired surrogate counts as a character of length 1, which
// Utf16ToUtf8 relies on to find it.
size_t Utf16CharacterLength(std::u16string_view units, size_t i) {
  return (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) ? 2 : 1;
}

// Expects the one or two units that Utf16CharacterLength measured, never an empty view; two units
// are taken as a valid pair without a check.
char32_t Utf16CodePoint(std::u16string_view character) {
  if (character.size() == 2)
    return 0x10000 + ((static_cast<char32_t>(character[0]) - 0xD800) << 10) + (character[1] - 0xDC00);
  return character[0];
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out, UtfErrors errors) {
  // Built apart and appended only at the end, so a rejected input leaves out as it was.
  std::u16string result;
  // Enough for the whole result: no sequence gives more units than it has bytes (four bytes give
  // two units).
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // ASCII needs no decoding, and most text is ASCII.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      result += static_cast<char16_t>(utf8[i++]);
      continue;
    }
    char32_t c = 0;
    size_t length = DecodeUtf8Sequence(utf8, i, c);
    if (!length) {
      if (errors == UtfErrors::Reject) return false;
      c = kReplacementCharacter;
      // Only one byte is skipped, so decoding resumes at the next one: a text cut off after E2 82
      // gives two replacement characters.
      length = 1;
    }
    AppendUtf16(result, c);
    i += length;
  }
  out += result;
  return true;
}

bool Utf16ToUtf8(std::u16string_view units, std::string& out, UtfErrors errors) {
  std::string result;
  // Only a starting size, since one unit can become three bytes.
  result.reserve(units.size());
  for (size_t i = 0; i < units.size();) {
    size_t length = Utf16CharacterLength(units, i);
    char32_t c = Utf16CodePoint(units.substr(i, length));
    // A valid pair decodes to 0x10000 or more, so a surrogate value here means an unpaired unit.
    if (length == 1 && IsSurrogate(c)) {
      if (errors == UtfErrors::Reject) return false;
      c = kReplacementCharacter;
    }
    AppendUtf8(result, c);
    i += length;
  }
  out += result;
  return true;
}

}  // namespace PlatformBase
