// Character sets: the predefined classes, sets from strings and ranges, mutation, supersets.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

using cftest::str;

namespace {

// Checks character sets through the C interface by asking about single characters and comparing
// the answers with expected ones. The table-driven tests run rows through one loop and print the
// failing row, while the others build a set, change it and ask again. Sets from Create calls go
// into CFRef, which releases them at the end of the scope. Predefined sets come from a Get call
// and are held as bare references, and a repeated Get returns the same object, so the tests share
// them.
TEST(CFCharacterSet, PredefinedSetsHoldTheirCategories) {
  const struct {
    CFCharacterSetPredefinedSet set;
    // UTF-32 is needed because rows such as 0x1D400 do not fit a 16-bit UniChar, which is also why
    // the loop calls the Long variant.
    UTF32Char character;
    bool member;
  } cases[] = {
      {kCFCharacterSetDecimalDigit, '0', true},        {kCFCharacterSetDecimalDigit, '9', true},
      {kCFCharacterSetDecimalDigit, 0x0663, true},     // Arabic-Indic three
      {kCFCharacterSetDecimalDigit, 'a', false},       {kCFCharacterSetDecimalDigit, 0x00BD, false},  // one half
      {kCFCharacterSetControl, 8, true},               {kCFCharacterSetControl, 0x7F, true},
      {kCFCharacterSetControl, 28, true},              {kCFCharacterSetControl, 0x200B, true},  // Cf
      {kCFCharacterSetControl, ' ', false},            {kCFCharacterSetControl, 'A', false},
      {kCFCharacterSetLetter, 0x00E9, true},           {kCFCharacterSetLetter, 0x0301, true},   // combining acute
      {kCFCharacterSetLetter, '1', false},             {kCFCharacterSetLetter, 0x1D400, true},  // math bold A
      {kCFCharacterSetUppercaseLetter, 'Q', true},     {kCFCharacterSetUppercaseLetter, 'q', false},
      {kCFCharacterSetLowercaseLetter, 'q', true},     {kCFCharacterSetAlphaNumeric, '5', true},
      {kCFCharacterSetAlphaNumeric, '-', false},       {kCFCharacterSetPunctuation, '-', true},
      {kCFCharacterSetWhitespace, '\t', true},         {kCFCharacterSetWhitespace, '\n', false},
      {kCFCharacterSetWhitespaceAndNewline, '\n', true}, {kCFCharacterSetNewline, 0x2028, true},
      {kCFCharacterSetNewline, ' ', false},            {kCFCharacterSetSymbol, '+', true},
      {kCFCharacterSetDecomposable, 0x00E9, true},     {kCFCharacterSetDecomposable, 'e', false},
      {kCFCharacterSetIllegal, 0x0378, true},          {kCFCharacterSetIllegal, 'a', false},
  };
  for (const auto& c : cases) {
    CFCharacterSetRef set = CFCharacterSetGetPredefined(c.set);
    // A null set ends the test here, before the membership call would receive it.
    ASSERT_NE(set, nullptr) << c.set;
    EXPECT_EQ(CFCharacterSetIsLongCharacterMember(set, c.character), c.member) << c.set << " U+" << std::hex << c.character;
  }
  // The valid identifiers end at kCFCharacterSetNewline, so zero and the number just past it must
  // both give null.
  EXPECT_EQ(CFCharacterSetGetPredefined(0), nullptr);
  EXPECT_EQ(CFCharacterSetGetPredefined(kCFCharacterSetNewline + 1), nullptr);
  // This compares pointers: the second Get must return the same object, not an equal one.
  EXPECT_EQ(CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit),
            CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit));
}

TEST(CFCharacterSet, PredefinedSetsIgnoreRetainAndRelease) {
  CFCharacterSetRef digits = CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit);
  // The count is read first instead of being written as a literal, since only its staying the same
  // matters. The two releases below have no matching retain.
  CFIndex count = CFGetRetainCount(digits);
  CFRelease(digits);
  CFRelease(digits);
  EXPECT_EQ(CFGetRetainCount(digits), count);
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(digits, '7'));
}

TEST(CFCharacterSet, StringSetsHoldExactlyTheStringsCharacters) {
  // The four bytes F0 9F 98 80 are the UTF-8 form of U+1F600, which UTF-16 stores as the pair D83D
  // DE00.
  CFRef<CFCharacterSetRef> set(CFCharacterSetCreateWithCharactersInString(nullptr, str("ab\xF0\x9F\x98\x80").get()));
  ASSERT_TRUE(set);
  EXPECT_EQ(CFGetTypeID(set.get()), CFCharacterSetGetTypeID());
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(set.get(), 'a'));
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(set.get(), 'b'));
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(set.get(), 'c'));
  // The pair is one character, not its two units.
  EXPECT_TRUE(CFCharacterSetIsLongCharacterMember(set.get(), 0x1F600));
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(set.get(), 0xD83D));
  // 0x110000 is one past the last code point, 0x10FFFF, and must be answered with false.
  EXPECT_FALSE(CFCharacterSetIsLongCharacterMember(set.get(), 0x110000));

  CFRef<CFCharacterSetRef> empty(CFCharacterSetCreateWithCharactersInString(nullptr, CFSTR("")));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(empty.get(), 0));
  // A null string yields no set at all, so there is nothing to wrap or release.
  EXPECT_EQ(CFCharacterSetCreateWithCharactersInString(nullptr, nullptr), nullptr);
}

// The digits are the first argument, so the question is whether they contain all of the typed
// text. "12a" fails on its last character although 1 and 2 are digits.
TEST(CFCharacterSet, SupersetTestsEveryCharacterOfTheOtherSet) {
  CFCharacterSetRef digits = CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit);
  const struct {
    const char* text;
    bool inside;
  } cases[] = {
      {"0", true}, {"2024", true}, {"", true}, {"12a", false}, {"a", false}, {" 1", false},
  };
  for (const auto& c : cases) {
    CFRef<CFCharacterSetRef> typed(CFCharacterSetCreateWithCharactersInString(nullptr, str(c.text).get()));
    EXPECT_EQ(CFCharacterSetIsSupersetOfSet(digits, typed.get()), c.inside) << c.text;
  }
  EXPECT_FALSE(CFCharacterSetIsSupersetOfSet(digits, nullptr));
  EXPECT_FALSE(CFCharacterSetIsSupersetOfSet(nullptr, digits));
  // A string is passed off as a set: the call has to check the object's type before reading it as
  // one.
  EXPECT_FALSE(CFCharacterSetIsSupersetOfSet(reinterpret_cast<CFCharacterSetRef>(CFSTR("0")), digits));
}

// A range may end at 0x110000 at most: 0x10FFFF plus 1 just fits, plus 2 does not. A zero length
// is valid and still yields a set.
TEST(CFCharacterSet, RangesAreCheckedAndHalfOpen) {
  const struct {
    CFIndex location, length;
    bool valid;
  } cases[] = {
      {'a', 3, true}, {0, 0, true}, {0x10FFFF, 1, true}, {0x10FFFF, 2, false}, {-1, 2, false}, {'a', -1, false},
  };
  for (const auto& c : cases) {
    CFRef<CFCharacterSetRef> set(CFCharacterSetCreateWithCharactersInRange(nullptr, CFRangeMake(c.location, c.length)));
    // The cast turns the wrapper into "was a set created", and the wrapper releases the set on
    // each pass.
    EXPECT_EQ(static_cast<bool>(set), c.valid) << c.location << "+" << c.length;
  }
  // 'a' is 97, so length 3 covers 97 to 99. The checks below take both ends and the neighbours on
  // each side, 'd' (100) and '`' (96).
  CFRef<CFCharacterSetRef> abc(CFCharacterSetCreateWithCharactersInRange(nullptr, CFRangeMake('a', 3)));
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(abc.get(), 'a'));
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(abc.get(), 'c'));
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(abc.get(), 'd'));
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(abc.get(), '`'));
}

TEST(CFCharacterSet, MutableSetsGrowAndInvertImmutableOnesDoNot) {
  CFRef<CFMutableCharacterSetRef> set(CFCharacterSetCreateMutable(nullptr));
  ASSERT_TRUE(set);
  CFCharacterSetAddCharactersInString(set.get(), CFSTR("xy"));
  CFCharacterSetAddCharactersInRange(set.get(), CFRangeMake('0', 2));
  CFCharacterSetAddCharactersInRange(set.get(), CFRangeMake(-5, 2));  // ignored
  for (UniChar c : {u'x', u'y', u'0', u'1'}) EXPECT_TRUE(CFCharacterSetIsCharacterMember(set.get(), c)) << char(c);
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(set.get(), '2'));

  // The source is mutable, so the copy must have contents of its own; the union and inversion
  // below must not reach it.
  CFRef<CFCharacterSetRef> frozen(CFCharacterSetCreateCopy(nullptr, set.get()));
  EXPECT_TRUE(CFEqual(frozen.get(), set.get()));
  // The cast only satisfies the compiler. The object is still immutable, so the call has to leave
  // it unchanged.
  CFCharacterSetAddCharactersInString(const_cast<CFMutableCharacterSetRef>(frozen.get()), CFSTR("z"));
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(frozen.get(), 'z'));

  CFCharacterSetUnion(set.get(), CFCharacterSetGetPredefined(kCFCharacterSetUppercaseLetter));
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(set.get(), 'K'));
  // Inversion works in place: 'x' was a member and drops out, while 'k' was in neither the added
  // characters nor the uppercase letters and comes in.
  CFCharacterSetInvert(set.get());
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(set.get(), 'x'));
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(set.get(), 'k'));
  EXPECT_FALSE(CFEqual(frozen.get(), set.get()));

  // This returns a new set, unlike CFCharacterSetInvert, which changes its argument and so does
  // not suit a shared predefined set.
  CFRef<CFCharacterSetRef> notDigits(
      CFCharacterSetCreateInvertedSet(nullptr, CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit)));
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(notDigits.get(), 'a'));
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(notDigits.get(), '4'));
  CFRef<CFMutableCharacterSetRef> copy(CFCharacterSetCreateMutableCopy(nullptr, notDigits.get()));
  // Adding to a set that began as an inversion must make '4' a member again, and only in the copy.
  CFCharacterSetAddCharactersInString(copy.get(), CFSTR("4"));
  EXPECT_TRUE(CFCharacterSetIsCharacterMember(copy.get(), '4'));
  EXPECT_FALSE(CFCharacterSetIsCharacterMember(notDigits.get(), '4'));
}

}  // namespace
