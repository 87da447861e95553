// XMLCreateStringByUnescapingEntities: every outcome for malformed references, the caller's
// entities, and both ways of reading the input (its own storage and the look-ahead buffer).
#include <Support/XMLUnescape.h>

#include "SupportTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using XMLUnescape::Reading;

CFRef<CFStringRef> U(const std::u16string& units) {
  return CFRef<CFStringRef>(CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                                         static_cast<CFIndex>(units.size())));
}

std::u16string Units(CFStringRef s) {
  std::u16string units(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(units.size())), reinterpret_cast<UniChar*>(units.data()));
  return units;
}

// Printable form of UTF-16 units: ASCII as is, anything else as \uXXXX.
std::string Show(const std::u16string& units) {
  std::string shown;
  for (char16_t u : units) {
    if (u >= 0x20 && u < 0x7F) {
      shown += static_cast<char>(u);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(u));
      shown += buffer;
    }
  }
  return shown;
}

// The unescaped units of input with the caller's entities, or "<null>" for a NULL result.
std::u16string Unescape(const std::u16string& input, CFDictionaryRef entities, Reading reading) {
  CFRef<CFStringRef> string = U(input);
  CFRef<CFMutableStringRef> result(
      XMLUnescape::CreateStringByUnescapingEntities(nullptr, string.get(), entities, reading));
  if (!result) return u"<null>";
  return Units(result.get());
}

CFRef<CFDictionaryRef> Entities(std::initializer_list<std::pair<const char*, CFTypeRef>> entries) {
  CFMutableDictionaryRef dictionary =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (const auto& [name, value] : entries) CFDictionarySetValue(dictionary, supporttest::S(name).get(), value);
  return CFRef<CFDictionaryRef>(dictionary);
}

struct Case {
  const char* what;
  std::u16string input;
  std::u16string expected;
};

// Runs each case through the reading under test and compares the units.
template <size_t N>
void ExpectOutcomes(const Case (&cases)[N], CFDictionaryRef entities, Reading reading) {
  for (const Case& c : cases) EXPECT_EQ(Show(Unescape(c.input, entities, reading)), Show(c.expected)) << c.what;
}

class XMLUnescapeReading : public ::testing::TestWithParam<Reading> {};

// Each kind of malformed or borderline reference and what it comes out as.
TEST_P(XMLUnescapeReading, MalformedReferencesEndInTheirOutcome) {
  const Case cases[] = {
      {"unknown name", u"a &foo; b", u"a &foo; b"},
      {"empty name", u"x&;y", u"x&;y"},
      {"space, no semicolon after", u"a & b c", u"a & b c"},
      {"space and letter as name", u"& b;rest", u"& b;rest"},
      {"second ampersand inside the name", u"&&amp;", u"&&amp;"},
      {"decimal 65", u"&#65;", u"A"},
      {"hexadecimal 41", u"&#x41;", u"A"},
      {"upper-case X", u"&#X41;", std::u16string(1, u'\0')},
      {"hash, semicolon", u"&#;", std::u16string(1, u'\0')},
      {"hash, x, semicolon", u"&#x;", std::u16string(1, u'\0')},
      {"letter ends the digits", u"&#12a;", u"\x000C"},
      {"text after the digits is swallowed", u"&#38xyz;def", u"&def"},
      {"decimal 65535 is looked up by name", u"&#65535;", u"&#65535;"},
      {"hexadecimal FFFF is looked up by name", u"&#xFFFF;", u"&#xFFFF;"},
      {"above the plane gives a pair", u"&#x1F600;", u"\xD83D\xDE00"},
      {"ends with &amp, name looked up is am", u"a&amp", u"a&amp"},
      {"ends with &ampx, amp found, x dropped", u"a&ampx", u"a&"},
      {"ends with &#65", u"a&#65", u"aA"},
      {"ends with an ampersand", u"a&", u"a&"},
      {"ends with &#", u"a&#", u"a" + std::u16string(1, u'\0')},
      {"ends with &#x", u"a&#x", u"a" + std::u16string(1, u'\0')},
  };
  ExpectOutcomes(cases, nullptr, GetParam());
}

// Values that do not fit 32 bits or are no Unicode scalar value give U+FFFD, never a wrapped
// value or a lone surrogate; the values either side of each border decode.
TEST_P(XMLUnescapeReading, ValuesOutsideUnicodeGiveTheReplacementCharacter) {
  const Case cases[] = {
      {"2^32 + 60 would wrap to <", u"&#4294967356;", u"\uFFFD"},
      {"hex 2^32 + 3C would wrap to <", u"&#x10000003C;", u"\uFFFD"},
      {"hex 2^32 + FFFF would wrap to the name mark", u"&#x10000FFFF;", u"\uFFFD"},
      {"many digits", u"&#99999999999999999999999999;", u"\uFFFD"},
      {"past the last scalar value", u"&#x110000;", u"\uFFFD"},
      {"last scalar value", u"&#x10FFFF;", u"\xDBFF\xDFFF"},
      {"first value above the plane", u"&#65536;", u"\xD800\xDC00"},
      {"first surrogate", u"&#xD800;", u"\uFFFD"},
      {"last surrogate", u"&#57343;", u"\uFFFD"},
      {"surrogate halves are not joined", u"&#xd83d;&#xde00;", u"\uFFFD\uFFFD"},
      {"below the surrogates", u"&#xD7FF;", u"\uD7FF"},
      {"above the surrogates", u"&#xE000;", u"\uE000"},
      {"FFFE is a value like any other", u"&#xFFFE;", u"\uFFFE"},
      {"leading zeros do not overflow", u"&#000000000000000000065;", u"A"},
      {"mixed-case hex digits", u"&#xaBc;", u"\u0ABC"},
      {"zero", u"&#0;", std::u16string(1, u'\0')},
  };
  ExpectOutcomes(cases, nullptr, GetParam());
}

// Well-formed text: plain runs unchanged around the predefined entities.
TEST_P(XMLUnescapeReading, PlainTextAndPredefinedEntities) {
  const Case cases[] = {
      {"empty", u"", u""},
      {"plain", u"plain text, no references", u"plain text, no references"},
      {"plain with pairs and NUL", u"x\xD83D\xDE00y" + std::u16string(1, u'\0') + u"z",
       u"x\xD83D\xDE00y" + std::u16string(1, u'\0') + u"z"},
      {"all five", u"&amp;&quot;&lt;&gt;&apos;", u"&\"<>'"},
      {"between runs", u"a &lt;b&gt; c", u"a <b> c"},
      {"decoded text is not decoded again", u"&amp;lt;", u"&lt;"},
      {"names are case-sensitive", u"&AMP;&Lt;", u"&AMP;&Lt;"},
      {"pair inside an unknown name", u"&\xD83D\xDE00;", u"&\xD83D\xDE00;"},
      {"semicolon alone", u";&amp;;", u";&;"},
  };
  ExpectOutcomes(cases, nullptr, GetParam());
}

// The caller's entities: their own names, overriding a predefined one, the empty name, the name
// that a numeric 0xFFFF reference is looked up by, and a value that is not a string.
TEST_P(XMLUnescapeReading, CallersEntities) {
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, std::array<SInt32, 1>{7}.data()));
  CFRef<CFDictionaryRef> entities = Entities({
      {"amp", CFSTR("and")},
      {"nbsp", CFSTR("\u00A0")},
      {"", CFSTR("EMPTY")},
      {"#65535", CFSTR("M")},
      {"num", number.get()},
      {"am", CFSTR("Q")},
  });
  const Case cases[] = {
      {"caller's amp wins", u"a&amp;b", u"aandb"},
      {"other predefined names stay", u"&lt;&quot;", u"<\""},
      {"caller's own name", u"1&nbsp;2", u"1\u00A02"},
      {"empty name before a semicolon", u"x&;y", u"xEMPTYy"},
      {"ampersand at the end", u"x&", u"xEMPTY"},
      {"numeric FFFF by its name", u"&#65535;", u"M"},
      {"value that is not a string adds nothing", u"a&num;b", u"ab"},
      {"name at the end without its last character", u"&amp", u"Q"},
      {"unknown names are still copied", u"&copy;", u"&copy;"},
  };
  ExpectOutcomes(cases, entities.get(), GetParam());
}

// References placed at every offset across the look-ahead buffer's edges, long runs and long
// stretches of references, and names longer than the buffer, found and not found.
TEST_P(XMLUnescapeReading, ReferencesAcrossLongInput) {
  for (size_t offset = 0; offset < 140; ++offset) {
    std::u16string pad(offset, u'.');
    std::u16string tail(70, u'-');
    std::u16string input = pad + u"&amp;" + tail + u"&#x1F600;&lt" + u"x";
    std::u16string expected = pad + u"&" + tail + u"\xD83D\xDE00<";
    ASSERT_EQ(Show(Unescape(input, nullptr, GetParam())), Show(expected)) << "offset " << offset;
  }
  // Plain runs far longer than any buffer on the way, and thousands of one-unit results in a row.
  std::u16string longRun(40000, u'a');
  for (size_t k = 0; k < longRun.size(); k += 7) longRun[k] = static_cast<char16_t>(u'b' + k % 13);
  std::u16string manyInput, manyExpected;
  for (size_t k = 0; k < 5000; ++k) {
    manyInput += k % 2 ? u"&#65;" : u"&gt;";
    manyExpected += k % 2 ? u"A" : u">";
  }
  EXPECT_EQ(Unescape(longRun + u"&lt;" + manyInput + longRun, nullptr, GetParam()),
            longRun + u"<" + manyExpected + longRun);

  std::string longName(100, 'n');
  std::u16string longNameUnits(longName.begin(), longName.end());
  CFRef<CFDictionaryRef> entities = Entities({{longName.c_str(), CFSTR("long")}});
  EXPECT_EQ(Show(Unescape(u"<&" + longNameUnits + u";>", entities.get(), GetParam())), "<long>");
  std::u16string unknown = u"<&" + longNameUnits + u"m;>";
  EXPECT_EQ(Show(Unescape(unknown, entities.get(), GetParam())), Show(unknown));
}

INSTANTIATE_TEST_SUITE_P(BothReaders, XMLUnescapeReading,
                         ::testing::Values(Reading::kStorageWhenAvailable, Reading::kLookAheadBuffer),
                         [](const ::testing::TestParamInfo<Reading>& info) {
                           return info.param == Reading::kStorageWhenAvailable ? "Storage" : "LookAheadBuffer";
                         });

// The result is a new mutable string of its own, also when nothing was decoded, and the caller's
// table is left as it was.
TEST(XMLUnescape, ResultIsANewMutableStringAndTheTableIsUntouched) {
  CFRef<CFStringRef> plain = supporttest::S("no references");
  CFRef<CFMutableStringRef> copy(XMLCreateStringByUnescapingEntities(nullptr, plain.get(), nullptr));
  ASSERT_TRUE(copy);
  EXPECT_NE(static_cast<CFTypeRef>(copy.get()), static_cast<CFTypeRef>(plain.get()));
  CFStringAppend(copy.get(), CFSTR("!"));
  EXPECT_EQ(supporttest::Str(copy.get()), "no references!");
  EXPECT_EQ(supporttest::Str(plain.get()), "no references");

  CFRef<CFDictionaryRef> entities = Entities({{"x", CFSTR("y")}});
  CFRef<CFStringRef> text = supporttest::S("&x;&amp;");
  CFRef<CFMutableStringRef> decoded(XMLCreateStringByUnescapingEntities(nullptr, text.get(), entities.get()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(supporttest::Str(decoded.get()), "y&");
  CFStringAppend(decoded.get(), CFSTR("!"));
  EXPECT_EQ(supporttest::Str(decoded.get()), "y&!");
  EXPECT_EQ(CFDictionaryGetCount(entities.get()), 1);
  EXPECT_FALSE(CFDictionaryContainsKey(entities.get(), CFSTR("amp")));
}

// Arguments that are missing or of the wrong kind give NULL, not a crash.
TEST(XMLUnescape, BadArgumentsGiveNull) {
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, std::array<SInt32, 1>{1}.data()));
  EXPECT_EQ(XMLCreateStringByUnescapingEntities(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(XMLCreateStringByUnescapingEntities(nullptr, reinterpret_cast<CFStringRef>(number.get()), nullptr),
            nullptr);
  EXPECT_EQ(XMLCreateStringByUnescapingEntities(nullptr, CFSTR("&amp;"), reinterpret_cast<CFDictionaryRef>(number.get())),
            nullptr);
}

}  // namespace
