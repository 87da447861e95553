// UTF-8 and UTF-16 conversion for the platform libraries.
//
// Strict by default: ill-formed input (a bad or truncated UTF-8 sequence, an overlong form, an
// encoded surrogate, a value beyond U+10FFFF, a lone UTF-16 surrogate) fails the conversion and
// leaves the output as it was. With UtfErrors::Replace each ill-formed UTF-8 byte and each lone
// surrogate becomes U+FFFD instead, and the conversion always succeeds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace PlatformBase {

enum class UtfErrors { Reject, Replace };

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Decodes the well-formed UTF-8 sequence at text[pos] into scalar; returns its length in bytes,
// or 0 when the bytes there are ill-formed or pos is at the end.
size_t DecodeUtf8Sequence(std::string_view text, size_t pos, char32_t& scalar);

// Appends a scalar value as UTF-8 (one to four bytes) or as UTF-16 (one unit or a pair).
void AppendUtf8(std::string& out, char32_t scalar);
void AppendUtf16(std::u16string& out, char32_t scalar);

// Length in units of the character at units[i]: 2 for a surrogate pair, else 1.
size_t Utf16CharacterLength(std::u16string_view units, size_t i);
// The code point of a one- or two-unit character; a lone surrogate stands for itself.
char32_t Utf16CodePoint(std::u16string_view character);

// Appends the UTF-16 form of utf8 to out; false (out untouched) for ill-formed input.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out, UtfErrors errors = UtfErrors::Reject);
// Appends the UTF-8 form of units to out; false (out untouched) for a lone surrogate.
bool Utf16ToUtf8(std::u16string_view units, std::string& out, UtfErrors errors = UtfErrors::Reject);

}  // namespace PlatformBase
