// String formatting: printf conversions, %@, positional arguments, length modifiers and
// malformed specifications.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

using cftest::str;
using cftest::utf8;

namespace {

// The formatted text of a UTF-8 format.
std::string fmt(const char* format, ...) {
  CFRef<CFStringRef> f = str(format);
  va_list arguments;
  va_start(arguments, format);
  CFRef<CFStringRef> result(CFStringCreateWithFormatAndArguments(nullptr, nullptr, f.get(), arguments));
  va_end(arguments);
  return utf8(result.get());
}

}  // namespace

TEST(CFStringFormat, RendersConversionsLikePrintfPlusObjects) {
  CFRef<CFNumberRef> integer;
  CFRef<CFNumberRef> real;
  {
    SInt32 i = 42;
    double d = 1.5;
    integer.reset(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i));
    real.reset(CFNumberCreate(nullptr, kCFNumberDoubleType, &d));
  }
  const void* items[] = {CFSTR("a"), CFSTR("b")};
  CFRef<CFArrayRef> array(CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks));
  const void* keys[] = {CFSTR("k")};
  const void* values[] = {CFSTR("v")};
  CFRef<CFDictionaryRef> dictionary(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  SInt32 minusOne = -1;
  UInt32 big = 4000000000u;
  const UniChar wide[] = {'w', 'i', 'd', 'e', 0x20AC, 0};

  const struct {
    std::string got;
    const char* expected;
  } cases[] = {
      {fmt("%d %i %u", -5, 7, 4294967295u), "-5 7 4294967295"},
      {fmt("%x %X %o %#x", 255, 255, 8, 255), "ff FF 10 0xff"},
      {fmt("%+d|% d|%5d|%-5d|%05d", 5, 5, 42, 42, 42), "+5| 5|   42|42   |00042"},
      {fmt("%hhd %hd %hu", 257, 65537, 65535 + 2), "1 1 1"},
      // A long has 32 bits in these interfaces, whether the caller passed an SInt32 or a C long.
      {fmt("%ld %ld %lu", minusOne, -1L, big), "-1 -1 4000000000"},
      {fmt("%lld %qd %llx", 1LL << 40, 1LL << 40, 0xFFFFFFFFFFFFULL), "1099511627776 1099511627776 ffffffffffff"},
      {fmt("%zu %zd", static_cast<size_t>(123), static_cast<ptrdiff_t>(-4)), "123 -4"},
      {fmt("%.2f %e %g %G", 3.14159, 1234.5, 0.0001, 1e20), "3.14 1.234500e+03 0.0001 1E+20"},
      {fmt("%8.3f|%-8.1f|%Lf", 3.14159, 3.14159, 2.5L), "   3.142|3.1     |2.500000"},
      {fmt("%*d|%-*d|%.*f|%*d", 5, 42, 4, 7, 2, 3.14159, -4, 1), "   42|7   |3.14|1   "},
      {fmt("%c%c|%C|%3c", 'o', 'k', 0x20AC, 'x'), "ok|\xE2\x82\xAC|  x"},
      {fmt("%s|%7s|%-4s|%.2s|%.3s", "abc", "right", "ab", "h\xC3\xA9llo", "h\xC3\xA9llo"), "abc|  right|ab  |h|h\xC3\xA9"},
      {fmt("%S|%.4S|%ls", wide, wide, L"w\u20AC"), "wide\xE2\x82\xAC|wide|w\xE2\x82\xAC"},
      {fmt("%s %S %@", static_cast<char*>(nullptr), static_cast<UniChar*>(nullptr), static_cast<CFTypeRef>(nullptr)),
       "(null) (null) (null)"},
      {fmt("%@ %@ %@ %@", CFSTR("str"), integer.get(), real.get(), kCFBooleanTrue), "str 42 1.5 true"},
      {fmt("%@ %@", array.get(), dictionary.get()), "(a, b) {k = v}"},
      {fmt("%6@|%-6@|%.3@", CFSTR("abc"), CFSTR("abc"), CFSTR("abcdef")), "   abc|abc   |abc"},
      {fmt("%2$@ %1$@", CFSTR("world"), CFSTR("hello")), "hello world"},
      {fmt("%2$d %1$s", "x", 7), "7 x"},
      {fmt("%1$d+%1$d", 3), "3+3"},
      // Positions fix the types: the int comes first in the list, the double second.
      {fmt("%2$.1f %1$d", 7, 2.5), "2.5 7"},
      {fmt("%1$*2$d|", 7, 4), "   7|"},
      {fmt("100%% sure, 100%"), "100% sure, 100%"},
      {fmt("%y %5 %"), "%y %5 %"},
      {fmt("%p %p", reinterpret_cast<void*>(0x1234), static_cast<void*>(nullptr)), "0x1234 0x0"},
      {fmt("\xC3\xA9%d\xE6\x97\xA5", 1), "\xC3\xA9" "1\xE6\x97\xA5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(CFStringFormat, PercentNWritesNothingAndHugeWidthsAreBounded) {
  int count = 99;
  EXPECT_EQ(fmt("a%nb", &count), "ab");
  EXPECT_EQ(count, 99);
  std::string wide = fmt("%999999999d", 1);
  EXPECT_EQ(wide.size(), size_t(1) << 20);
  EXPECT_EQ(wide.back(), '1');
  // A position far up the argument list is not read: the conversion stays as text.
  EXPECT_EQ(fmt("%500$d"), "%500$d");
}

TEST(CFStringFormat, AppendsToMutableStringsOnly) {
  CFRef<CFMutableStringRef> s(CFStringCreateMutableCopy(nullptr, 0, CFSTR("n=")));
  CFStringAppendFormat(s.get(), nullptr, CFSTR("%d, %@"), 5, CFSTR("five"));
  EXPECT_EQ(utf8(s.get()), "n=5, five");
  auto fixed = str("fixed");
  CFStringAppendFormat(const_cast<CFMutableStringRef>(fixed.get()), nullptr, CFSTR("%d"), 1);
  EXPECT_EQ(utf8(fixed.get()), "fixed");
  EXPECT_FALSE(CFStringCreateWithFormat(nullptr, nullptr, nullptr));
}

namespace {

// The formatted text of a UTF-8 format with the count of arguments that follow.
std::string counted(const char* format, CFIndex count, ...) {
  CFRef<CFStringRef> f = str(format);
  va_list arguments;
  va_start(arguments, count);
  CFRef<CFStringRef> result(CFStringCreateWithFormatAndCountedArguments(nullptr, nullptr, f.get(), count, arguments));
  va_end(arguments);
  return utf8(result.get());
}

}  // namespace

// A format from a translation may name more arguments than the caller passed: what has no
// argument stays as written, and nothing beyond the count is read (ASan sees any overread of
// the caller's list as the wrong values here).
TEST(CFStringFormat, CountedArgumentsLeaveUnpassedConversionsAsWritten) {
  EXPECT_EQ(counted("50% off", 0), "50% off");
  EXPECT_EQ(counted("Name: %@", 0), "Name: %@");
  EXPECT_EQ(counted("100%% sure", 0), "100% sure");
  EXPECT_EQ(counted("Name: %@", 1, CFSTR("Ann")), "Name: Ann");
  EXPECT_EQ(counted("%@ and %@", 1, CFSTR("Ann")), "Ann and %@");
  EXPECT_EQ(counted("%2$@ then %1$@", 1, CFSTR("first")), "%2$@ then first");
  EXPECT_EQ(counted("%*d|", 1, 5), "%*d|");
  EXPECT_EQ(counted("%.*f|", 1, 2), "%.*f|");
  EXPECT_EQ(counted("%d-%d", 2, 7, 8), "7-8");
  EXPECT_EQ(counted("%d", 3, 7, 8, 9), "7");
  CFRef<CFStringRef> f = str("%d");
  va_list none{};
  EXPECT_EQ(CFStringCreateWithFormatAndCountedArguments(nullptr, nullptr, f.get(), -1, none), nullptr);
}
