// User input: clicks update controls before the hit, typed keys go through the key filter and
// the text event, editing keys, Return and Escape, Tab, and input that cannot be delivered.
#include "ToolboxTestSupport.h"

namespace {

// A key filter that refuses commas and anything once the field holds three bytes, and records
// what it was asked.
std::vector<SInt16> gFiltered;
// The code is recorded before any verdict, so gFiltered lists refused characters as well as
// accepted ones, in the order they were asked about. Its checks run from the plainest refusal to
// the one that depends on what the field holds at that moment.
ControlKeyFilterResult ShortCodeFilter(ControlRef field, SInt16*, SInt16* charCode, EventModifiers*) {
  gFiltered.push_back(*charCode);
  if (*charCode == ',') return kControlKeyFilterBlockKey;
  ControlEditTextSelectionRec sel{};
  GetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof sel, &sel, nullptr);
  Size length = 0;
  GetControlDataSize(field, kControlEditTextPart, kControlEditTextTextTag, &length);
  // The codes of editing keys are exempt from the limit. Without this, Backspace in a full "abc"
  // with the caret at 3 would be blocked, and the field could not be shortened by keys.
  bool editing = *charCode == 8 || *charCode == 127 || *charCode == 28 || *charCode == 29;
  // Equal ends mean a bare caret, where a character would make the text longer. A real selection
  // passes even in a full field, because the character replaces it: "abc" with 1 to 2 selected
  // becomes "aZc", still three bytes.
  if (sel.selStart == sel.selEnd && length >= 3 && !editing) return kControlKeyFilterBlockKey;
  return kControlKeyFilterPassKey;
}

// Adds the recording key filter to the shown window. A test opts in by calling AttachFilter on its
// field; fields without it take characters unfiltered by ShortCodeFilter.
class InputTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The record is a global and outlives the fixture, so codes left by an earlier test would
    // otherwise turn up in this one's comparison.
    gFiltered.clear();
  }
  void AttachFilter(ControlRef field) {
    ControlKeyFilterUPP upp = NewControlKeyFilterUPP(ShortCodeFilter);
    // The tag's data is the UPP itself, so its address and size are passed. A failed ASSERT here
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(noErr, SetControlData(field, kControlEditTextPart, kControlEditTextKeyFilterTag, sizeof upp, &upp));
  }
};

TEST_F(InputTest, ClickUpdatesTheControlBeforeItsHitIsSent) {
  ControlRef box = nullptr, radio = nullptr;
  Rect r{10, 10, 28, 200};
  ASSERT_EQ(noErr, CreateCheckBoxControl(window, &r, S("Mask").get(), 0, true, &box));
  r = Rect{40, 10, 58, 200};
  ASSERT_EQ(noErr, CreateRadioButtonControl(window, &r, S("Prompt").get(), 0, true, &radio));
  std::vector<SInt32> seen;
  Probe probe;
  // The value is read inside the handler, at the moment the hit arrives. Reading it after the
  // click returned would not show whether the control changed before or after its hit was sent.
  probe.action = [&](EventHandlerCallRef, EventRef e) -> OSStatus {
    seen.push_back(GetControl32BitValue(ControlFromEvent(e)));
    return eventNotHandledErr;
  };
  probe.Install(GetWindowEventTarget(window), kEventClassControl, kEventControlHit);

  ASSERT_EQ(noErr, TBClickControl(box, nullptr));
  ASSERT_EQ(noErr, TBClickControl(box, nullptr));
  // Starts the third click from the mixed state, which the clicks before it do not produce; the
  // box is expected to go to 1 from there.
  SetControl32BitValue(box, kControlCheckBoxMixedValue);
  ASSERT_EQ(noErr, TBClickControl(box, nullptr));
  ASSERT_EQ(noErr, TBClickControl(radio, nullptr));
  ASSERT_EQ(noErr, TBClickControl(radio, nullptr));  // a radio button stays on
  // The check box starts at 0 and gives 1, 0, then 1 from mixed; the radio button gives 1 twice.
  // The second 1 also shows that a click which changes nothing still sends a hit.
  EXPECT_EQ((std::vector<SInt32>{1, 0, 1, 1, 1}), seen);
}

// Each obstacle is lifted before the next is put in place, so an error code can have only one
// cause. The button itself is never disabled or hidden; its state comes from the pane and the
// window around it.
TEST_F(InputTest, ControlsAUserCannotReachRefuseInputAndSendNothing) {
  ControlRef pane = Pane();
  ControlRef button = Button("OK", 1, Rect{110, 30, 130, 100});
  EmbedControl(button, pane);
  int hits = 0;
  Probe probe;
  probe.action = [&](EventHandlerCallRef, EventRef) -> OSStatus {
    ++hits;
    return eventNotHandledErr;
  };
  probe.Install(GetWindowEventTarget(window), kEventClassControl, kEventControlHit);

  DisableControl(pane);  // disabled through its embedder
  EXPECT_EQ(kTBControlNotEnabledErr, TBClickControl(button, nullptr));
  EnableControl(pane);
  HideControl(pane);
  EXPECT_EQ(kTBControlNotVisibleErr, TBClickControl(button, nullptr));
  ShowControl(pane);
  HideWindow(window);
  EXPECT_EQ(kTBControlNotVisibleErr, TBClickControl(button, nullptr));
  ShowWindow(window);
  // The button is reachable again here, so the refusal is about its kind and not its visibility.
  EXPECT_EQ(kTBWrongControlKindErr, TBChoosePopupItem(button, 1, nullptr));
  EXPECT_EQ(paramErr, TBClickControl(nullptr, nullptr));
  EXPECT_EQ(0, hits);
  // The same probe now counts one hit. This proves that the zero above came from refused clicks
  // and not from a handler that was never reached.
  EXPECT_EQ(noErr, TBClickControl(button, nullptr));
  EXPECT_EQ(1, hits);
}

// Neither probe has an action, so both log their name and return eventNotHandledErr. The text
// event thus goes on to the field, which is why "a" is inserted although a handler saw it first.
TEST_F(InputTest, TypedCharactersGoThroughFilterTextEventAndKeyUp) {
  ControlRef field = Field(501);
  AttachFilter(field);
  std::vector<std::string> log;
  Probe text, keyUp;
  text.name = "text";
  keyUp.name = "keyup";
  text.log = keyUp.log = &log;
  // The two probes listen at different levels, the text event at the field and key up at the
  // window, but share one log so that their order can be compared.
  text.Install(GetControlEventTarget(field), kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
  keyUp.Install(GetWindowEventTarget(window), kEventClassKeyboard, kEventRawKeyUp);
  ASSERT_EQ(noErr, TBFocusControl(field));

  TBInputOutcome outcome;
  ASSERT_EQ(noErr, TBTypeCharacter('a', &outcome));
  EXPECT_FALSE(outcome.refused);
  EXPECT_EQ((std::vector<std::string>{"text", "keyup"}), log);

  // A refused key is delivered (the filter had its say) but never inserted; key up still comes.
  log.clear();
  ASSERT_EQ(noErr, TBTypeCharacter(',', &outcome));
  EXPECT_TRUE(outcome.refused);
  EXPECT_EQ((std::vector<std::string>{"keyup"}), log);
  EXPECT_EQ("a", FieldText(field));

  // The call reports noErr although one character is refused: a refusal by the filter is not an
  // error of delivery.
  ASSERT_EQ(noErr, TBTypeText("bcd"));  // d is refused: the field is full
  EXPECT_EQ("abc", FieldText(field));
  // Five codes for five typed characters: the refused comma and d were asked about too, and none
  // was asked about twice.
  EXPECT_EQ((std::vector<SInt16>{'a', ',', 'b', 'c', 'd'}), gFiltered);
}

// Plain and password fields edit alike (a password field's text is rebuilt on every change, so
// that no old buffer keeps its characters).
TEST_F(InputTest, FullFieldTakesEditingKeysAndTypingOverASelection) {
  // One row: the selection to start from, the keys to send, and the text and caret expected
  // afterwards. The input needs no field argument because keys go to whichever field has the
  // focus.
  struct Case {
    const char* what;
    SInt16 selStart, selEnd;
    std::function<void()> input;
    const char* text;
    SInt16 caret;
  };
  const Case cases[] = {
      {"typing at the limit is refused", 3, 3, [] { TBTypeText("x"); }, "abc", 3},
      {"typing over a selection replaces it", 1, 2, [] { TBTypeText("Z"); }, "aZc", 2},
      {"backspace deletes before the caret", 3, 3, [] { TBPressKey(kTBKeyBackspace, nullptr); }, "ab", 2},
      {"backspace deletes the selection", 0, 2, [] { TBPressKey(kTBKeyBackspace, nullptr); }, "c", 0},
      {"forward delete deletes after the caret", 0, 0, [] { TBPressKey(kTBKeyDelete, nullptr); }, "bc", 0},
      {"forward delete at the end does nothing", 3, 3, [] { TBPressKey(kTBKeyDelete, nullptr); }, "abc", 3},
      {"left moves the caret", 2, 2, [] { TBPressKey(kTBKeyLeft, nullptr); }, "abc", 1},
      {"right collapses a selection to its end", 0, 2, [] { TBPressKey(kTBKeyRight, nullptr); }, "abc", 2},
      {"backspace at the start does nothing", 0, 0, [] { TBPressKey(kTBKeyBackspace, nullptr); }, "abc", 0},
      {"a character typed into the middle", 1, 1,
       [] {
         // Backspace with the caret at 1 removes the a and leaves "bc" with the caret at 0. Now
         // there is room under the filter's limit, so Q goes in at the front and the caret ends at
         // 1.
         TBPressKey(kTBKeyBackspace, nullptr);
         TBTypeText("Q");
       },
       "Qbc", 1},
  };
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "password field" : "edit field");
    ControlRef field = Field(password ? 122 : 126, password);
    AttachFilter(field);
    SetFieldText(field, "abc");
    // Focus is taken after the text is set; in an empty field the caret check that follows could
    // not tell the end from the start.
    ASSERT_EQ(noErr, TBFocusControl(field));
    EXPECT_EQ(3, Selection(field).selStart);  // a click puts the caret after the text
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Text and selection are both set again for each row, so a row does not depend on what the
      // one before it left behind.
      SetFieldText(field, "abc");
      SetSelection(field, c.selStart, c.selEnd);
      c.input();
      EXPECT_EQ(c.text, FieldText(field));
      EXPECT_EQ(c.caret, Selection(field).selStart);
      EXPECT_EQ(c.caret, Selection(field).selEnd);
    }
    // A character of two units goes as a whole.
    SetFieldText(field, "a\xF0\x9F\x98\x80");
    // The bytes F0 9F 98 80 are one character held as a surrogate pair. Removing a single unit
    // would leave half a pair behind instead of "a".
    ASSERT_EQ(noErr, TBPressKey(kTBKeyBackspace, nullptr));
    EXPECT_EQ("a", FieldText(field));
    // The next pass puts its field in the same rectangle of the same window, so this one is
    // removed first.
    DisposeControl(field);
  }
}

// Text set into a field is cut at the field's length (selection offsets are 16-bit) and typing
// past it is refused with a beep, for plain and password fields alike.
TEST_F(InputTest, FieldsKeepAtMostTheirLengthOfText) {
  // The largest value of an SInt16, so a caret after the last unit can still be expressed as a
  // selection offset.
  constexpr size_t kLength = 32767;
  // Reads with a buffer of 40000 bytes, because FieldText stops at 511 and could not show where
  // the long text was cut.
  auto text = [](ControlRef field) {
    std::string bytes(40000, '\0');
    Size size = 0;
    if (GetControlData(field, kControlEntireControl, kControlEditTextTextTag, static_cast<Size>(bytes.size()),
                       bytes.data(), &size) != noErr)
      return std::string("<error>");
    bytes.resize(static_cast<size_t>(size));
    return bytes;
  };
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "password field" : "edit field");
    ControlRef field = Field(501, password);
    const std::string tooLong(40000, 'k');
    ASSERT_EQ(noErr, SetControlData(field, kControlEntireControl, kControlEditTextTextTag,
                                    static_cast<Size>(tooLong.size()), tooLong.data()));
    EXPECT_EQ(std::string(kLength, 'k'), text(field));
    ASSERT_EQ(noErr, TBFocusControl(field));
    // Drops what the presenter was told earlier, such as during the window's setup, so that the
    // beep must come from the typing below.
    presenter.lines.clear();
    SetSelection(field, 5, 5);
    ASSERT_EQ(noErr, TBTypeText("x"));
    EXPECT_EQ(std::string(kLength, 'k'), text(field));
    EXPECT_EQ((std::vector<std::string>{"beep"}), presenter.lines);
    // One unit fewer leaves room for exactly one more.
    SetSelection(field, 0, 1);
    // Deletes the one selected unit and brings the length to 32766. The x then fits at offset 5: 5
    // + 1 + 32761 units make 32767 again.
    ASSERT_EQ(noErr, TBPressKey(kTBKeyBackspace, nullptr));
    SetSelection(field, 5, 5);
    ASSERT_EQ(noErr, TBTypeText("x"));
    EXPECT_EQ(std::string(5, 'k') + "x" + std::string(kLength - 6, 'k'), text(field));
    DisposeControl(field);
  }
}

TEST_F(InputTest, HomeAndEndPutTheCaretAtTheEndsOfTheText) {
  ControlRef field = Field(501);
  ASSERT_EQ(noErr, TBFocusControl(field));
  struct Case {
    const char* what;
    const char* text;
    SInt16 selStart, selEnd;
    TBKey key;
    SInt16 caret;
  };
  // Carets count UTF-16 units, not bytes or characters: the text with the surrogate pair is five
  // bytes of UTF-8 but 1 + 2 units, so End lands at 3.
  const Case cases[] = {
      {"home from the end", "abc", 3, 3, kTBKeyHome, 0},
      {"home collapses a selection", "abc", 1, 2, kTBKeyHome, 0},
      {"end from the start", "abc", 0, 0, kTBKeyEnd, 3},
      {"end collapses a selection", "abc", 0, 2, kTBKeyEnd, 3},
      {"end after a surrogate pair", "a\xF0\x9F\x98\x80", 0, 0, kTBKeyEnd, 3},
      {"home in an empty field", "", 0, 0, kTBKeyHome, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFieldText(field, c.text);
    SetSelection(field, c.selStart, c.selEnd);
    TBInputOutcome outcome{};
    ASSERT_EQ(noErr, TBPressKey(c.key, &outcome));
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(c.text, FieldText(field));
    EXPECT_EQ(c.caret, Selection(field).selStart);
    EXPECT_EQ(c.caret, Selection(field).selEnd);
  }
}

TEST_F(InputTest, NonAsciiTextIsInsertedAsUtf16AndReadBackAsUtf8) {
  ControlRef field = Field(501);
  ASSERT_EQ(noErr, TBFocusControl(field));
  ASSERT_EQ(noErr, TBTypeText("Zoë 😀"));
  EXPECT_EQ("Zoë 😀", FieldText(field));
  // Z, o, ë and the space take one unit each, which makes four, and the emoji adds two.
  EXPECT_EQ(6, Selection(field).selEnd);  // UTF-16 units: the emoji is two
  TBPressKey(kTBKeyBackspace, nullptr);   // takes the whole emoji
  EXPECT_EQ("Zoë ", FieldText(field));
  // C3 opens a two-byte UTF-8 sequence, but no second byte follows. The text is refused and the
  // field stays as it was.
  EXPECT_EQ(kTBBadTextErr, TBTypeText("\xC3"));
  EXPECT_EQ("Zoë ", FieldText(field));
}

TEST_F(InputTest, ReturnAndEscapePressTheWindowsButtonsAndTabMovesTheFocus) {
  ControlRef ok = Button("OK", 1), cancel = Button("Cancel", 2, Rect{10, 100, 30, 180});
  SetControlCommandID(ok, kHICommandOK);
  SetControlCommandID(cancel, kHICommandCancel);
  SetWindowDefaultButton(window, ok);
  SetWindowCancelButton(window, cancel);
  // The third field is hidden, so Tab from the second has to pass over it before it returns to the
  // first. The buttons, though made earlier, are not stops either.
  ControlRef first = Field(501), second = Field(503, false, Rect{70, 10, 92, 200});
  ControlRef hidden = Field(504, false, Rect{100, 10, 122, 200});
  HideControl(hidden);
  std::vector<UInt32> commands;
  Probe probe;
  // Returning noErr claims the command; this is the status that the outcome reports back after
  // Return.
  probe.action = [&](EventHandlerCallRef, EventRef e) -> OSStatus {
    commands.push_back(CommandFromEvent(e));
    return noErr;
  };
  probe.Install(GetWindowEventTarget(window), kEventClassCommand, kEventCommandProcess);

  ASSERT_EQ(noErr, SetKeyboardFocus(window, first, kControlEditTextPart));
  ASSERT_EQ(noErr, TBPressKey(kTBKeyTab, nullptr));
  ControlRef focus = nullptr;
  GetKeyboardFocus(window, &focus);
  EXPECT_EQ(second, focus);
  TBPressKey(kTBKeyTab, nullptr);  // skips the hidden field and wraps round
  GetKeyboardFocus(window, &focus);
  EXPECT_EQ(first, focus);

  TBInputOutcome outcome;
  ASSERT_EQ(noErr, TBPressKey(kTBKeyReturn, &outcome));
  EXPECT_TRUE(outcome.commandSent);
  EXPECT_EQ(noErr, outcome.commandStatus);
  ASSERT_EQ(noErr, TBPressKey(kTBKeyEscape, nullptr));
  DisableControl(ok);
  TBPressKey(kTBKeyReturn, nullptr);  // a disabled default button is not pressed
  // Three presses but two commands: the Return sent while OK was disabled adds nothing.
  EXPECT_EQ((std::vector<UInt32>{kHICommandOK, kHICommandCancel}), commands);
  // The first field had the focus for these keys, so this shows that none of them was typed into
  // it as a character.
  EXPECT_EQ("", FieldText(first));
}

TEST_F(InputTest, TypingNeedsAFocusedField) {
  ControlRef field = Field(501);
  EXPECT_EQ(kTBNoFocusErr, TBTypeText("a"));
  ASSERT_EQ(noErr, TBFocusControl(field));
  // Disabling gives up the focus, so typing fails with the same error as before any focus was set.
  DisableControl(field);  // takes the focus away
  EXPECT_EQ(kTBNoFocusErr, TBTypeText("a"));
  EXPECT_EQ(errCouldntSetFocus, SetKeyboardFocus(window, field, kControlEditTextPart));
  ControlRef button = Button("OK", 1);
  // Two different refusals: a disabled field could take the focus if it were enabled, while a push
  // button has no support for it at all.
  EXPECT_EQ(errControlDoesntSupportFocus, SetKeyboardFocus(window, button, kControlEditTextPart));
  EXPECT_EQ(kTBWrongControlKindErr, TBFocusControl(button));
}

TEST_F(InputTest, ChoosingPopupItemsSetsTheValueAndSendsTheItemsCommand) {
  ControlRef popup = nullptr;
  Rect r{10, 10, 30, 200};
  ASSERT_EQ(noErr, CreatePopupButtonControl(window, &r, nullptr, -12345, false, 0, 0, 0, &popup));
  // Items are added to the menu the control hands out and count from 1: "None" is 1, "Accounting
  // Enabled" 2 and the disabled one 3.
  MenuRef menu = GetControlPopupMenuHandle(popup);
  AppendMenuItemTextWithCFString(menu, S("None").get(), 0, 0, nullptr);
  AppendMenuItemTextWithCFString(menu, S("Accounting Enabled").get(), 0, FourCC("acct"), nullptr);
  AppendMenuItemTextWithCFString(menu, S("Disabled item").get(), kMenuItemAttrDisabled, 0, nullptr);

  TBInputOutcome outcome;
  ASSERT_EQ(noErr, TBChoosePopupItemWithText(popup, "Accounting Enabled", &outcome));
  EXPECT_EQ(2, GetControl32BitValue(popup));
  EXPECT_TRUE(outcome.commandSent);
  EXPECT_EQ(FourCC("acct"), outcome.commandID);
  // "None" was added with command 0, so choosing it sets the value but sends no command. The
  // outcome still holds the previous choice's result on entry, so commandSent must be written
  // anew.
  ASSERT_EQ(noErr, TBChoosePopupItem(popup, 1, &outcome));
  EXPECT_FALSE(outcome.commandSent);
  EXPECT_EQ(1, GetControl32BitValue(popup));
  EXPECT_EQ(kTBItemOutOfRangeErr, TBChoosePopupItem(popup, 4, nullptr));
  EXPECT_EQ(kTBItemOutOfRangeErr, TBChoosePopupItem(popup, 0, nullptr));
  EXPECT_EQ(kTBItemDisabledErr, TBChoosePopupItem(popup, 3, nullptr));
  EXPECT_EQ(kTBItemNotFoundErr, TBChoosePopupItemWithText(popup, "Tallimar", nullptr));
  // The five refused choices left the value at 1, as set by the last accepted one.
  EXPECT_EQ(1, GetControl32BitValue(popup));
}

TEST(InputNames, KeysAndControlIDsParse) {
  TBKey key{};
  EXPECT_TRUE(TBKeyFromName("backspace", &key));
  EXPECT_EQ(kTBKeyBackspace, key);
  EXPECT_TRUE(TBKeyFromName("escape", &key));
  EXPECT_EQ(kTBKeyEscape, key);
  EXPECT_TRUE(TBKeyFromName("home", &key));
  EXPECT_EQ(kTBKeyHome, key);
  EXPECT_TRUE(TBKeyFromName("end", &key));
  EXPECT_EQ(kTBKeyEnd, key);
  EXPECT_FALSE(TBKeyFromName("Return", &key));

  // The signature and id are compared only for rows that are expected to parse, so the zeros in
  // refused rows are placeholders.
  struct Case {
    const char* text;
    bool ok;
    OSType signature;
    SInt32 id;
  };
  // A signature shorter than four characters is padded with spaces at the end, so "SRV:1" gives
  // "SRV "; a leading space is refused. 2147483647 is the largest SInt32 and one more is refused.
  // The literal with \x7f is split in two because the a after it would otherwise be read as
  // another hex digit.
  const Case cases[] = {
      {"SRVa:101", true, FourCC("SRVa"), 101}, {"ok  :1", true, FourCC("ok  "), 1},
      {"SPDE:-5", true, FourCC("SPDE"), -5},   {"SRVa:2147483647", true, FourCC("SRVa"), 2147483647},
      {"SRVa:2147483648", false, 0, 0},        {"SRV:1", true, FourCC("SRV "), 1},
      {"pde:+3", true, FourCC("pde "), 3},     {" pde:3", false, 0, 0},
      {"SRVab:1", false, 0, 0},                {":1", false, 0, 0},
      {"SR\x7f" "a:1", false, 0, 0},
      {"SRVa:", false, 0, 0},                  {"SRVa:1x", false, 0, 0},
      {"SRVa101", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ControlID id{0, 0};
    EXPECT_EQ(c.ok, TBParseControlID(c.text, &id) != 0);
    if (c.ok) {
      EXPECT_EQ(c.signature, id.signature);
      EXPECT_EQ(c.id, id.id);
    }
  }
}

}  // namespace
