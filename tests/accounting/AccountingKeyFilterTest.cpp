// The key filter of the code fields: its refused characters and its byte limit, with and without
// a selection, for the fields it limits and the others.
#include <Accounting/AccountingKeyFilter.h>
#include <Plugin/AccountingContext.h>

#include <CoreFoundation/CFRef.h>
#include <Toolbox/Toolbox.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the beeps of one test; SetUp sets it back to 0, so the totals don't carry over from an
// earlier test.
int gBeeps = 0;
// Stands in for the system beep through the presenter that SetUp installs, and checks at each call
// that the filter asks for a duration of 10.
void countBeep(void*, SInt16 duration) {
  EXPECT_EQ(duration, 10);
  ++gBeeps;
}

// The filter takes no record as an argument and reads gContext instead, so the fixture puts its
// own record there and hands controls straight to the filter, without sending key events.
class KeyFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    TBPresenter presenter{};
    presenter.beep = countBeep;
    TBSetPresenter(&presenter);
    gBeeps = 0;
    Rect bounds{0, 0, 200, 300};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window_), noErr);
    // Mode 3 gives the code fields their full limit; a test about another mode overwrites it.
    record_.accountingMode = 3;
    saved_ = gContext;
    gContext = &record_;
  }
  void TearDown() override {
    // record_ dies with the fixture, so gContext must stop naming it here.
    gContext = saved_;
    DisposeWindow(window_);
    TBSetPresenter(nullptr);
  }

  // A field with the given ID number holding text, the caret at the end or a selection.
  ControlRef field(SInt32 number, const std::string& text, bool password = false, SInt16 selStart = -1,
                   SInt16 selEnd = -1) {
    Rect bounds{10, 10, 32, 200};
    CFRef<CFStringRef> initial(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
    ControlRef control = nullptr;
    EXPECT_EQ(CreateEditUnicodeTextControl(window_, &bounds, initial.get(), password, nullptr, &control), noErr);
    ControlID id{PDE_FOUR_CHAR('S', 'R', 'V', 'a'), number};
    SetControlID(control, &id);
    // The selection is counted in UTF-16 units, not bytes: sixteen accented letters put the caret
    // at 16 although they take 32 bytes.
    SInt16 end = static_cast<SInt16>(CFStringGetLength(initial.get()));
    // Equal start and end make a plain caret; -1 for either one stands for the end of the text.
    ControlEditTextSelectionRec selection{selStart < 0 ? end : selStart, selEnd < 0 ? end : selEnd};
    SetControlData(control, kControlEntireControl, kControlEditTextSelectionTag, sizeof selection, &selection);
    return control;
  }

  // The key code and modifiers stay 0, so the verdict can rest only on the character, the field
  // and gContext.
  static bool passes(ControlRef control, SInt16 character) {
    SInt16 keyCode = 0;
    SInt16 charCode = character;
    EventModifiers modifiers = 0;
    return accountKeyFilter(control, &keyCode, &charCode, &modifiers) == kControlKeyFilterPassKey;
  }

  WindowRef window_ = nullptr;
  AccountingContext record_{};
  AccountingContext* saved_ = nullptr;
};

TEST_F(KeyFilter, RefusesTheFifteenCharactersAtAnyLengthAndBeeps) {
  // An empty field is below the limit, so a refusal here is due to the character itself.
  ControlRef empty = field(122, "");
  for (char c : std::string(",\"':;/\\|{}[]><?")) {
    EXPECT_FALSE(passes(empty, c)) << c;
  }
  EXPECT_EQ(gBeeps, 15);
}

TEST_F(KeyFilter, PassesOtherCharactersBelowTheLimit) {
  ControlRef control = field(503, "abc");
  // 0xFFFD does not fit a signed 16-bit value and arrives as -3, so this also covers a negative
  // character code. Tab and return pass here but are refused at 32 bytes in the next test.
  const SInt16 accepted[] = {'a', 'Z', '0', '9', ' ', '-', '.', '_', '@', '+', 0x00E9, 0x4E2D, static_cast<SInt16>(0xFFFD), 9, 13};
  for (SInt16 c : accepted) EXPECT_TRUE(passes(control, c)) << c;
  EXPECT_EQ(gBeeps, 0);
}

TEST_F(KeyFilter, StopsAtThirtyTwoBytesUnlessTextIsSelected) {
  struct Case {
    const char* name;
    std::string text;
    SInt16 selStart, selEnd;
    SInt16 key;
    bool passes;
  };
  const std::string full(32, 'x');
  std::string sixteenAccents;
  for (int i = 0; i < 16; ++i) sixteenAccents += "\xC3\xA9";  // 32 bytes, 16 characters
  const Case cases[] = {
      {"31 bytes take one more", std::string(31, 'x'), -1, -1, 'a', true},
      {"32 bytes refuse a letter", full, -1, -1, 'a', false},
      {"32 bytes refuse tab", full, -1, -1, 9, false},
      {"32 bytes refuse return", full, -1, -1, 13, false},
      {"32 bytes pass backspace", full, -1, -1, 8, true},
      {"32 bytes pass forward delete", full, -1, -1, 127, true},
      {"32 bytes pass left arrow", full, -1, -1, 28, true},
      {"32 bytes pass right arrow", full, -1, -1, 29, true},
      {"32 bytes with a selection take a letter", full, 3, 5, 'a', true},
      {"a selection does not admit a refused character", full, 3, 5, '?', false},
      // Sixteen two-byte characters are 32 bytes although the field shows 16 characters.
      {"the limit counts bytes", sixteenAccents, -1, -1, 'a', false},
  };
  for (const Case& c : cases) {
    // A password field must give the same verdicts, so its limit has to be measured on the real
    // text.
    for (bool password : {false, true}) {
      ControlRef control = field(126, c.text, password, c.selStart, c.selEnd);
      EXPECT_EQ(passes(control, c.key), c.passes) << c.name << (password ? " (password field)" : "");
    }
  }
}

TEST_F(KeyFilter, LimitIsZeroOutsideTheCodeFieldsAndWhenAccountingIsOff) {
  struct Case {
    SInt32 mode;
    SInt32 field;
    bool letterPasses;
  };
  const Case cases[] = {
      {2, 122, true}, {3, 126, true}, {9, 501, true}, {3, 503, true},
      {1, 122, false},  // accounting off: only the editing keys
      {4, 122, false},
      {3, 127, false},  // not a code field
      {3, 9998, false},
  };
  for (const Case& c : cases) {
    record_.accountingMode = c.mode;
    // With no text in the field, a refused 'a' means the limit is 0: zero bytes already reach it.
    ControlRef control = field(c.field, "");
    EXPECT_EQ(passes(control, 'a'), c.letterPasses) << "mode " << c.mode << " field " << c.field;
    EXPECT_TRUE(passes(control, 8)) << "backspace always passes";
  }
}

// record_ keeps mode 3 throughout, so the change from refusing to passing 'a' comes from gContext
// alone.
TEST_F(KeyFilter, ReadsTheNewestRecordNotTheFieldsOwn) {
  ControlRef control = field(122, "");
  gContext = nullptr;
  EXPECT_FALSE(passes(control, 'a')) << "no record: limit 0";
  AccountingContext newer{};
  newer.accountingMode = 2;
  gContext = &newer;
  EXPECT_TRUE(passes(control, 'a'));
}

}  // namespace
