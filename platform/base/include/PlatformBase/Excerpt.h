// Outside text as a message shows it: a file or folder name, a value read from a file, a word of
// a script. Whatever the text holds, the excerpt is one short line of printable characters, so
// that a name made of terminal escapes or a value of a megabyte cannot take over the terminal or
// flood a log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace PlatformBase {

// How many characters of a bad line, word or name a message quotes.
inline constexpr size_t kExcerptChars = 40;
// How much of a path, URI or name from outside a message repeats: enough for real ones.
inline constexpr size_t kShownPathChars = 200;

// At most maxChars characters of text: cut on a UTF-8 character boundary (with "..." when cut),
// control characters (C0, DEL, C1 and the line and paragraph separators), bytes that are not
// UTF-8 and backslashes written as escapes (\t, \n, \r, \0, \\, \xHH).
std::string Excerpt(std::string_view text, size_t maxChars = kExcerptChars);

// The character that starts at pos (before the end of text): its length in bytes, and whether
// a line may show it as it is. Control characters (C0, DEL, C1, the line and paragraph
// separators) are not printable; a byte that is not part of a UTF-8 character is a character of
// its own, not printable and not valid.
struct TextCharacter {
  size_t length = 1;
  bool printable = true;
  bool valid = true;  // false for a byte that is not UTF-8
};
TextCharacter CharacterAt(std::string_view text, size_t pos);

}  // namespace PlatformBase
