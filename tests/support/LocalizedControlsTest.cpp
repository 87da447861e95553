// Localized control helpers: texts and their format arguments, best rectangles, embedding,
// help, locale numbers, digit counts, version tests and moving nib views.
#include "SupportTestWindow.h"

#include <Support/ControlLayout.h>
#include <Support/HelpBook.h>
#include <Support/LocalizedControls.h>
#include <Support/NumberText.h>
#include <Support/SystemVersion.h>
#include <Support/ViewMoves.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using supporttest::testBundle;
using supporttest::utf8;

namespace {

// Pairs the base class's window with the strings in Localized.bundle. Tests that need only a
// window and its controls, such as the embedding and view moving ones, use it as well.
class LocalizedTexts : public supporttest::WindowTest {
 protected:
  // The base class sets up first. A bundle that can't be loaded is a fatal failure here, so
  // googletest skips the test body and no test runs with a null bundle.
  void SetUp() override {
    WindowTest::SetUp();
    bundle = testBundle("Localized.bundle");
    ASSERT_TRUE(bundle);
  }
  std::string windowTitle() const {
    CFStringRef s = nullptr;
    if (CopyWindowTitleAsCFString(window, &s) != noErr) return "<none>";
    CFRef<CFStringRef> owned(s);
    return utf8(s);
  }
  // A new menu with the items "one" and "two"; the caller releases it.
  static MenuRef twoItemMenu() {
    // Returns null if the menu can't be created, so a caller asserts on the result before using
    // it. Menu items count from 1: "one" is item 1 and "two" is item 2.
    MenuRef menu = nullptr;
    if (CreateNewMenu(1, 0, &menu) != noErr) return nullptr;
    AppendMenuItemTextWithCFString(menu, CFSTR("one"), 0, 0, nullptr);
    AppendMenuItemTextWithCFString(menu, CFSTR("two"), 0, 0, nullptr);
    return menu;
  }
  static std::string menuItemText(MenuRef menu, MenuItemIndex item) {
    CFStringRef s = nullptr;
    if (CopyMenuItemTextAsCFString(menu, item, &s) != noErr) return "<none>";
    CFRef<CFStringRef> owned(s);
    return utf8(s);
  }
  CFRef<CFBundleRef> bundle;
};

// Writes the edges in the order of Rect's own fields: top, left, bottom, right. Comparing
// rectangles as text puts all four edges of both into a single failure message.
std::string rectText(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
         std::to_string(r.right);
}

}  // namespace

TEST_F(LocalizedTexts, KeysWithoutArgumentsShowTheirTextAndSpecifiersAsWritten) {
  struct Case {
    CFStringRef key;
    const char* expected;
  };
  // A call with no arguments must not run the text through a formatter. In printf terms the "% o"
  // in "50% off" is a complete conversion, a space flag and an octal number, yet it has to come
  // out untouched. A key that the bundle lacks gives a fixed text and not an empty one.
  const Case cases[] = {
      {CFSTR("Plain"), "Plain text"},
      {CFSTR("Missing"), "STRING NOT FOUND"},
      {CFSTR("Named"), "Name: %@"},
      {CFSTR("Stray"), "50% off"},
      {CFSTR("Percent"), "100% done"},
      {CFSTR("Reordered"), "%2$@ before %1$@"},
  };
  for (const Case& c : cases) {
    // A new control for each case starts with its own text, so a call that sets nothing can't pass
    // on what the case before it left behind.
    ControlRef control = staticText();
    SetLocalizedStaticText(bundle.get(), c.key, control);
    EXPECT_EQ(text(control), c.expected) << utf8(c.key);
  }
}

// Parentheses around a function's name, as in the later calls, keep a function-like macro of that
// name from expanding, so those calls reach the function itself. One control serves the whole
// test, and each expectation therefore also shows that the previous text was replaced.
TEST_F(LocalizedTexts, ArgumentsFillOnlyTheSpecifiersTheyWerePassedFor) {
  ControlRef control = staticText();
  SetLocalizedStaticText(bundle.get(), CFSTR("Named"), control, CFSTR("Ann"));
  EXPECT_EQ(text(control), "Name: Ann");
  // "Two" has two specifiers but gets one argument. The first is filled and the second stays as
  // "%@", because reading a second argument that was never passed would be undefined.
  SetLocalizedStaticText(bundle.get(), CFSTR("Two"), control, CFSTR("Ann"));
  EXPECT_EQ(text(control), "Ann and %@");
  SetLocalizedStaticText(bundle.get(), CFSTR("Number"), control, 3);
  EXPECT_EQ(text(control), "3 copies");
  // The text is "%2$@ before %1$@", so the positions choose the arguments: "b" is the second and
  // comes first.
  SetLocalizedStaticText(bundle.get(), CFSTR("Reordered"), control, CFSTR("a"), CFSTR("b"));
  EXPECT_EQ(text(control), "b before a");
  SetLocalizedStaticText(bundle.get(), CFSTR("Plain"), control, CFSTR("unused"));
  EXPECT_EQ(text(control), "Plain text");
  // The plain symbol is printf-style: it reads what the specifiers ask for.
  (SetLocalizedStaticText)(bundle.get(), CFSTR("Named"), control, CFSTR("Ann"));
  EXPECT_EQ(text(control), "Name: Ann");
  (SetLocalizedStaticText)(bundle.get(), CFSTR("Number"), control, 7);
  EXPECT_EQ(text(control), "7 copies");
  (SetLocalizedStaticText)(bundle.get(), CFSTR("Percent"), control);
  EXPECT_EQ(text(control), "100% done");
  // This form takes the number of arguments explicitly, here 2, ahead of the arguments themselves.
  SetLocalizedStaticTextWithArguments(bundle.get(), CFSTR("Two"), control, 2, CFSTR("x"), CFSTR("y"));
  EXPECT_EQ(text(control), "x and y");
  // A negative count is no count: nothing is read and nothing is set.
  SetLocalizedStaticTextWithArguments(bundle.get(), CFSTR("Named"), control, -1, CFSTR("Ann"));
  // Still the text of the previous call. Had the count of -1 been let through, this would read
  // "Name: Ann" or show a bare specifier.
  EXPECT_EQ(text(control), "x and y");
}

TEST_F(LocalizedTexts, PlainSymbolsOfTheOtherSettersFormatTheirArguments) {
  ControlRef b = button("old");
  (SetLocalizedControlTitle)(bundle.get(), CFSTR("Two"), b, CFSTR("p"), CFSTR("q"));
  EXPECT_EQ(title(b), "p and q");
  (SetLocalizedWindowTitle)(bundle.get(), CFSTR("Named"), window, CFSTR("Win"));
  EXPECT_EQ(windowTitle(), "Name: Win");
  MenuRef menu = twoItemMenu();
  ASSERT_TRUE(menu);
  // The item index comes before the format arguments and is not one of them.
  (SetLocalizedMenuTitle)(bundle.get(), CFSTR("Number"), menu, 2, 5);
  EXPECT_EQ(menuItemText(menu, 2), "5 copies");
  // Item 1 keeps its text, which shows that 2 was taken as the item index and 5 as the number to
  // format.
  EXPECT_EQ(menuItemText(menu, 1), "one");
  ReleaseMenu(menu);
}

TEST_F(LocalizedTexts, TitlesWindowTitlesAndMenuItems) {
  ControlRef b = button("old");
  SetLocalizedControlTitle(bundle.get(), CFSTR("Named"), b, CFSTR("OK"));
  EXPECT_EQ(title(b), "Name: OK");

  SetLocalizedWindowTitle(bundle.get(), CFSTR("Number"), window, 2);
  CFStringRef windowTitle = nullptr;
  ASSERT_EQ(noErr, CopyWindowTitleAsCFString(window, &windowTitle));
  CFRef<CFStringRef> ownedTitle(windowTitle);
  EXPECT_EQ(utf8(windowTitle), "2 copies");

  MenuRef menu = nullptr;
  ASSERT_EQ(noErr, CreateNewMenu(1, 0, &menu));
  AppendMenuItemTextWithCFString(menu, CFSTR("one"), 0, 0, nullptr);
  AppendMenuItemTextWithCFString(menu, CFSTR("two"), 0, 0, nullptr);
  SetLocalizedMenuTitle(bundle.get(), CFSTR("Two"), menu, 2, CFSTR("p"), CFSTR("q"));
  CFStringRef item = nullptr;
  ASSERT_EQ(noErr, CopyMenuItemTextAsCFString(menu, 2, &item));
  CFRef<CFStringRef> ownedItem(item);
  EXPECT_EQ(utf8(item), "p and q");
  SetLocalizedMenuTitle(bundle.get(), CFSTR("Missing"), menu, 1);
  // The pointer is reused for a second copy. The first string is already owned by ownedItem, so
  // overwriting the pointer loses nothing.
  ASSERT_EQ(noErr, CopyMenuItemTextAsCFString(menu, 1, &item));
  CFRef<CFStringRef> ownedFirst(item);
  EXPECT_EQ(utf8(item), "STRING NOT FOUND");
  ReleaseMenu(menu);
}

// Each call lacks exactly one of bundle, key and target. The calls without a target only have to
// return; for the other two, the control must still show "before", the text it was created with.
TEST_F(LocalizedTexts, MissingBundleKeyOrTargetChangesNothing) {
  ControlRef control = staticText();
  SetLocalizedStaticText(nullptr, CFSTR("Plain"), control);
  SetLocalizedStaticText(bundle.get(), nullptr, control);
  SetLocalizedStaticText(bundle.get(), CFSTR("Plain"), nullptr);
  SetLocalizedControlTitle(bundle.get(), CFSTR("Plain"), nullptr);
  SetLocalizedWindowTitle(bundle.get(), CFSTR("Plain"), nullptr);
  SetLocalizedMenuTitle(bundle.get(), CFSTR("Plain"), nullptr, 1);
  EXPECT_EQ(text(control), "before");
}

// Bounds 10,20,30,120 (100 x 20) and best rectangle 10,20,40,170 (150 x 30) under every option
// combination. With both horizontal edges pinned the best height grows by 30 * 150 / 100 = 45.
TEST(BestControlRect, EveryOptionCombinationOnBothAxes) {
  const Rect b{10, 20, 30, 120};
  const Rect r{10, 20, 40, 170};
  struct Case {
    UInt32 options;
    Rect expected;
  };
  // Bit 1 pins the left edge, 2 the right, 4 the top and 8 the bottom; an axis with neither edge
  // pinned is centred. For 0x0 the width grows by 50, so left goes from 20 to -5 and right from
  // 120 to 145. For 0x3 the height becomes 30 + 45 = 75, which is 55 more than 20: 27 go above and
  // 28 below, giving -17 and 58. With both edges of an axis pinned, that axis never changes.
  const Case cases[] = {
      {0x0, {5, -5, 35, 145}},    {0x1, {5, 20, 35, 170}},    {0x2, {5, -30, 35, 120}},  {0x3, {-17, 20, 58, 120}},
      {0x4, {10, -5, 40, 145}},   {0x5, {10, 20, 40, 170}},   {0x6, {10, -30, 40, 120}}, {0x7, {10, 20, 85, 120}},
      {0x8, {0, -5, 30, 145}},    {0x9, {0, 20, 30, 170}},    {0xA, {0, -30, 30, 120}},  {0xB, {-45, 20, 30, 120}},
      {0xC, {10, -5, 30, 145}},   {0xD, {10, 20, 30, 170}},   {0xE, {10, -30, 30, 120}}, {0xF, {10, 20, 30, 120}},
  };
  for (const Case& c : cases) {
    Rect n = support::BestControlRect(b, r, c.options, nullptr, nullptr);
    EXPECT_EQ(rectText(n), rectText(c.expected)) << "options " << c.options;
  }
}

TEST(BestControlRect, WorkedLayoutsZeroAndHugeSizes) {
  struct Case {
    const char* what;
    Rect b, r;
    UInt32 options;
    Rect expected;
  };
  // The 16-bit limit applies to the finished edges and not to steps on the way. In "huge centring"
  // a 1 x 1 control gets a best size of 65535, a difference of 65534, so the top moves up by 32767
  // to -65535 and the bottom is -65535 + 65535 = 0. Only then is the top held to -32768. Limiting
  // the top first would put the bottom at 32767. The zero width case also guards the division by
  // the old width.
  const Case cases[] = {
      // Width kept, best height 20 + 20 * 150 / 100 = 50, centred on the old 20.
      {"wrapped text", {0, 0, 20, 100}, {0, 0, 20, 150}, 3, {-15, 0, 35, 100}},
      // An odd difference puts the extra unit on the right and bottom.
      {"odd centring", {0, 0, 20, 100}, {0, 0, 23, 103}, 0, {-1, -1, 22, 102}},
      // Narrower content centres inward.
      {"narrower", {0, 0, 20, 100}, {0, 0, 10, 60}, 0, {5, 20, 15, 80}},
      // A control of no width does not grow, whatever its content.
      {"zero width", {5, 5, 25, 5}, {5, 5, 25, 200}, 3, {5, 5, 25, 5}},
      {"negative width", {5, 50, 25, 40}, {5, 50, 25, 200}, 7, {5, 50, 25, 40}},
      // 65535 * 65535 is beyond 32 bits; the result is held to the 16-bit range.
      {"huge growth", {-32768, -32768, 32767, -32767}, {-32768, -32768, 32767, 32767}, 7, {-32768, -32768, 32767, -32767}},
      {"huge centring", {-32768, -32768, -32767, -32767}, {-32768, -32768, 32767, 32767}, 0,
       {-32768, -32768, 0, 0}},
      {"empty", {0, 0, 0, 0}, {0, 0, 0, 0}, 15, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Rect n = support::BestControlRect(c.b, c.r, c.options, nullptr, nullptr);
    EXPECT_EQ(rectText(n), rectText(c.expected)) << c.what;
  }
}

// An offset is both input and output: its incoming value shifts the rectangle, and the control's
// own growth is then added to it for the next control. Options 14 pin right, top and bottom,
// leaving only the left edge free; options 5 pin left and top.
TEST(BestControlRect, OffsetsShiftByTheGrowthOfThoseBefore) {
  // A row of buttons pinned right: the first grows 10 to the left and hands on 10.
  SInt32 h = 0;
  Rect first = support::BestControlRect({0, 100, 20, 160}, {0, 100, 20, 170}, 14, &h, nullptr);
  EXPECT_EQ(rectText(first), "0,90,20,160");
  EXPECT_EQ(h, 10);
  Rect second = support::BestControlRect({0, 200, 20, 260}, {0, 200, 20, 265}, 14, &h, nullptr);
  EXPECT_EQ(rectText(second), "0,205,20,270");  // 5 wider to the left, then 10 right
  EXPECT_EQ(h, 15);
  // Vertical offsets work the same way.
  SInt32 v = 4;
  Rect column = support::BestControlRect({0, 0, 20, 50}, {0, 0, 30, 50}, 5, nullptr, &v);
  EXPECT_EQ(rectText(column), "4,0,34,50");
  EXPECT_EQ(v, 14);
  // Offsets saturate at 32 bits; the rectangle at 16.
  h = INT32_MAX;
  // The width grows by 40, and adding that to INT32_MAX would overflow, so the offset stays where
  // it is. Both edges are shifted far past 32767 and end on the same limit, which leaves the
  // rectangle with no width.
  Rect far = support::BestControlRect({0, 0, 20, 50}, {0, 0, 20, 90}, 5, &h, nullptr);
  EXPECT_EQ(h, INT32_MAX);
  EXPECT_EQ(far.left, 32767);
  EXPECT_EQ(far.right, 32767);
}

TEST_F(LocalizedTexts, SetControlBestRectResizesTheControlToItsBestSize) {
  EXPECT_EQ(SetControlBestRect(nullptr, 3, nullptr, nullptr), noErr);
  ControlRef b = button("A rather long button title", Rect{10, 200, 30, 230});
  Rect best{};
  ASSERT_EQ(noErr, GetBestControlRect(b, &best, nullptr));
  // The title has to need more than the 30 units it was given. Otherwise nothing would grow and
  // the checks below would pass without showing anything.
  ASSERT_GT(best.right, 230);
  SInt32 h = 0;
  EXPECT_EQ(SetControlBestRect(b, 14, &h, nullptr), noErr);
  Rect now{};
  GetControlBounds(b, &now);
  EXPECT_EQ(now.right, 230);
  // The expected edges are worked out from the measured best rectangle, so the test doesn't depend
  // on font metrics. If the best right edge were 380, the growth would be 150, the left edge 50
  // and the offset 150.
  EXPECT_EQ(now.left, 200 - (best.right - 230));
  EXPECT_EQ(now.top, 10);
  EXPECT_EQ(now.bottom, 30);
  EXPECT_EQ(h, best.right - 230);
}

TEST(CountDigits, DigitsOfEveryMagnitudeSignNotCounted) {
  // Zero counts as one digit. INT32_MIN is included because its negation doesn't fit in 32 bits,
  // so the sign can't simply be dropped; the neighbours 999999999 and 1000000000 check the step
  // from 9 to 10 digits.
  const struct {
    SInt32 value;
    SInt32 digits;
  } cases[] = {{0, 1},    {9, 1},          {10, 2},         {-1, 1},          {-100, 3},        {999, 3},
               {1000, 4}, {999999999, 9},  {1000000000, 10}, {INT32_MAX, 10}, {INT32_MIN, 10}, {-999999999, 9}};
  for (const auto& c : cases) EXPECT_EQ(CountDigits(c.value), c.digits) << c.value;
}

namespace {

// Runs with LC_ALL set to the locale, and puts the old value back.
class ScopedLocale {
 public:
  // The old value is copied because setenv may invalidate the pointer that getenv returned. LC_ALL
  // overrides the other locale variables, so setting it alone is enough. The environment belongs
  // to the whole process, so no other thread should read it meanwhile.
  explicit ScopedLocale(const char* locale) {
    if (const char* old = std::getenv("LC_ALL")) saved_ = old;
    setenv("LC_ALL", locale, 1);
  }
  ~ScopedLocale() {
    if (saved_) setenv("LC_ALL", saved_->c_str(), 1);
    else unsetenv("LC_ALL");
  }

 private:
  // Empty when LC_ALL was not set at all, which differs from being set to an empty string: the
  // destructor then removes the variable.
  std::optional<std::string> saved_;
};

}  // namespace

TEST(LocalizedNumbers, DecimalsInTwoLocales) {
  struct Case {
    const char* locale;
    SInt32 value;
    UInt32 decimals;
    const char* expected;
  };
  // The value is an integer scaled by a power of ten: 1250 with 2 decimals is 12.50, with its
  // trailing zero kept, and -5 with 3 decimals is padded to -0.005. The C locale has no grouping,
  // so 123456 with 1 decimal has no thousands separator.
  const Case cases[] = {
      {"en_US.UTF-8", 1250, 2, "12.50"},         {"en_US.UTF-8", 1250, 0, "1,250"},
      {"en_US.UTF-8", 9999999, 1, "999,999.9"},  {"en_US.UTF-8", -5, 3, "-0.005"},
      {"en_US.UTF-8", INT32_MIN, 0, "-2,147,483,648"}, {"en_US.UTF-8", INT32_MAX, 2, "21,474,836.47"},
      {"de_DE.UTF-8", 1250, 2, "12,50"},         {"de_DE.UTF-8", 1250, 0, "1.250"},
      {"de_DE.UTF-8", 9999999, 1, "999.999,9"},  {"de_DE.UTF-8", 123456789, 2, "1.234.567,89"},
      {"C", 123456, 1, "12345.6"},
  };
  for (const Case& c : cases) {
    // Must come before the conversion and lasts for one pass of the loop. The formatter has to
    // follow the locale at each call, since a separator remembered from the first case would fail
    // the German ones.
    ScopedLocale scope(c.locale);
    CFRef<CFStringRef> text(CreateLocalizedCFStringFromNumberWithDecimals(c.value, c.decimals));
    EXPECT_EQ(utf8(text.get()), c.expected) << c.locale << " " << c.value << "/" << c.decimals;
  }
}

TEST(LocalizedNumbers, HugeDecimalCountsStayBounded) {
  ScopedLocale scope("en_US");
  CFRef<CFStringRef> text(CreateLocalizedCFStringFromNumberWithDecimals(7, UINT32_MAX));
  ASSERT_TRUE(text);
  std::string s = utf8(text.get());
  // Searching backwards from position 0 can only match at the start, so this tests a prefix. Taken
  // literally, the count would ask for over four billion decimals; the result must be cut short
  // and still begin as a small fraction.
  EXPECT_EQ(s.rfind("0.000", 0), 0u) << s;
  EXPECT_LE(s.size(), 120u);
}

namespace {

class VersionTests : public ::testing::Test {
 protected:
  // The system version and the remembered answers outlive a test. The version is put back first
  // and the answers dropped after it, so that the next question is answered from 10.5.8.
  void TearDown() override {
    TBSetSystemVersion(10, 5, 8);
    support::ResetSystemVersionAnswers();
  }
};

}  // namespace

TEST_F(VersionTests, AnswersFollowTheSystemVersion) {
  struct Case {
    SInt32 major, minor, bugFix;
    bool on104, on105;
  };
  // 11.0 and 9.9 show that the major number decides first: a minor number of 0 passes under 11,
  // and 9 doesn't help under 9.
  const Case cases[] = {{10, 3, 9, false, false}, {10, 4, 0, true, false}, {10, 4, 11, true, false},
                        {10, 5, 0, true, true},   {10, 6, 8, true, true},  {11, 0, 0, true, true},
                        {9, 9, 0, false, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(noErr, TBSetSystemVersion(c.major, c.minor, c.bugFix));
    // Without this the answers of the first row would be kept for the rows after it.
    support::ResetSystemVersionAnswers();
    EXPECT_EQ(RunningOn104OrLater() != 0, c.on104) << c.major << "." << c.minor;
    EXPECT_EQ(RunningOn105OrLater() != 0, c.on105) << c.major << "." << c.minor;
  }
}

TEST_F(VersionTests, FirstAnswerIsKeptForTheProcess) {
  ASSERT_EQ(noErr, TBSetSystemVersion(10, 4, 11));
  support::ResetSystemVersionAnswers();
  EXPECT_FALSE(RunningOn105OrLater());
  ASSERT_EQ(noErr, TBSetSystemVersion(10, 5, 8));
  EXPECT_FALSE(RunningOn105OrLater());
  // This question is asked here for the first time in the test. It is true for both 10.4.11 and
  // 10.5.8, so it holds whichever version it is answered from.
  EXPECT_TRUE(RunningOn104OrLater());
}

namespace {

struct HelpSeen {
  int calls = 0;
  std::string book, page, anchor;
};
// Global because recordHelp is a plain function and ignores its context pointer. It is emptied
// before each case so that the call count starts from 0.
HelpSeen gHelp;

// Null pointers are recorded as "<null>", since a std::string can't be made from null and an empty
// string would hide the difference.
void recordHelp(void*, const char* book, const char* page, const char* anchor) {
  ++gHelp.calls;
  gHelp.book = book ? book : "<null>";
  gHelp.page = page ? page : "<null>";
  gHelp.anchor = anchor ? anchor : "<null>";
}

}  // namespace

TEST(DisplayHelp, OpensPagesAndAnchorsOfTheBundlesBook) {
  TBPresenter p{};
  p.help = recordHelp;
  TBSetPresenter(&p);
  gHelp = {};
  CFRef<CFBundleRef> bundle = testBundle("Localized.bundle");
  CFRef<CFBundleRef> noHelp = testBundle("NoHelp.bundle");
  CFRef<CFBundleRef> badHelp = testBundle("BadHelp.bundle");
  ASSERT_TRUE(bundle && noHelp && badHelp);
  EXPECT_EQ(DisplayHelp(nullptr, CFSTR("page.htm"), nullptr), paramErr);
  EXPECT_EQ(DisplayHelp(noHelp.get(), CFSTR("page.htm"), nullptr), paramErr);
  EXPECT_EQ(DisplayHelp(badHelp.get(), CFSTR("page.htm"), nullptr), paramErr);
  // The three refused bundles must fail before the presenter is reached, not merely return an
  // error after it.
  EXPECT_EQ(gHelp.calls, 0);

  struct Case {
    CFStringRef page, anchor;
    const char* expectedPage;
    const char* expectedAnchor;
  };
  // Page and anchor are each optional. With neither, the book itself is still opened and both
  // arrive as null.
  const Case cases[] = {{CFSTR("topics/a.htm"), nullptr, "topics/a.htm", "<null>"},
                        {CFSTR("topics/a.htm"), CFSTR("x"), "topics/a.htm", "x"},
                        {nullptr, CFSTR("x"), "<null>", "x"},
                        {nullptr, nullptr, "<null>", "<null>"}};
  for (const Case& c : cases) {
    gHelp = {};
    EXPECT_EQ(DisplayHelp(bundle.get(), c.page, c.anchor), noErr);
    EXPECT_EQ(gHelp.calls, 1);
    EXPECT_EQ(gHelp.book, "Test Help");
    EXPECT_EQ(gHelp.page, c.expectedPage);
    EXPECT_EQ(gHelp.anchor, c.expectedAnchor);
  }
  // The presenter is a local variable, so it is unregistered before it goes out of scope.
  TBSetPresenter(nullptr);
}

TEST_F(LocalizedTexts, EmbedAndShowMakesTheControlVisibleInItsContainer) {
  ControlRef container = pane(Rect{100, 10, 300, 300});
  ControlRef child = pane(Rect{110, 20, 130, 100});
  // Hidden first, so that being visible afterwards can only come from the call.
  SetControlVisibility(child, false, false);
  EXPECT_EQ(EmbedAndShowControl(child, container), noErr);
  EXPECT_EQ(HIViewGetSuperview(child), container);
  EXPECT_TRUE(IsControlVisible(child));

  ControlRef other = pane(Rect{110, 20, 130, 100});
  SetControlVisibility(other, false, false);
  EXPECT_NE(EmbedAndShowControl(other, nullptr), noErr);
  // A control that couldn't be embedded must stay hidden; showing it would leave it visible
  // outside any intended container.
  EXPECT_FALSE(IsControlVisible(other));
}

TEST_F(LocalizedTexts, AppendViewMovesTheSubviewsIntoTheDestination) {
  WindowRef source = nullptr;
  Rect bounds{0, 0, 300, 300};
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &source));
  ControlRef view = nullptr;
  Rect viewBounds{10, 10, 50, 200};
  ASSERT_EQ(noErr, CreateUserPaneControl(source, &viewBounds, 0, &view));
  ControlID id{PDE_FOUR_CHAR('S', 'P', 'D', 'E'), 7};
  SetControlID(view, &id);
  ControlRef a = nullptr, b = nullptr;
  Rect ra{12, 12, 20, 40}, rb{22, 12, 30, 40};
  ASSERT_EQ(noErr, CreateUserPaneControl(source, &ra, 0, &a));
  ASSERT_EQ(noErr, CreateUserPaneControl(source, &rb, 0, &b));
  // Embedded in the order a, b, which the move has to preserve.
  ASSERT_EQ(noErr, EmbedControl(a, view));
  ASSERT_EQ(noErr, EmbedControl(b, view));

  ControlRef destination = pane(Rect{0, 0, 200, 300});
  float top = 5;
  ControlID missing{PDE_FOUR_CHAR('S', 'P', 'D', 'E'), 8};
  // A failed lookup leaves the running top position alone, so a caller can go on with the next
  // view.
  EXPECT_EQ(AppendViewFromWindowAndUnpack(destination, source, missing, &top), errUnknownControl);
  EXPECT_EQ(top, 5.0f);
  EXPECT_EQ(AppendViewFromWindowAndUnpack(destination, source, id, nullptr), paramErr);

  // Finding a and b in the destination afterwards also shows that the two refused calls moved
  // nothing out of the source view.
  EXPECT_EQ(AppendViewFromWindowAndUnpack(destination, source, id, &top), noErr);
  EXPECT_EQ(top, 45.0f);  // 5 + the view's height of 40
  EXPECT_EQ(HIViewGetFirstSubview(destination), a);
  EXPECT_EQ(HIViewGetNextView(a), b);
  EXPECT_EQ(HIViewGetFirstSubview(view), nullptr);
  // Disposed only after the last check on view, which still belongs to this window. The two moved
  // controls now belong to the destination and its window.
  DisposeWindow(source);
}

TEST_F(LocalizedTexts, TranslateViewMovesTheFrame) {
  ControlRef v = pane(Rect{10, 20, 30, 60});
  HIRect before{};
  ASSERT_EQ(noErr, HIViewGetFrame(v, &before));
  TranslateView(v, 3, -2);
  HIRect after{};
  ASSERT_EQ(noErr, HIViewGetFrame(v, &after));
  EXPECT_EQ(after.origin.x, before.origin.x + 3);
  EXPECT_EQ(after.origin.y, before.origin.y - 2);
  EXPECT_EQ(after.size.width, before.size.width);
  // A null view only has to be tolerated; there is nothing to check afterwards.
  TranslateView(nullptr, 1, 1);
}
