// Locales from the environment and number formatting in two locales.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using cftest::str;
using cftest::utf8;

namespace {

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment {
 public:
  // Starts each case with all three variables unset; otherwise a value from the shell that runs
  // the tests could outrank the one under test. A variable that was not set leaves its slot in
  // saved_ empty, which differs from one saved as "".
  LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) {
      const char* v = std::getenv(kNames[i]);
      // The text is copied into a std::string because the pointer from getenv may not survive the
      // unsetenv that follows.
      if (v) saved_[i] = v;
      unsetenv(kNames[i]);
    }
  }
  // An empty slot means the variable did not exist before, so it is removed again instead of being
  // set to "".
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }
  // Null leaves the variable unset, as the constructor left it, while "" sets an empty variable, a
  // separate case in the table below. Use it only with the names in kNames, since no others are
  // restored.
  void set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
  }

 private:
  // The position of a name here is also its slot in saved_, so both arrays must keep the same
  // length, as must the two loops above.
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::optional<std::string> saved_[3];
};

// The Copy function hands over a reference, which CFRef releases on return; the text leaves as a
// std::string and so outlives the locale.
std::string currentIdentifier() {
  CFRef<CFLocaleRef> locale(CFLocaleCopyCurrent());
  return locale ? utf8(CFLocaleGetIdentifier(locale.get())) : "<none>";
}

// A refused identifier gives a null locale, and CFNumberFormatterCreate answers that with null, so
// callers need only check the formatter.
CFRef<CFNumberFormatterRef> decimalFormatter(const char* identifier) {
  CFRef<CFLocaleRef> locale(CFLocaleCreate(nullptr, str(identifier).get()));
  return CFRef<CFNumberFormatterRef>(CFNumberFormatterCreate(nullptr, locale.get(), kCFNumberFormatterDecimalStyle));
}

// Passes the count on unchecked, even when negative or huge, so that the tests can watch the
// formatter bring it into range.
void setCount(CFNumberFormatterRef formatter, CFStringRef key, SInt32 count) {
  CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &count));
  CFNumberFormatterSetProperty(formatter, key, n.get());
}

// Returns -1 when the property is missing. The tests expect counts of 0 or more, so -1 cannot pass
// for a real one. The cast needs a key whose value is a number.
SInt32 getCount(CFNumberFormatterRef formatter, CFStringRef key) {
  CFRef<CFNumberRef> n(static_cast<CFNumberRef>(CFNumberFormatterCopyProperty(formatter, key)));
  SInt32 value = -1;
  if (n) CFNumberGetValue(n.get(), kCFNumberSInt32Type, &value);
  return value;
}

}  // namespace

// LC_ALL outranks LC_NUMERIC, which outranks LANG. With LC_NUMERIC "fr_FR@euro" and LANG
// "de_DE.UTF-8" the middle one wins and loses its modifier, giving "fr_FR". The cases run in one
// process, so the current locale has to follow the environment at each call and not be remembered
// from the first.
TEST(CFLocale, CurrentLocaleFollowsTheNumericVariablesInOrder) {
  struct Case {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "en_US_POSIX"},
      {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
      {nullptr, "fr_FR@euro", "de_DE.UTF-8", "fr_FR"},
      {"en_GB.UTF-8", "fr_FR", "de_DE", "en_GB"},
      {"", "", "de_CH", "de_CH"},  // empty variables are skipped
      {"C", nullptr, "de_DE", "en_US_POSIX"},
      {"POSIX", nullptr, nullptr, "en_US_POSIX"},
      {nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
      {nullptr, nullptr, "de/../../etc", "en_US_POSIX"},  // nothing odd reaches the lookup
      {nullptr, nullptr, "sr-Latn-RS", "sr_Latn_RS"},
  };
  for (const Case& c : cases) {
    // A new object for each pass, so that a variable set by one case is gone before the next case,
    // which may rely on it being unset.
    LocaleEnvironment env;
    env.set("LC_ALL", c.lcAll);
    env.set("LC_NUMERIC", c.lcNumeric);
    env.set("LANG", c.lang);
    EXPECT_EQ(currentIdentifier(), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcNumeric ? c.lcNumeric : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(CFLocale, CreateRefusesEmptyAndOddIdentifiers) {
  EXPECT_EQ(CFLocaleCreate(nullptr, nullptr), nullptr);
  EXPECT_EQ(CFLocaleCreate(nullptr, CFSTR("")), nullptr);
  EXPECT_EQ(CFLocaleCreate(nullptr, CFSTR("de DE")), nullptr);
  // A hyphen is accepted and turned into an underscore, whereas the space in the identifier above
  // is refused.
  CFRef<CFLocaleRef> l(CFLocaleCreate(nullptr, CFSTR("de-DE")));
  ASSERT_TRUE(l);
  EXPECT_EQ(utf8(CFLocaleGetIdentifier(l.get())), "de_DE");
  EXPECT_EQ(CFGetTypeID(l.get()), CFLocaleGetTypeID());
  // A string passed off as a locale must yield null, so the getter has to check the object's type
  // before reading its fields.
  EXPECT_EQ(CFLocaleGetIdentifier(reinterpret_cast<CFLocaleRef>(CFSTR("x"))), nullptr);
}

// The style's own limit is three fraction digits, so 1.23456 becomes "1.235". A minimum of 5 lifts
// that limit too: 1.5 becomes "1.50000". The en_US_POSIX locale does not group digits.
TEST(CFNumberFormatter, DecimalStyleInTwoLocales) {
  struct Case {
    const char* locale;
    double value;
    SInt32 minFraction;  // -1: the style's own
    const char* expected;
  };
  const Case cases[] = {
      {"en_US", 1234.5, -1, "1,234.5"},    {"de_DE", 1234.5, -1, "1.234,5"},
      {"en_US", 12.5, 2, "12.50"},         {"de_DE", 12.5, 2, "12,50"},
      {"en_US", 1234567.0, -1, "1,234,567"}, {"de_DE", 1234567.0, -1, "1.234.567"},
      {"en_US", -0.25, -1, "-0.25"},       {"de_DE", -0.25, -1, "-0,25"},
      {"en_US", 1.23456, -1, "1.235"},     {"en_US", 1.5, 5, "1.50000"},
      {"en_US_POSIX", 1234.5, -1, "1234.5"},
  };
  for (const Case& c : cases) {
    CFRef<CFNumberFormatterRef> f = decimalFormatter(c.locale);
    ASSERT_TRUE(f) << c.locale;
    // Skipped for -1 because setting a negative count would not mean "default": it would be raised
    // to 0.
    if (c.minFraction >= 0) setCount(f.get(), kCFNumberFormatterMinFractionDigits, c.minFraction);
    CFRef<CFStringRef> text(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), kCFNumberDoubleType, &c.value));
    EXPECT_EQ(utf8(text.get()), c.expected) << c.locale << " " << c.value;
  }
}

// INT64_MAX passed through a double would round to a last digit of 8 instead of 7, so the integers
// must be formatted as integers. INT32_MIN has no positive counterpart in 32 bits, which catches a
// sign dropped in the narrow type.
TEST(CFNumberFormatter, IntegersOfEveryWidthAreExact) {
  CFRef<CFNumberFormatterRef> f = decimalFormatter("en_US");
  ASSERT_TRUE(f);
  SInt64 big = INT64_MAX;
  SInt32 low = INT32_MIN;
  SInt16 small = -7;
  CFRef<CFStringRef> a(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), kCFNumberSInt64Type, &big));
  // The long type reads four bytes here, matching the SInt32 it is pointed at.
  CFRef<CFStringRef> b(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), kCFNumberLongType, &low));
  CFRef<CFStringRef> c(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), kCFNumberShortType, &small));
  EXPECT_EQ(utf8(a.get()), "9,223,372,036,854,775,807");
  EXPECT_EQ(utf8(b.get()), "-2,147,483,648");
  EXPECT_EQ(utf8(c.get()), "-7");
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &low));
  CFRef<CFStringRef> d(CFNumberFormatterCreateStringWithNumber(nullptr, f.get(), number.get()));
  EXPECT_EQ(utf8(d.get()), "-2,147,483,648");
}

TEST(CFNumberFormatter, PropertiesKeepMinimumAndMaximumInOrder) {
  CFRef<CFNumberFormatterRef> f = decimalFormatter("en_US");
  ASSERT_TRUE(f);
  // Six exceeds the style's maximum of three, so the maximum has to rise with it.
  setCount(f.get(), kCFNumberFormatterMinFractionDigits, 6);
  EXPECT_EQ(getCount(f.get(), kCFNumberFormatterMinFractionDigits), 6);
  EXPECT_GE(getCount(f.get(), kCFNumberFormatterMaxFractionDigits), 6);
  // The reverse direction: a maximum of 1 pulls the minimum down from 6 to 1.
  setCount(f.get(), kCFNumberFormatterMaxFractionDigits, 1);
  EXPECT_EQ(getCount(f.get(), kCFNumberFormatterMinFractionDigits), 1);
  setCount(f.get(), kCFNumberFormatterMinFractionDigits, -4);
  EXPECT_EQ(getCount(f.get(), kCFNumberFormatterMinFractionDigits), 0);
  // Counts are capped at 100, as negative ones are raised to 0.
  setCount(f.get(), kCFNumberFormatterMinFractionDigits, 2000000000);
  EXPECT_EQ(getCount(f.get(), kCFNumberFormatterMinFractionDigits), 100);

  CFNumberFormatterSetProperty(f.get(), kCFNumberFormatterUseGroupingSeparator, kCFBooleanFalse);
  double v = 1234.5;
  // The minimum is still 100 from above, so both limits go back to 1 before formatting; otherwise
  // the text would end in a long run of zeros.
  setCount(f.get(), kCFNumberFormatterMinFractionDigits, 1);
  setCount(f.get(), kCFNumberFormatterMaxFractionDigits, 1);
  CFRef<CFStringRef> text(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), kCFNumberDoubleType, &v));
  EXPECT_EQ(utf8(text.get()), "1234.5");
  CFRef<CFStringRef> sep(static_cast<CFStringRef>(CFNumberFormatterCopyProperty(f.get(), kCFNumberFormatterDecimalSeparator)));
  EXPECT_EQ(utf8(sep.get()), ".");
  // Wrong value types and unknown keys change nothing.
  CFNumberFormatterSetProperty(f.get(), kCFNumberFormatterMinFractionDigits, CFSTR("3"));
  EXPECT_EQ(getCount(f.get(), kCFNumberFormatterMinFractionDigits), 1);
  EXPECT_EQ(CFNumberFormatterCopyProperty(f.get(), CFSTR("nonsense")), nullptr);
}

TEST(CFNumberFormatter, RefusesWhatItCannotUse) {
  CFRef<CFLocaleRef> l(CFLocaleCreate(nullptr, CFSTR("en_US")));
  EXPECT_EQ(CFNumberFormatterCreate(nullptr, nullptr, kCFNumberFormatterDecimalStyle), nullptr);
  EXPECT_EQ(CFNumberFormatterCreate(nullptr, l.get(), 99), nullptr);
  CFRef<CFNumberFormatterRef> f(CFNumberFormatterCreate(nullptr, l.get(), kCFNumberFormatterNoStyle));
  ASSERT_TRUE(f);
  // Compares pointers: the formatter hands back the very locale it was made with, not an equal
  // one.
  EXPECT_EQ(CFNumberFormatterGetLocale(f.get()), l.get());
  EXPECT_EQ(CFNumberFormatterGetStyle(f.get()), kCFNumberFormatterNoStyle);
  double v = 1234.75;
  CFRef<CFStringRef> plain(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), kCFNumberDoubleType, &v));
  // Without a style there are no fraction digits and no grouping, so 1234.75 is rounded up to
  // "1235".
  EXPECT_EQ(utf8(plain.get()), "1235");
  EXPECT_EQ(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), kCFNumberDoubleType, nullptr), nullptr);
  EXPECT_EQ(CFNumberFormatterCreateStringWithValue(nullptr, f.get(), 0, &v), nullptr);
  EXPECT_EQ(CFNumberFormatterCreateStringWithNumber(nullptr, f.get(), nullptr), nullptr);
  EXPECT_EQ(CFNumberFormatterCreateStringWithNumber(nullptr, nullptr, nullptr), nullptr);
}
