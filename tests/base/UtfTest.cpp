// The UTF-8/UTF-16 converter: strict conversion rejects ill-formed input and leaves the output
// alone; replacing conversion turns each bad byte or lone surrogate into U+FFFD.
#include <PlatformBase/Utf.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using PlatformBase::UtfErrors;

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::optional<std::u16string> strict;  // nullopt: strict conversion fails
  std::u16string replaced;
};

const Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", u""},
    {"ascii", "Ab~", u"Ab~", u"Ab~"},
    {"two bytes", "\xC3\xA9", u"\u00E9", u"\u00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC", u"\u20AC"},
    {"four bytes become a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", u"\xD83D\xDE00"},
    {"last scalar value", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", u"\xDBFF\xDFFF"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"overlong two bytes", "\xC0\xAF", std::nullopt, u"\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},
    {"overlong four bytes", "\xF0\x80\x80\xAF", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},
    {"truncated three bytes", "\xE2\x82", std::nullopt, u"\uFFFD\uFFFD"},
    {"truncated four bytes at the end", "a\xF0\x9F\x98", std::nullopt, u"a\uFFFD\uFFFD\uFFFD"},
    {"lone continuation byte", "\x80", std::nullopt, u"\uFFFD"},
    {"byte that never occurs", "a\xFF" "b", std::nullopt, u"a\uFFFDb"},
    {"lead byte followed by ASCII", "\xE2" "A", std::nullopt, u"\uFFFDA"},
    {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
};

TEST(Utf8ToUtf16, StrictAndReplacingConversion) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    std::u16string strict = u"<";
    bool ok = PlatformBase::Utf8ToUtf16(c.utf8, strict);
    EXPECT_EQ(ok, c.strict.has_value());
    // Success appends; failure leaves what was there.
    EXPECT_EQ(strict, u"<" + c.strict.value_or(u""));

    std::u16string replaced = u"<";
    EXPECT_TRUE(PlatformBase::Utf8ToUtf16(c.utf8, replaced, UtfErrors::Replace));
    EXPECT_EQ(replaced, u"<" + c.replaced);
  }
}

struct Utf16Case {
  const char* name;
  std::u16string units;
  std::optional<std::string> strict;  // nullopt: strict conversion fails
  std::string replaced;
};

const Utf16Case kUtf16Cases[] = {
    {"empty", u"", "", ""},
    {"ascii", u"Ab~", "Ab~", "Ab~"},
    {"two bytes", u"\u00E9", "\xC3\xA9", "\xC3\xA9"},
    {"three bytes", u"\u20AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"pair becomes four bytes", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"lone high surrogate", u"\xD800", std::nullopt, "\xEF\xBF\xBD"},
    {"lone low surrogate", u"\xDC00", std::nullopt, "\xEF\xBF\xBD"},
    {"high surrogate at the end", u"a\xD83D", std::nullopt, "a\xEF\xBF\xBD"},
    {"pair in the wrong order", u"\xDE00\xD83D", std::nullopt, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"high surrogate before a pair", u"\xD83D\xD83D\xDE00", std::nullopt, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
};

TEST(Utf16ToUtf8, StrictAndReplacingConversion) {
  for (const Utf16Case& c : kUtf16Cases) {
    SCOPED_TRACE(c.name);
    std::string strict = "<";
    bool ok = PlatformBase::Utf16ToUtf8(c.units, strict);
    EXPECT_EQ(ok, c.strict.has_value());
    EXPECT_EQ(strict, "<" + c.strict.value_or(""));

    std::string replaced = "<";
    EXPECT_TRUE(PlatformBase::Utf16ToUtf8(c.units, replaced, UtfErrors::Replace));
    EXPECT_EQ(replaced, "<" + c.replaced);
  }
}

TEST(DecodeUtf8Sequence, ReadsOneSequenceAtThePosition) {
  const std::string text = "a\xE2\x82\xAC\xF0\x9F\x98\x80\xC3";
  struct {
    size_t pos;
    size_t length;
    char32_t scalar;
  } const cases[] = {
      {0, 1, U'a'},
      {1, 3, U'\u20AC'},
      {2, 0, 0},  // a continuation byte starts nothing
      {4, 4, U'\U0001F600'},
      {8, 0, 0},  // a lead byte with nothing after it
      {9, 0, 0},  // the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    char32_t scalar = 0;
    EXPECT_EQ(PlatformBase::DecodeUtf8Sequence(text, c.pos, scalar), c.length);
    if (c.length) EXPECT_EQ(scalar, c.scalar);
  }
}

}  // namespace
