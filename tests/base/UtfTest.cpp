// The UTF-8/UTF-16 converter: strict conversion rejects ill-formed input and leaves the output
// alone; replacing conversion turns each bad byte or lone surrogate into U+FFFD.
#include <PlatformBase/Utf.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using PlatformBase::UtfErrors;

// One input, what strict conversion gives (nullopt: it fails) and what replacing conversion gives.
template <typename From, typename To>
struct ConversionCase {
  const char* name;
  From input;
  // An empty string here is not nullopt: empty input must succeed and append nothing.
  std::optional<To> strict;
  To replaced;
};

// Runs each case both ways into an output that already holds text: success appends, failure
// leaves what was there.
template <typename From, typename To, size_t N, typename Convert>
void checkConversions(const ConversionCase<From, To> (&cases)[N], Convert convert) {
  // A prefix already in the output tells appending from overwriting, and shows whether a failed
  // conversion left partial text behind.
  const To prefix(1, '<');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    To strict = prefix;
    EXPECT_EQ(convert(c.input, strict, UtfErrors::Reject), c.strict.has_value());
    // After a failure value_or gives an empty string, so the prefix alone is expected.
    EXPECT_EQ(strict, prefix + c.strict.value_or(To()));

    To replaced = prefix;
    EXPECT_TRUE(convert(c.input, replaced, UtfErrors::Replace));
    EXPECT_EQ(replaced, prefix + c.replaced);
  }
}

// U+1F600 shows how a pair is made: less 0x10000 it is 0xF600, whose upper bits 0x3D give 0xD83D
// and whose lower ten bits 0x200 give 0xDE00. Ill-formed sequences yield one U+FFFD for each bad
// byte, not one for the whole sequence, and an ASCII byte after a broken lead byte is kept.
// Literals such as "\xFF" "b" are split because the hex escape would otherwise take in the "b".
const ConversionCase<std::string, std::u16string> kUtf8Cases[] = {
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

// The element types and the count are deduced from the table, so a new row needs no change here.
TEST(Utf8ToUtf16, StrictAndReplacingConversion) {
  checkConversions(kUtf8Cases, [](const std::string& in, std::u16string& out, UtfErrors errors) {
    return PlatformBase::Utf8ToUtf16(in, out, errors);
  });
}

// Each lone surrogate becomes the three bytes EF BF BD, which encode U+FFFD. In D83D D83D DE00
// only the first unit is replaced; the second still forms a pair with DE00.
const ConversionCase<std::u16string, std::string> kUtf16Cases[] = {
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
  checkConversions(kUtf16Cases, [](const std::u16string& in, std::string& out, UtfErrors errors) {
    return PlatformBase::Utf16ToUtf8(in, out, errors);
  });
}

TEST(DecodeUtf8Sequence, ReadsOneSequenceAtThePosition) {
  // The sequences start at 0, 1, 4 and 8, and the text is 9 bytes long, so position 9 is just past
  // the last byte.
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
    // A length of 0 means that no sequence was read; the scalar is then left unchecked.
    if (c.length) {
      EXPECT_EQ(scalar, c.scalar);
    }
  }
}

}  // namespace
