// Outside text made fit for a one-line message.
#include <PlatformBase/Excerpt.h>

namespace PlatformBase {

namespace {

// Length of the UTF-8 sequence that starts at pos, 0 when the bytes there are not one (a stray
// continuation byte, an overlong or cut-off sequence, a surrogate, a value past U+10FFFF).
size_t utf8Length(std::string_view text, size_t pos) {
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                                  : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
  if (length <= 1 || pos + length > text.size()) return length == 1 ? 1 : 0;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[pos + i]) & 0xc0) != 0x80) return 0;
  unsigned char second = static_cast<unsigned char>(text[pos + 1]);
  if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
      (lead == 0xf4 && second > 0x8f))
    return 0;
  return length;
}

// True for the characters beyond ASCII that break or hide a line: the C1 controls (a terminal
// takes U+009B as the start of an escape sequence) and the line and paragraph separators.
bool isUnicodeControl(std::string_view sequence) {
  return (sequence.size() == 2 && sequence[0] == '\xc2' && static_cast<unsigned char>(sequence[1]) < 0xa0) ||
         sequence == "\xe2\x80\xa8" || sequence == "\xe2\x80\xa9";
}

void appendHex(std::string& shown, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  shown += "\\x";
  shown += kHex[c >> 4];
  shown += kHex[c & 0xf];
}

}  // namespace

TextCharacter CharacterAt(std::string_view text, size_t pos) {
  TextCharacter character;
  size_t length = utf8Length(text, pos);
  if (length == 0) {
    character.printable = character.valid = false;
    return character;
  }
  character.length = length;
  if (length == 1) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    character.printable = c >= 0x20 && c != 0x7f;
  } else {
    character.printable = !isUnicodeControl(text.substr(pos, length));
  }
  return character;
}

std::string Excerpt(std::string_view text, size_t maxChars) {
  std::string shown;
  size_t chars = 0;
  size_t pos = 0;
  while (pos < text.size() && chars < maxChars) {
    TextCharacter character = CharacterAt(text, pos);
    std::string_view sequence = text.substr(pos, character.length);
    pos += character.length;
    ++chars;
    if (character.printable) {
      // The backslash is doubled so that an escape in the excerpt is always one of its own.
      if (sequence == "\\")
        shown += "\\\\";
      else
        shown.append(sequence);
      continue;
    }
    switch (sequence[0]) {
      case '\t': shown += "\\t"; break;
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      case '\0': shown += "\\0"; break;
      default:
        for (char byte : sequence) appendHex(shown, static_cast<unsigned char>(byte));
    }
  }
  if (pos < text.size()) shown += "...";
  return shown;
}

}  // namespace PlatformBase
