// Strings: UTF-16 indexing, encodings, C string buffers, constant strings, comparison, search,
// splitting and mutation.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using cftest::str;
using cftest::units;
using cftest::utf8;

namespace {

// The byte count is passed on its own, so embedded zero bytes reach the decoder. The CFRef takes
// over the reference from the Create call and tests false when decoding failed, which is how
// callers check for bad input. Set external when the bytes may begin with a byte order mark.
CFRef<CFStringRef> fromBytes(const std::string& bytes, CFStringEncoding encoding, bool external = false) {
  return CFRef<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                                    static_cast<CFIndex>(bytes.size()), encoding, external));
}

// Encodes the whole string in two passes, one to measure and one to fill. With loss byte 0 the
// result may be only the part before the first character that has no form in the encoding, so
// callers who care must look at converted, which counts UTF-16 units and not bytes.
std::string toBytes(CFStringRef s, CFStringEncoding encoding, UInt8 lossByte = 0, CFIndex* converted = nullptr) {
  CFIndex length = CFStringGetLength(s), used = 0;
  // With a null buffer nothing is written, but used still receives the number of bytes needed. The
  // second call has to repeat the same range, encoding and loss byte, or the size measured here
  // would not fit it.
  CFIndex done = CFStringGetBytes(s, CFRangeMake(0, length), encoding, lossByte, false, nullptr, 0, &used);
  std::string out(static_cast<size_t>(used), '\0');
  CFStringGetBytes(s, CFRangeMake(0, length), encoding, lossByte, false, reinterpret_cast<UInt8*>(out.data()), used, nullptr);
  if (converted) *converted = done;
  return out;
}

}  // namespace

TEST(CFStringUnits, CharacterOutsideBMPCountsTwoAndIndexesItsHalves) {
  // The literal is split before b because a hex escape takes in every hex digit that follows, and
  // b is one.
  auto s = str("a\xF0\x9F\x98\x80" "b");  // a U+1F600 b
  ASSERT_TRUE(s);
  EXPECT_EQ(CFStringGetLength(s.get()), 4);
  EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 0), u'a');
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits are 0x3D and its lower ten 0x200, which
  // gives the pair 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 1), 0xD83D);
  EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 2), 0xDE00);
  EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 3), u'b');
  EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 4), 0);  // out of range gives 0, no crash

  char buffer[16];
  // The UTF-8 form takes 1 + 4 + 1 = 6 bytes and a NUL, so 16 bytes are ample and only the
  // conversion is being tested.
  ASSERT_TRUE(CFStringGetCString(s.get(), buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "a\xF0\x9F\x98\x80" "b");

  // A substring that splits the pair holds a lone surrogate: it has no UTF-8 form.
  CFRef<CFStringRef> half(CFStringCreateWithSubstring(nullptr, s.get(), CFRangeMake(0, 2)));
  ASSERT_TRUE(half);
  EXPECT_EQ(units(half.get()), std::u16string(u"a\xD83D"));
  // The buffer still holds the text of the earlier call, so the empty string checked next shows
  // that a failed conversion clears it and leaves no stale or partial text.
  EXPECT_FALSE(CFStringGetCString(half.get(), buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "");
  // The range ends at 3 + 2 = 5, one past the length of 4. It is refused with a null result and
  // not cut down to the one character that exists.
  EXPECT_FALSE(CFStringCreateWithSubstring(nullptr, s.get(), CFRangeMake(3, 2)));
}

// One row of the round trip: bytes in the given encoding and the text they must decode to. The
// bytes are a std::string so that UTF-16 and UTF-32 rows can hold zeros; a plain pointer would
// lose the length.
struct EncodingCase {
  const char* name;
  CFStringEncoding encoding;
  std::string bytes;
  const char* text;  // UTF-8
};

// Names the case in failure messages (the default would dump the record's raw bytes).
void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class CFStringEncodingRoundTrip : public testing::TestWithParam<EncodingCase> {};

// Checks the decoded text against an independent UTF-8 spelling before encoding back. A decoder
// and an encoder that were wrong in the same way would pass a bare round trip, but not this.
TEST_P(CFStringEncodingRoundTrip, DecodesAndEncodesBackToTheSameBytes) {
  const EncodingCase& c = GetParam();
  ASSERT_TRUE(CFStringIsEncodingAvailable(c.encoding));
  auto s = fromBytes(c.bytes, c.encoding);
  ASSERT_TRUE(s) << c.name;
  EXPECT_EQ(utf8(s.get()), c.text);
  CFIndex converted = 0;
  EXPECT_EQ(toBytes(s.get(), c.encoding, 0, &converted), c.bytes);
  // Loss byte 0 makes encoding stop at a character it can't convert, so a count equal to the full
  // length shows that none was left out.
  EXPECT_EQ(converted, CFStringGetLength(s.get()));

  // The C string path agrees when the bytes hold no NUL.
  if (c.bytes.find('\0') == std::string::npos) {
    // This call finds the end of the text by its NUL, so the UTF-16 and UTF-32 rows, which contain
    // zero bytes, can't take this path.
    CFRef<CFStringRef> fromC(CFStringCreateWithCString(nullptr, c.bytes.c_str(), c.encoding));
    EXPECT_TRUE(CFEqual(fromC.get(), s.get()));
    char buffer[64];
    ASSERT_TRUE(CFStringGetCString(s.get(), buffer, sizeof buffer, c.encoding));
    EXPECT_EQ(std::string(buffer), c.bytes);
  }
}

// Rows with zero bytes give std::string an explicit length, since the literal alone would end at
// the first zero. In the NonLossyASCII row \351 is octal for 3*64 + 5*8 + 1 = 233 = 0xE9, the é,
// and a doubled backslash stands for one. The name of a row becomes part of the test's name, so it
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Encodings, CFStringEncodingRoundTrip,
    testing::Values(EncodingCase{"MacRoman", kCFStringEncodingMacRoman, "caf\x8E \xDB", "caf\xC3\xA9 \xE2\x82\xAC"},
                    EncodingCase{"Latin1", kCFStringEncodingISOLatin1, "caf\xE9", "caf\xC3\xA9"},
                    EncodingCase{"Latin2", kCFStringEncodingISOLatin2, "\xB1\xE6", "\xC4\x85\xC4\x87"},
                    EncodingCase{"Latin5", kCFStringEncodingISOLatin5, "\xFD\xF0", "\xC4\xB1\xC4\x9F"},
                    EncodingCase{"ShiftJIS", kCFStringEncodingShiftJIS, "\x93\xFA\x96\x7B" "A\xB1",
                                 "\xE6\x97\xA5\xE6\x9C\xAC" "A\xEF\xBD\xB1"},
                    EncodingCase{"UTF8", kCFStringEncodingUTF8, "\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
                    EncodingCase{"ASCII", kCFStringEncodingASCII, "plain", "plain"},
                    EncodingCase{"WindowsLatin1", kCFStringEncodingWindowsLatin1, "\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},
                    EncodingCase{"UTF16BE", kCFStringEncodingUTF16BE, std::string("\x00\xE9\xD8\x3D\xDE\x00", 6),
                                 "\xC3\xA9\xF0\x9F\x98\x80"},
                    EncodingCase{"UTF16LE", kCFStringEncodingUTF16LE, std::string("\xE9\x00", 2), "\xC3\xA9"},
                    EncodingCase{"UTF32BE", kCFStringEncodingUTF32BE, std::string("\x00\x01\xF6\x00", 4), "\xF0\x9F\x98\x80"},
                    EncodingCase{"NonLossyASCII", kCFStringEncodingNonLossyASCII, "caf\\351 \\u20ac \\\\",
                                 "caf\xC3\xA9 \xE2\x82\xAC \\"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// The two inputs hold the same é in opposite byte orders, each behind its own mark. Decoding must
// use the mark to choose the order and then drop it, because a mark kept in the text would show up
// in the UTF-8 comparison.
TEST(CFStringEncoding, UnmarkedUTF16ReadsAByteOrderMarkAndWritesOneInExternalForm) {
  auto big = fromBytes(std::string("\xFE\xFF\x00\xE9", 4), kCFStringEncodingUTF16, true);
  auto little = fromBytes(std::string("\xFF\xFE\xE9\x00", 4), kCFStringEncodingUTF16, true);
  ASSERT_TRUE(big);
  ASSERT_TRUE(little);
  EXPECT_EQ(utf8(big.get()), "\xC3\xA9");
  EXPECT_TRUE(CFEqual(big.get(), little.get()));

  CFRef<CFDataRef> external(CFStringCreateExternalRepresentation(nullptr, big.get(), kCFStringEncodingUTF16, 0));
  ASSERT_TRUE(external);
  // Two bytes of mark and two for the single unit of é. The byte order isn't checked here, only
  // that reading the data back gives the same string.
  ASSERT_EQ(CFDataGetLength(external.get()), 4);
  CFRef<CFStringRef> back(CFStringCreateFromExternalRepresentation(nullptr, external.get(), kCFStringEncodingUTF16));
  EXPECT_TRUE(CFEqual(back.get(), big.get()));
}

// Malformed input must give null, not a string with replacement characters. Some rows sit just
// beyond a limit: F4 90 80 80 works out to 0x110000, one past the last code point, ED A0 80 to the
// surrogate 0xD800, and C0 AF is a two-byte spelling of the slash, 0x2F, which fits in one byte.
TEST(CFStringEncoding, InvalidBytesGiveNoString) {
  const struct {
    const char* what;
    CFStringEncoding encoding;
    std::string bytes;
  } cases[] = {
      {"UTF-8 truncated sequence", kCFStringEncodingUTF8, "ab\xC3"},
      {"UTF-8 overlong slash", kCFStringEncodingUTF8, "\xC0\xAF"},
      {"UTF-8 encoded surrogate", kCFStringEncodingUTF8, "\xED\xA0\x80"},
      {"UTF-8 above U+10FFFF", kCFStringEncodingUTF8, "\xF4\x90\x80\x80"},
      {"UTF-8 stray continuation", kCFStringEncodingUTF8, "a\x80z"},
      {"UTF-8 byte FF", kCFStringEncodingUTF8, "\xFF"},
      {"Shift JIS lead byte without trail", kCFStringEncodingShiftJIS, "ok\x82"},
      {"Shift JIS lead byte with a bad trail", kCFStringEncodingShiftJIS, "\x82\x20"},
      {"ASCII high byte", kCFStringEncodingASCII, "caf\xE9"},
      {"UTF-16 odd length", kCFStringEncodingUTF16BE, std::string("\x00", 1)},
      {"UTF-32 above U+10FFFF", kCFStringEncodingUTF32BE, std::string("\x00\x11\x00\x00", 4)},
      {"non-lossy ASCII bad escape", kCFStringEncodingNonLossyASCII, "\\q"},
      {"non-lossy ASCII short \\u", kCFStringEncodingNonLossyASCII, "\\u12"},
      {"unsupported encoding", 0x7777, "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(fromBytes(c.bytes, c.encoding)) << c.what;
    if (c.bytes.find('\0') == std::string::npos) {
      // In the rows that end in the middle of a sequence the next byte here is the terminator,
      // which must not be taken for the missing trail byte. The CFRef releases the string should
      // one be made after all, so a failing case doesn't leak.
      EXPECT_FALSE(CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, c.bytes.c_str(), c.encoding))) << c.what;
    }
  }
  EXPECT_FALSE(CFStringIsEncodingAvailable(0x7777));
}

TEST(CFStringGetCString, FailsWithAnEmptyBufferWhenTheTextDoesNotFitOrConvert) {
  auto s = str("h\xC3\xA9llo");  // 6 bytes in UTF-8
  char buffer[8];
  // Filling the buffer first means that an empty string found later can only have been written by
  // the call.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(CFStringGetCString(s.get(), buffer, 6, kCFStringEncodingUTF8));  // no room for the NUL
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(CFStringGetCString(s.get(), buffer, 7, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "h\xC3\xA9llo");
  // The same capacity of 6 that was too small for UTF-8 is enough here, because é is one byte in
  // Latin-1: 5 bytes and the NUL. Room is judged by the encoded size, not by the character count.
  EXPECT_TRUE(CFStringGetCString(s.get(), buffer, 6, kCFStringEncodingISOLatin1));  // 5 bytes there
  EXPECT_STREQ(buffer, "h\xE9llo");

  auto japanese = str("\xE6\x97\xA5");
  EXPECT_FALSE(CFStringGetCString(japanese.get(), buffer, sizeof buffer, kCFStringEncodingISOLatin1));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(CFStringGetCString(nullptr, buffer, sizeof buffer, kCFStringEncodingUTF8));
  // With capacity 0 not even the NUL fits, so the call can only report failure, and the buffer's
  // content is not checked.
  EXPECT_FALSE(CFStringGetCString(s.get(), buffer, 0, kCFStringEncodingUTF8));

  Str255 pascal;
  ASSERT_TRUE(CFStringGetPascalString(s.get(), pascal, sizeof pascal, kCFStringEncodingMacRoman));
  // A Pascal string starts with a length byte and needs no terminator. The é is a single byte in
  // MacRoman, so the five characters give a length of 5.
  EXPECT_EQ(pascal[0], 5);
  CFRef<CFStringRef> back(CFStringCreateWithPascalString(nullptr, pascal, kCFStringEncodingMacRoman));
  EXPECT_TRUE(CFEqual(back.get(), s.get()));
}

TEST(CFStringGetBytes, StopsAtTheFirstUnconvertibleCharacterOrSubstitutesTheLossByte) {
  auto s = str("a\xC3\xA9\xE6\x97\xA5z");  // a é 日 z
  CFIndex converted = 0;
  // 日 at index 2 has no Latin-1 form. With loss byte 0 the conversion ends there, giving two
  // characters and two bytes, and the z behind it is not reached.
  EXPECT_EQ(toBytes(s.get(), kCFStringEncodingISOLatin1, 0, &converted), "a\xE9");
  EXPECT_EQ(converted, 2);
  // With a loss byte the character is replaced and conversion goes on, so all four characters
  // count as converted, the replaced one included.
  EXPECT_EQ(toBytes(s.get(), kCFStringEncodingISOLatin1, '?', &converted), "a\xE9?z");
  EXPECT_EQ(converted, 4);

  // A buffer too small for the next character stops before it.
  UInt8 buffer[3];
  CFIndex used = 0;
  // In UTF-8 the a takes 1 byte and é takes 2, which fills the 3 bytes exactly. 日 would need 3
  // more, so the result is 2 characters and 3 bytes. The return value counts characters, used
  // counts bytes.
  EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, 4), kCFStringEncodingUTF8, 0, false, buffer, sizeof buffer, &used), 2);
  EXPECT_EQ(used, 3);
  // The external form with loss byte 0 is all or nothing: é has no ASCII form, so the result is
  // null and not the bytes of the leading a.
  EXPECT_FALSE(CFRef<CFDataRef>(CFStringCreateExternalRepresentation(nullptr, s.get(), kCFStringEncodingASCII, 0)));
}

TEST(CFStringGetBytes, PlainASCIIGivesTheSameBytesInEveryEncodingAndStopsWhereTheBufferEnds) {
  // Fourteen characters, so 14 bytes in the one-byte encodings and 28 in UTF-16LE. The tilde and
  // backslash are included because some encodings give those two codes other characters.
  auto s = str("Duplex~\\Tumble");
  struct Case {
    CFStringEncoding encoding;
    std::string bytes;
  } cases[] = {
      {kCFStringEncodingUTF8, "Duplex~\\Tumble"},        {kCFStringEncodingASCII, "Duplex~\\Tumble"},
      {kCFStringEncodingMacRoman, "Duplex~\\Tumble"},    {kCFStringEncodingISOLatin1, "Duplex~\\Tumble"},
      {kCFStringEncodingISOLatin2, "Duplex~\\Tumble"},   {kCFStringEncodingWindowsLatin1, "Duplex~\\Tumble"},
      {kCFStringEncodingUTF16LE, std::string("D\0u\0p\0l\0e\0x\0~\0\\\0T\0u\0m\0b\0l\0e\0", 28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(toBytes(s.get(), c.encoding), c.bytes);
    // Five bytes of room take five characters of a one-byte encoding, and say so.
    UInt8 buffer[5];
    CFIndex used = 0;
    CFIndex done = CFStringGetBytes(s.get(), CFRangeMake(0, 14), c.encoding, 0, false, buffer, sizeof buffer, &used);
    const CFIndex width = c.encoding == kCFStringEncodingUTF16LE ? 2 : 1;
    // Integer division gives the whole characters that fit. For UTF-16LE that is 5 / 2 = 2
    // characters in 4 bytes, and the fifth byte stays unused, since half a unit must not be
    // written.
    EXPECT_EQ(done, 5 / width);
    EXPECT_EQ(used, done * width);
    // Only the first used bytes are compared, because the rest of the buffer was never
    // initialised.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(used)), c.bytes.substr(0, static_cast<size_t>(used)));
  }
}

TEST(CFStringConstant, EqualLiteralsAreOneImmortalObjectEqualToMadeStrings) {
  CFStringRef a = CFSTR("Accounting");
  // Compares pointers, not text: both uses of the literal must give the same object.
  EXPECT_EQ(a, CFSTR("Accounting"));
  CFIndex count = CFGetRetainCount(a);
  // The test owns no reference to the literal, so these unbalanced releases are allowed only
  // because a constant string ignores them. On an ordinary string they would free it while it is
  // still in use.
  for (int i = 0; i < 5; ++i) CFRelease(a);
  CFRetain(a);
  // If the calls were counted, five releases and one retain would leave the count 4 lower.
  EXPECT_EQ(CFGetRetainCount(a), count);
  EXPECT_EQ(utf8(a), "Accounting");
  EXPECT_STREQ(CFStringGetCStringPtr(a, kCFStringEncodingUTF8), "Accounting");

  auto made = str("Accounting");
  EXPECT_TRUE(CFEqual(a, made.get()));
  // Objects that compare equal must also hash equal, or a dictionary keyed with the literal would
  // miss a lookup made with a string built at run time.
  EXPECT_EQ(CFHash(a), CFHash(made.get()));
  EXPECT_EQ(CFStringGetCStringPtr(made.get(), kCFStringEncodingUTF8), nullptr);  // callers fall back
  EXPECT_EQ(CFStringGetLength(CFSTR("")), 0);
}

TEST(CFStringEquality, SameTextFromDifferentEncodingsIsEqualWithEqualHashes) {
  // Six spellings of the same four characters, é being the single code point U+00E9 in each. The
  // UTF-16BE literal is broken up so that c, a and f are not read as further digits of the hex
  // escapes before them.
  CFRef<CFStringRef> made[] = {
      fromBytes("caf\x8E", kCFStringEncodingMacRoman),
      fromBytes("caf\xE9", kCFStringEncodingISOLatin1),
      fromBytes("caf\xE9", kCFStringEncodingWindowsLatin1),
      fromBytes("caf\xC3\xA9", kCFStringEncodingUTF8),
      fromBytes(std::string("\x00" "c\x00" "a\x00" "f\x00\xE9", 8), kCFStringEncodingUTF16BE),
      fromBytes("caf\\351", kCFStringEncodingNonLossyASCII),
  };
  // Mutable and immutable strings must agree in both equality and hash, so that either can be used
  // to look up the other.
  CFRef<CFMutableStringRef> mutableOne(CFStringCreateMutableCopy(nullptr, 0, made[0].get()));
  for (const auto& s : made) {
    ASSERT_TRUE(s);
    EXPECT_TRUE(CFEqual(s.get(), made[0].get())) << utf8(s.get());
    EXPECT_EQ(CFHash(s.get()), CFHash(made[0].get()));
    EXPECT_TRUE(CFEqual(s.get(), mutableOne.get()));
    EXPECT_EQ(CFHash(s.get()), CFHash(mutableOne.get()));
  }
  EXPECT_FALSE(CFEqual(made[0].get(), str("cafe").get()));
}

TEST(CFStringCompare, OrdersByTheOptions) {
  // Without flags the first differing unit decides: in file10 and file9 that is 1 against 9, so
  // file10 comes first, while the numeric flag compares 10 with 9 and turns the order round.
  // Numeric comparison also ignores leading zeros, so v007 equals v7. Case folding maps ß to ss,
  // so strings of different length can be equal. Precomposed é (0xE9) sorts after e (0x65)
  // followed by a combining accent until the nonliteral flag treats the two spellings as the same.
  const struct {
    const char* a;
    const char* b;
    CFStringCompareFlags flags;
    CFComparisonResult expected;
  } cases[] = {
      {"a", "b", 0, kCFCompareLessThan},
      {"abc", "ab", 0, kCFCompareGreaterThan},
      {"abc", "ABC", 0, kCFCompareGreaterThan},
      {"abc", "ABC", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {"Stra\xC3\x9F" "e", "STRASSE", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {"file10", "file9", 0, kCFCompareLessThan},
      {"file10", "file9", kCFCompareNumerically, kCFCompareGreaterThan},
      {"Tray 2", "Tray 10", kCFCompareNumerically, kCFCompareLessThan},
      {"v007", "v7", kCFCompareNumerically, kCFCompareEqualTo},
      {"\xC3\xA9", "e\xCC\x81", 0, kCFCompareGreaterThan},
      {"\xC3\xA9", "e\xCC\x81", kCFCompareNonliteral, kCFCompareEqualTo},
      {"a", "B", kCFCompareLocalized, kCFCompareLessThan},
      {"", "", 0, kCFCompareEqualTo},
  };
  // The strings made inside the call live until the end of the full expression, so the pointers
  // from get stay valid during the comparison.
  for (const auto& c : cases)
    EXPECT_EQ(CFStringCompare(str(c.a).get(), str(c.b).get(), c.flags), c.expected) << c.a << " vs " << c.b;

  // The range selects units 2 to 4 of the first string, which are ABC. The x on either side must
  // play no part.
  EXPECT_EQ(CFStringCompareWithOptions(str("xxABCxx").get(), str("abc").get(), CFRangeMake(2, 3), kCFCompareCaseInsensitive),
            kCFCompareEqualTo);
}

TEST(CFStringFind, FindsByTheOptions) {
  auto haystack = str("Hello hello");
  // The haystack has 11 units, with the two words at 0 and 6. Locations are counted from the start
  // even when searching backwards. Anchored allows a match only at the start of the range, or at
  // its end when combined with backwards: 6 + 5 = 11. An empty needle is reported as not found.
  const struct {
    const char* needle;
    CFStringCompareFlags flags;
    CFIndex location;
  } cases[] = {
      {"hello", 0, 6},
      {"hello", kCFCompareCaseInsensitive, 0},
      {"HELLO", kCFCompareCaseInsensitive | kCFCompareBackwards, 6},
      {"ello", kCFCompareAnchored, kCFNotFound},
      {"Hell", kCFCompareAnchored, 0},
      {"hello", kCFCompareBackwards | kCFCompareAnchored, 6},
      {"absent", 0, kCFNotFound},
      {"", 0, kCFNotFound},
      {"Hello hello and more", 0, kCFNotFound},
  };
  for (const auto& c : cases) {
    CFRange found = CFStringFind(haystack.get(), str(c.needle).get(), c.flags);
    EXPECT_EQ(found.location, c.location) << c.needle;
    if (c.location != kCFNotFound) {
      // strlen counts bytes while the range counts UTF-16 units; the two agree because the needles
      // are ASCII.
      EXPECT_EQ(found.length, static_cast<CFIndex>(std::strlen(c.needle)));
    }
  }
  CFRange result;
  // The range covers units 1 to 9, but the lower-case hello runs from 6 to 10, so its last letter
  // lies outside and the match must not count.
  EXPECT_FALSE(CFStringFindWithOptions(haystack.get(), str("hello").get(), CFRangeMake(1, 9), 0, &result));
  // Here the match itself lies inside the range, but 5 + 99 runs past the 11 units. The search is
  // refused as a whole and the range is not clamped.
  EXPECT_FALSE(CFStringFindWithOptions(haystack.get(), str("hello").get(), CFRangeMake(5, 99), 0, &result));
  EXPECT_TRUE(CFStringHasPrefix(haystack.get(), CFSTR("Hello ")));
  EXPECT_FALSE(CFStringHasPrefix(haystack.get(), CFSTR("hello")));
  EXPECT_TRUE(CFStringHasSuffix(haystack.get(), CFSTR("llo")));
  // An empty suffix doesn't match, in line with the empty needle above.
  EXPECT_FALSE(CFStringHasSuffix(haystack.get(), CFSTR("")));
}

TEST(CFStringSplit, SeparatesAndJoinsBack) {
  // Splitting gives one piece more than there are separators, so neighbouring, leading and
  // trailing separators yield empty pieces: \",x,\" has two separators and three pieces. An empty
  // text gives one empty piece, not an empty array. Keeping the empty pieces is what lets the join
  // restore the text exactly.
  const struct {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"abc", ",", {"abc"}},
      {"", ",", {""}},
      {",x,", ",", {"", "x", ""}},
      {"a::b", "::", {"a", "b"}},
  };
  for (const auto& c : cases) {
    CFRef<CFArrayRef> pieces(CFStringCreateArrayBySeparatingStrings(nullptr, str(c.text).get(), str(c.separator).get()));
    ASSERT_TRUE(pieces) << c.text;
    std::vector<std::string> got;
    // The array keeps ownership of its elements, so they are not released here; their text is
    // copied into std::string for the comparison.
    for (CFIndex i = 0; i < CFArrayGetCount(pieces.get()); ++i)
      got.push_back(utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(pieces.get(), i))));
    EXPECT_EQ(got, c.pieces) << c.text;
    CFRef<CFStringRef> joined(CFStringCreateByCombiningStrings(nullptr, pieces.get(), str(c.separator).get()));
    EXPECT_EQ(utf8(joined.get()), c.text);
  }
}

TEST(CFStringValues, ReadsLeadingNumbers) {
  // Leading spaces and one sign are accepted, and reading stops at the first character that can't
  // continue the number. The integer reader stops at e, so \" -1e3\" is -1 as an integer and -1000
  // as a double. Integers out of range are clamped to the nearest limit and don't wrap. Text
  // without a leading number gives 0, so a caller can't tell it from a real zero.
  const struct {
    const char* text;
    SInt32 integer;
    double real;
  } cases[] = {
      {"42", 42, 42.0},          {" 42abc", 42, 42.0},        {"-17", -17, -17.0},
      {"+8", 8, 8.0},            {"x1", 0, 0.0},              {"", 0, 0.0},
      {"3.25", 3, 3.25},         {" -1e3", -1, -1000.0},      {"99999999999", INT32_MAX, 99999999999.0},
      {"-99999999999", INT32_MIN, -99999999999.0},            {"--5", 0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFStringGetIntValue(str(c.text).get()), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(str(c.text).get()), c.real) << c.text;
  }
}

TEST(CFMutableString, EditsInPlace) {
  // A maximum length of 0 means no limit, so the edits below can grow the string.
  CFRef<CFMutableStringRef> s(CFStringCreateMutable(nullptr, 0));
  CFStringAppend(s.get(), CFSTR("world"));
  CFStringInsert(s.get(), 0, CFSTR("hello "));
  CFStringAppendCString(s.get(), "!\xE9", kCFStringEncodingISOLatin1);
  EXPECT_EQ(utf8(s.get()), "hello world!\xC3\xA9");
  CFStringAppendCString(s.get(), "\xC3", kCFStringEncodingUTF8);  // invalid: nothing appended
  // hello world takes units 0 to 10, so the two removed are the ! and the é at 11 and 12. Had the
  // broken C string above added anything, it would still be at the end in the next check.
  CFStringDelete(s.get(), CFRangeMake(11, 2));
  CFStringReplace(s.get(), CFRangeMake(0, 5), CFSTR("HELLO"));
  EXPECT_EQ(utf8(s.get()), "HELLO world");
  // Source and target are the same object here, so growing the buffer must not lose the text still
  // to be read; the 11 units become 22.
  CFStringAppend(s.get(), s.get());  // appending itself
  EXPECT_EQ(utf8(s.get()), "HELLO worldHELLO world");
  // The return value is the number of replacements. Both HELLOs match hello because of the case
  // flag, and the string shrinks from 22 to 18 units.
  EXPECT_EQ(CFStringFindAndReplace(s.get(), CFSTR("hello"), CFSTR("bye"), CFRangeMake(0, CFStringGetLength(s.get())),
                                   kCFCompareCaseInsensitive),
            2);
  EXPECT_EQ(utf8(s.get()), "bye worldbye world");
  CFStringInsert(s.get(), 99, CFSTR("x"));  // out of range: refused
  // The start is valid, but 10 + 99 runs past the 18 units. The whole delete is refused and
  // nothing is removed up to the end.
  CFStringDelete(s.get(), CFRangeMake(10, 99));
  EXPECT_EQ(utf8(s.get()), "bye worldbye world");

  CFStringReplaceAll(s.get(), CFSTR(" \t stra\xC3\x9F" "e\n "));
  CFStringTrimWhitespace(s.get());
  // Upper-casing turns ß into SS, so the text grows from 6 units to 7 and can't be mapped unit by
  // unit in place. Lower-casing then gives ss and does not bring the ß back.
  CFStringUppercase(s.get(), nullptr);
  EXPECT_EQ(utf8(s.get()), "STRASSE");
  CFStringLowercase(s.get(), nullptr);
  EXPECT_EQ(utf8(s.get()), "strasse");

  // Immutable strings, constant ones included, refuse every edit.
  auto fixed = str("fixed");
  // The cast only gets past the compiler, since the object behind the pointer is still immutable.
  // The edit functions have to recognise that at run time and leave the text as it was.
  CFStringAppend(const_cast<CFMutableStringRef>(fixed.get()), CFSTR("!"));
  CFStringAppend(const_cast<CFMutableStringRef>(CFSTR("const")), CFSTR("!"));
  EXPECT_EQ(utf8(fixed.get()), "fixed");
  EXPECT_EQ(utf8(CFSTR("const")), "const");

  // A copy of a mutable string has to be a snapshot, so the later append must not show in it.
  CFRef<CFStringRef> copy(CFStringCreateCopy(nullptr, s.get()));
  CFStringAppend(s.get(), CFSTR("x"));
  EXPECT_EQ(utf8(copy.get()), "strasse");
}

// The first edit of a mutable string that was made with text (not empty) starts from that text,
// whichever edit it is, and leaves the string it was copied from alone. The copy of an immutable
// string reads that string's very units until then; the edit gives the copy its own and leaves
// the input's where and what they were, also when the edit reads the input or the copy itself.
TEST(CFMutableString, FirstEditOfAStringMadeWithTextStartsFromIt) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; whatever they need
    // comes in as the two arguments or has static storage.
    void (*edit)(CFMutableStringRef s, CFStringRef input);
    const char* expected;
  };
  // Static so that the lambda can use it without a capture, which would stop it from converting to
  // a function pointer.
  static const UniChar kTail[] = {u'#', u'9'};
  // Ranges count from the two leading spaces: Entry starts at 2, 17 is at 8 and 9, and the text
  // has 27 units. Deleting (0, 8) therefore leaves the text from 17 on, and the last row's (20,
  // 99) runs past the end and is refused.
  static const Case kCases[] = {
      {"append", [](CFMutableStringRef s, CFStringRef) { CFStringAppend(s, CFSTR("!")); }, "  Entry 17 of the history  !"},
      {"append the input", [](CFMutableStringRef s, CFStringRef in) { CFStringAppend(s, in); },
       "  Entry 17 of the history    Entry 17 of the history  "},
      {"append itself", [](CFMutableStringRef s, CFStringRef) { CFStringAppend(s, s); },
       "  Entry 17 of the history    Entry 17 of the history  "},
      {"append characters", [](CFMutableStringRef s, CFStringRef) { CFStringAppendCharacters(s, kTail, 2); },
       "  Entry 17 of the history  #9"},
      {"append C string", [](CFMutableStringRef s, CFStringRef) { CFStringAppendCString(s, "ok", kCFStringEncodingASCII); },
       "  Entry 17 of the history  ok"},
      {"insert", [](CFMutableStringRef s, CFStringRef) { CFStringInsert(s, 2, CFSTR(">")); }, "  >Entry 17 of the history  "},
      {"delete", [](CFMutableStringRef s, CFStringRef) { CFStringDelete(s, CFRangeMake(0, 8)); }, "17 of the history  "},
      {"replace", [](CFMutableStringRef s, CFStringRef) { CFStringReplace(s, CFRangeMake(8, 2), CFSTR("#")); },
       "  Entry # of the history  "},
      {"replace all", [](CFMutableStringRef s, CFStringRef) { CFStringReplaceAll(s, CFSTR("x")); }, "x"},
      {"replace all with itself", [](CFMutableStringRef s, CFStringRef) { CFStringReplaceAll(s, s); },
       "  Entry 17 of the history  "},
      {"find and replace",
       [](CFMutableStringRef s, CFStringRef) {
         CFStringFindAndReplace(s, CFSTR("the"), CFSTR("a"), CFRangeMake(0, CFStringGetLength(s)), 0);
       },
       "  Entry 17 of a history  "},
      {"trim", [](CFMutableStringRef s, CFStringRef) { CFStringTrimWhitespace(s); }, "Entry 17 of the history"},
      {"uppercase", [](CFMutableStringRef s, CFStringRef) { CFStringUppercase(s, nullptr); }, "  ENTRY 17 OF THE HISTORY  "},
      {"lowercase", [](CFMutableStringRef s, CFStringRef) { CFStringLowercase(s, nullptr); }, "  entry 17 of the history  "},
      {"append format", [](CFMutableStringRef s, CFStringRef) { CFStringAppendFormat(s, nullptr, CFSTR("%d"), 5); },
       "  Entry 17 of the history  5"},
      {"refused edit", [](CFMutableStringRef s, CFStringRef) { CFStringDelete(s, CFRangeMake(20, 99)); },
       "  Entry 17 of the history  "},
  };
  auto source = str("  Entry 17 of the history  ");
  // Kept so that the checks after an edit can show that the source still has the same storage, not
  // just equal text.
  const UniChar* sourceUnits = CFStringGetCharactersPtr(source.get());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CFRef<CFMutableStringRef> s(CFStringCreateMutableCopy(nullptr, 0, source.get()));
    // Confirms that the copy still shares the source's units. Without that the edit would not be
    // the first step away from shared storage, and the rest of the case would prove nothing about
    // it.
    ASSERT_EQ(CFStringGetCharactersPtr(s.get()), sourceUnits);
    c.edit(s.get(), source.get());
    EXPECT_EQ(utf8(s.get()), c.expected);
    EXPECT_EQ(utf8(source.get()), "  Entry 17 of the history  ");
    EXPECT_EQ(CFStringGetCharactersPtr(source.get()), sourceUnits);
    // Edited text compares and hashes like the same text made at once, and the units that
    // CFStringGetCharactersPtr lends are the edited ones.
    auto same = str(c.expected);
    EXPECT_TRUE(CFEqual(s.get(), same.get()));
    EXPECT_EQ(CFHash(s.get()), CFHash(same.get()));
    const UniChar* lent = CFStringGetCharactersPtr(s.get());
    ASSERT_NE(lent, nullptr);
    // The length comes from the string and not from a terminator, so units left over behind the
    // edited text would not be noticed here, but wrong or missing ones would.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(lent), static_cast<size_t>(CFStringGetLength(s.get()))),
              units(same.get()));
  }
}

// UTF-8 text is widened in blocks of sixteen and eight bytes and the rest one by one: every
// length around those blocks reads right, and a non-ASCII or ill-formed byte is seen wherever
// it falls.
TEST(CFStringFromUTF8, EveryLengthAndPlaceOfANonASCIIByteReadsRight) {
  // The lengths sit just below, on and just above multiples of 8 and 16, and 40 = 16 + 16 + 8
  // needs both block sizes. Length 0 runs only the plain check, as the inner loop has no position
  // to try.
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40}) {
    std::string ascii;
    // Running through the alphabet makes neighbouring blocks differ, so a block copied twice or to
    // the wrong place changes the text.
    for (size_t k = 0; k < length; ++k) ascii += static_cast<char>('a' + k % 26);
    SCOPED_TRACE("length " + std::to_string(length));
    CFRef<CFStringRef> plain(CFStringCreateWithFileSystemRepresentation(nullptr, ascii.c_str()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(utf8(plain.get()), ascii);
    EXPECT_EQ(CFStringGetLength(plain.get()), static_cast<CFIndex>(length));
    for (size_t at = 0; at < length; ++at) {
      SCOPED_TRACE("at " + std::to_string(at));
      // Replaces one letter with the two bytes of é. The input grows by a byte while the UTF-16
      // length stays the same. At position 7 the pair takes bytes 7 and 8, so it straddles the
      // edge of an eight-byte block.
      std::string accented = ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at + 1);
      CFRef<CFStringRef> wide(CFStringCreateWithFileSystemRepresentation(nullptr, accented.c_str()));
      ASSERT_TRUE(wide);
      EXPECT_EQ(utf8(wide.get()), accented);
      EXPECT_EQ(CFStringGetLength(wide.get()), static_cast<CFIndex>(length));
      // A lead byte on its own is followed by an ASCII letter, or by the terminator when it is
      // last. Neither can complete the sequence, so the call must give null at every position.
      std::string broken = ascii.substr(0, at) + "\xC3" + ascii.substr(at + 1);
      EXPECT_FALSE(CFRef<CFStringRef>(CFStringCreateWithFileSystemRepresentation(nullptr, broken.c_str())));
    }
  }
}

// --- Mutable copies that share an immutable string's units until their first change ----------

namespace {

// Every wipe of a string's stored units while it is installed: where, and whether they were all
// zero when the block was about to go back to the heap.
struct WipeRecord {
  // An address to compare with, not to read through: the block may have been freed by the time the
  // record is looked at.
  const UniChar* units;
  size_t count;
  bool zero;
};
// Global because the hook is set from a lambda without captures, which has nowhere else to put its
// findings.
std::vector<WipeRecord> gWipes;

// Records wipes for as long as it lives. The hook and the list are shared by the whole process, so
// two watches must not overlap: the second would clear the first one's records, and whichever
// ended first would remove the hook for both.
class WipeWatch {
 public:
  WipeWatch() {
    gWipes.clear();
    CFStringSetWipeHookForTesting([](const UniChar* units, size_t count) {
      // The units are inspected inside the hook, while the block still belongs to the string.
      // Looking later would mean reading freed memory.
      bool zero = std::all_of(units, units + count, [](UniChar u) { return u == 0; });
      gWipes.push_back({units, count, zero});
    });
  }
  ~WipeWatch() { CFStringSetWipeHookForTesting(nullptr); }
  WipeWatch(const WipeWatch&) = delete;
  WipeWatch& operator=(const WipeWatch&) = delete;

  // How often the units at p were wiped, and whether every wipe left count units zero.
  static size_t wipesOf(const void* p, bool* allZero = nullptr, size_t count = 0) {
    // With no matching record allZero stays true, so it says something only together with a return
    // value above zero. The count argument matters only when allZero is passed.
    size_t n = 0;
    if (allZero) *allZero = true;
    for (const WipeRecord& w : gWipes) {
      if (w.units != p) continue;
      ++n;
      // The size is checked along with the zeros, since a wipe that covered only part of the block
      // would otherwise pass.
      if (allZero && (!w.zero || w.count != count)) *allZero = false;
    }
    return n;
  }
};

}  // namespace

// A mutable copy of an immutable string reads the very units of that string until it changes;
// a copy of a mutable string, which may change behind it, has units of its own.
TEST(CFMutableStringShared, ACopyOfAnImmutableStringLendsItsUnitsAndAMutableOneIsCopied) {
  auto input = str("Account 4711, cost centre 12");
  CFRef<CFMutableStringRef> copy(CFStringCreateMutableCopy(nullptr, 0, input.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(CFStringGetCharactersPtr(copy.get()), CFStringGetCharactersPtr(input.get()));
  EXPECT_EQ(CFStringGetLength(copy.get()), CFStringGetLength(input.get()));
  EXPECT_TRUE(CFEqual(copy.get(), input.get()));
  EXPECT_EQ(CFHash(copy.get()), CFHash(input.get()));
  EXPECT_EQ(CFStringCompare(copy.get(), input.get(), 0), kCFCompareEqualTo);
  // Account and the space after it take units 0 to 7, so the first digit is at 8.
  EXPECT_EQ(CFStringGetCharacterAtIndex(copy.get(), 8), u'4');
  EXPECT_EQ(utf8(copy.get()), "Account 4711, cost centre 12");
  // An immutable copy of the shared one is a string of its own with the same text.
  CFRef<CFStringRef> fixed(CFStringCreateCopy(nullptr, copy.get()));
  EXPECT_TRUE(CFEqual(fixed.get(), input.get()));

  // A copy of the unchanged copy reads the same immutable units; changing the middle one
  // changes neither of the others.
  CFRef<CFMutableStringRef> second(CFStringCreateMutableCopy(nullptr, 0, copy.get()));
  EXPECT_EQ(CFStringGetCharactersPtr(second.get()), CFStringGetCharactersPtr(input.get()));
  // This first change moves copy to storage of its own, while second and input go on reading the
  // shared units.
  CFStringAppend(copy.get(), CFSTR("!"));
  EXPECT_EQ(utf8(second.get()), "Account 4711, cost centre 12");
  EXPECT_EQ(utf8(input.get()), "Account 4711, cost centre 12");

  // A changed mutable string is copied: changing it afterwards leaves the copy alone.
  CFRef<CFMutableStringRef> ofChanged(CFStringCreateMutableCopy(nullptr, 0, copy.get()));
  EXPECT_NE(CFStringGetCharactersPtr(ofChanged.get()), CFStringGetCharactersPtr(copy.get()));
  CFStringAppend(copy.get(), CFSTR("?"));
  EXPECT_EQ(utf8(ofChanged.get()), "Account 4711, cost centre 12!");
  EXPECT_EQ(utf8(copy.get()), "Account 4711, cost centre 12!?");

  // A mutable string made with text (units in its own block) is copied too.
  CFRef<CFMutableStringRef> made(CFStringCreateMutableCopy(nullptr, 0, ofChanged.get()));
  CFRef<CFMutableStringRef> ofMade(CFStringCreateMutableCopy(nullptr, 0, made.get()));
  EXPECT_NE(CFStringGetCharactersPtr(ofMade.get()), CFStringGetCharactersPtr(made.get()));

  // Constant strings are immutable and shared as well.
  CFRef<CFMutableStringRef> ofConstant(CFStringCreateMutableCopy(nullptr, 0, CFSTR("constant text")));
  EXPECT_EQ(CFStringGetCharactersPtr(ofConstant.get()), CFStringGetCharactersPtr(CFSTR("constant text")));
  // Upper-casing must write to new storage. Writing through the shared pointer would change the
  // literal for every user of it.
  CFStringUppercase(ofConstant.get(), nullptr);
  EXPECT_EQ(utf8(ofConstant.get()), "CONSTANT TEXT");
  EXPECT_EQ(utf8(CFSTR("constant text")), "constant text");

  // The empty string is shared like any other.
  auto empty = str("");
  CFRef<CFMutableStringRef> ofEmpty(CFStringCreateMutableCopy(nullptr, 0, empty.get()));
  EXPECT_EQ(CFStringGetLength(ofEmpty.get()), 0);
  CFStringAppend(ofEmpty.get(), CFSTR("x"));
  EXPECT_EQ(utf8(ofEmpty.get()), "x");
  EXPECT_EQ(CFStringGetLength(empty.get()), 0);
}

// The shared units are wiped once, by the destructor of the input, whenever its last owner goes:
// neither releasing the copy nor the copy's first change wipes them while the input lives, and
// releasing the input first leaves the copy reading them intact.
TEST(CFMutableStringShared, TheSharedUnitsAreWipedOnceWhenTheirLastOwnerGoes) {
  // The orders differ in who holds the last reference to the shared units: the input in kCopyFirst
  // and kEditThenInputFirst, the copy in the other two. The wipe must come at that owner's release
  // or edit and not before.
  enum class Order { kCopyFirst, kInputFirst, kEditThenInputFirst, kInputFirstThenEdit };
  const struct {
    const char* name;
    Order order;
  } kCases[] = {
      {"the copy goes first", Order::kCopyFirst},
      {"the input goes first", Order::kInputFirst},
      {"the copy changes, then the input goes first", Order::kEditThenInputFirst},
      // The copy, last owner, appends itself: its edit reads the units it then lets go.
      {"the input goes first, then the copy changes", Order::kInputFirstThenEdit},
  };
  static const char kSecret[] = "UID 4711-secret-code";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Installed before the strings are made, so that no wipe in their lifetime goes unrecorded.
    WipeWatch watch;
    // Raw references are used so that the test decides when each one goes; a CFRef would release
    // at the end of the scope, in a fixed order.
    CFStringRef input = str(kSecret).release();
    // After the units are freed this pointer serves only as a key for looking up records.
    const UniChar* storage = CFStringGetCharactersPtr(input);
    CFMutableStringRef copy = CFStringCreateMutableCopy(nullptr, 0, input);
    ASSERT_EQ(CFStringGetCharactersPtr(copy), storage);
    if (c.order == Order::kCopyFirst) {
      CFRelease(copy);
      EXPECT_EQ(WipeWatch::wipesOf(storage), 0u);
      EXPECT_EQ(utf8(input), kSecret);
      CFRelease(input);
    } else {
      if (c.order == Order::kEditThenInputFirst) {
        CFStringAppend(copy, CFSTR("."));
        // The copy has moved to its own storage, but the input still owns the old units, so
        // letting go of them here must not wipe them.
        EXPECT_EQ(WipeWatch::wipesOf(storage), 0u);
      }
      CFRelease(input);
      if (c.order == Order::kInputFirst || c.order == Order::kInputFirstThenEdit) {
        EXPECT_EQ(WipeWatch::wipesOf(storage), 0u);
        EXPECT_EQ(CFStringGetCharactersPtr(copy), storage);
        EXPECT_EQ(utf8(copy), kSecret);
      }
      if (c.order == Order::kInputFirstThenEdit) {
        CFStringAppend(copy, copy);
        // The input is already gone, so the edit drops the last reference and the wipe happens
        // during the append. The doubled text checked next shows that the units were read before
        // they were cleared.
        EXPECT_EQ(WipeWatch::wipesOf(storage), 1u);
        EXPECT_EQ(utf8(copy), std::string(kSecret) + kSecret);
      } else if (c.order == Order::kEditThenInputFirst) {
        // The edited copy no longer holds the units, so the release of the input alone was enough
        // to wipe them.
        EXPECT_EQ(WipeWatch::wipesOf(storage), 1u);
        EXPECT_EQ(utf8(copy), std::string(kSecret) + ".");
      }
      CFRelease(copy);
    }
    bool zero = false;
    // The count is still one after everything has been released, so no order wipes the block
    // twice. The text has 20 characters and sizeof adds the NUL, which makes 21 units that must
    // all be zero.
    EXPECT_EQ(WipeWatch::wipesOf(storage, &zero, sizeof kSecret), 1u);  // the text and its NUL
    EXPECT_TRUE(zero);
  }
}

// A mutable string's text moves to a bigger block as it grows, and the edits that rebuild the
// text (find and replace, case mapping) swap in a new block: every block left behind is wiped
// before it goes back to the heap, while the string still lives.
TEST(CFMutableStringShared, EveryBlockTheTextLeavesBehindIsWiped) {
  struct Case {
    const char* what;
    void (*edit)(CFMutableStringRef);
  };
  const Case cases[] = {
      {"appending until the buffer grows",
       [](CFMutableStringRef s) {
         // Adds 64 * 16 = 1024 units to the 41 already there, far more than the first block needs
         // to hold, so the text has to move.
         for (int i = 0; i < 64; ++i) CFStringAppend(s, CFSTR("0123456789abcdef"));
       }},
      {"appending a format", [](CFMutableStringRef s) { CFStringAppendFormat(s, nullptr, CFSTR("%0512d"), 7); }},
      {"find and replace", [](CFMutableStringRef s) {
         // The replacement is as long as the original, so a new block here comes from rebuilding
         // the text and not from growth.
         CFStringFindAndReplace(s, CFSTR("4711"), CFSTR("4712"), CFRangeMake(0, CFStringGetLength(s)), 0);
       }},
      {"upper case", [](CFMutableStringRef s) { CFStringUppercase(s, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFRef<CFMutableStringRef> s(CFStringCreateMutable(nullptr, 0));
    // Long enough to live in a heap block of its own from the first change on.
    CFStringAppend(s.get(), CFSTR("account 4711 of cost centre 12, user 3005"));
    // Starts after the first append so that blocks given up while setting up don't count. It is
    // also destroyed before s, being declared later, so the records come from the edit alone and
    // not from the end of the string.
    WipeWatch watch;
    c.edit(s.get());
    // Without this check a run that recorded no wipe would pass, because the loop below would have
    // nothing to look at.
    ASSERT_FALSE(gWipes.empty()) << "no block was given back through the wipe";
    for (const WipeRecord& w : gWipes) EXPECT_TRUE(w.zero) << w.count << " units";
  }
}
