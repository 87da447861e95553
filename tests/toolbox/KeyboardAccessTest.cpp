// Full keyboard access: the focus order through every control a user works from the keyboard,
// Space on each kind, Up and Down in a radio group, the keys of an open popup menu, what key
// filters see, and the focus ring's repaint.
#include "ToolboxTestSupport.h"

namespace {

std::vector<SInt16> gFiltered;
std::vector<EventModifiers> gModifiers;
ControlKeyFilterResult RecordingFilter(ControlRef, SInt16*, SInt16* charCode, EventModifiers* modifiers) {
  gFiltered.push_back(*charCode);
  gModifiers.push_back(*modifiers);
  return kControlKeyFilterPassKey;
}

std::vector<uint8_t> Pixels(WindowRef window) {
  TBWindowPixels p{};
  EXPECT_EQ(noErr, TBGetWindowPixels(window, &p));
  const auto* bytes = static_cast<const uint8_t*>(p.data);
  return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(p.stride) * p.height);
}

class KeyboardAccessTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    gFiltered.clear();
    gModifiers.clear();
    TBSetFullKeyboardAccess(true);
    hits.action = [this](EventHandlerCallRef, EventRef e) -> OSStatus {
      hitIDs.push_back(IDOf(ControlFromEvent(e)));
      return eventNotHandledErr;
    };
    hits.Install(GetWindowEventTarget(window), kEventClassControl, kEventControlHit);
  }
  void TearDown() override {
    TBSetFullKeyboardAccess(false);
    WindowTest::TearDown();
  }

  static SInt32 IDOf(ControlRef c) {
    ControlID id{};
    if (!c || GetControlID(c, &id) != noErr) return 0;
    return id.id;
  }
  SInt32 FocusID() {
    ControlRef focus = nullptr;
    GetKeyboardFocus(window, &focus);
    return IDOf(focus);
  }
  void Name(ControlRef c, SInt32 id) {
    ControlID cid{FourCC("SRVa"), id};
    SetControlID(c, &cid);
  }
  ControlRef Check(SInt32 id, Rect r) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateCheckBoxControl(window, &r, S("Box").get(), 0, true, &c));
    Name(c, id);
    return c;
  }
  ControlRef Radio(SInt32 id, Rect r, SInt32 value = 0) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateRadioButtonControl(window, &r, S("Radio").get(), value, true, &c));
    Name(c, id);
    return c;
  }
  // A popup with the items; "-" before a text makes that item disabled.
  ControlRef Popup(SInt32 id, Rect r, std::vector<std::string> items, SInt32 value = 1) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreatePopupButtonControl(window, &r, nullptr, -12345, false, 0, 0, 0, &c));
    Name(c, id);
    for (const std::string& item : items) {
      bool off = item[0] == '-';
      AppendMenuItemTextWithCFString(GetControlPopupMenuHandle(c), S(off ? item.c_str() + 1 : item.c_str()).get(),
                                     off ? kMenuItemAttrDisabled : 0, 0, nullptr);
    }
    SetControl32BitMaximum(c, static_cast<SInt32>(items.size()));
    SetControl32BitValue(c, value);
    return c;
  }
  ControlRef Text(Rect r) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateStaticTextControl(window, &r, S("Label").get(), nullptr, &c));
    return c;
  }
  std::vector<SInt32> Walk(TBKey key, int presses) {
    std::vector<SInt32> seen;
    for (int i = 0; i < presses; ++i) {
      EXPECT_EQ(noErr, TBPressKey(key, nullptr));
      seen.push_back(FocusID());
    }
    return seen;
  }

  Probe hits;
  std::vector<SInt32> hitIDs;
};

// The order is the reading order of each embedder, whatever order the controls were made in:
// rows from the top (a control a little lower than its neighbour reads in the same row), each
// row from the left, an embedder's controls at the embedder's place; hidden, disabled and inert
// controls are passed over, and both directions wrap round.
TEST_F(KeyboardAccessTest, TabAndShiftTabFollowTheReadingOrder) {
  Button("OK", 9, Rect{250, 300, 270, 380});
  Button("Cancel", 8, Rect{250, 200, 270, 280});
  Field(2, false, Rect{12, 120, 34, 300});  // two pixels lower than the popup left of it: same row
  Popup(1, Rect{10, 10, 30, 110}, {"None", "Enabled"});
  Text(Rect{40, 10, 56, 100});
  ControlRef pane = Pane(Rect{60, 10, 200, 380});
  ControlRef inner2 = Check(4, Rect{40, 10, 58, 200});
  ControlRef inner1 = Radio(3, Rect{10, 10, 28, 200}, 1);
  ControlRef hidden = Check(50, Rect{70, 10, 88, 200});
  ControlRef disabled = Check(51, Rect{100, 10, 118, 200});
  for (ControlRef c : {inner2, inner1, hidden, disabled}) EmbedControl(c, pane);
  HideControl(hidden);
  DisableControl(disabled);
  Check(5, Rect{210, 10, 228, 200});

  EXPECT_EQ((std::vector<SInt32>{1, 2, 3, 4, 5, 8, 9, 1}), Walk(kTBKeyTab, 8));
  EXPECT_EQ((std::vector<SInt32>{9, 8, 5, 4, 3, 2, 1, 9}), Walk(kTBKeyShiftTab, 8));

  // Without full keyboard access only the fields take the focus, in the same order.
  TBSetFullKeyboardAccess(false);
  ClearKeyboardFocus(window);
  Field(6, false, Rect{230, 10, 252, 100});
  EXPECT_EQ((std::vector<SInt32>{2, 6, 2}), Walk(kTBKeyTab, 3));
  EXPECT_EQ((std::vector<SInt32>{6, 2}), Walk(kTBKeyShiftTab, 2));
  EXPECT_TRUE(hitIDs.empty());
}

// Space gives each kind what a click gives it (the same hit, and a push button's command), a
// popup's menu opens instead, and a focused field takes a space as typed text.
TEST_F(KeyboardAccessTest, SpacePressesTheFocusedControlAsAClickWould) {
  ControlRef button = Button("Print", 1);
  SetControlCommandID(button, kHICommandOK);
  ControlRef box = Check(2, Rect{40, 10, 58, 200});
  ControlRef radio = Radio(3, Rect{70, 10, 88, 200});
  ControlRef popup = Popup(4, Rect{100, 10, 120, 200}, {"None", "Enabled"});
  ControlRef field = Field(5, false, Rect{130, 10, 152, 200});
  struct Case {
    const char* name;
    ControlRef control;
    SInt32 valueAfter;
    std::vector<SInt32> hits;
    bool commandSent;
    bool menuOpen;
  };
  const Case cases[] = {
      {"push button", button, 0, {1}, true, false},
      {"check box", box, 1, {2}, false, false},
      {"radio button", radio, 1, {3}, false, false},
      {"popup", popup, 1, {}, false, true},
      {"field", field, 0, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hitIDs.clear();
    TBClosePopupMenu(window);
    ASSERT_EQ(noErr, SetKeyboardFocus(window, c.control, kControlFocusNextPart));
    TBInputOutcome outcome{};
    ASSERT_EQ(noErr, TBPressKey(kTBKeySpace, &outcome));
    EXPECT_EQ(c.valueAfter, GetControl32BitValue(c.control));
    EXPECT_EQ(c.hits, hitIDs);
    EXPECT_EQ(c.commandSent, static_cast<bool>(outcome.commandSent));
    EXPECT_EQ(c.menuOpen ? c.control : nullptr, TBGetOpenPopupMenu(window, nullptr));
  }
  EXPECT_EQ(" ", FieldText(field));
  // A second Space on the check box takes its tick away, as a second click does.
  ASSERT_EQ(noErr, SetKeyboardFocus(window, box, kControlFocusNextPart));
  TBPressKey(kTBKeySpace, nullptr);
  EXPECT_EQ(0, GetControl32BitValue(box));
  // Typing is for fields: a focused button takes no text.
  EXPECT_EQ(kTBNoFocusErr, TBTypeText("a"));
}

// Up and Down move the focus and the choice to the previous or next radio button of the group
// (its embedder's radio buttons, disabled ones passed over), wrapping round, through a click.
TEST_F(KeyboardAccessTest, UpAndDownMoveWithinTheRadioGroup) {
  ControlRef pane = Pane(Rect{10, 10, 200, 380});
  ControlRef first = Radio(110, Rect{10, 10, 28, 200}, 1);
  ControlRef off = Radio(115, Rect{40, 10, 58, 200});
  ControlRef second = Radio(120, Rect{70, 10, 88, 200});
  ControlRef box = Check(111, Rect{100, 10, 118, 200});
  for (ControlRef c : {first, off, second, box}) EmbedControl(c, pane);
  DisableControl(off);
  Radio(130, Rect{220, 10, 238, 200});  // another embedder: another group

  ASSERT_EQ(noErr, SetKeyboardFocus(window, first, kControlFocusNextPart));
  struct Step {
    TBKey key;
    SInt32 focus;
  };
  const Step steps[] = {{kTBKeyDown, 120}, {kTBKeyDown, 110}, {kTBKeyUp, 120}, {kTBKeyUp, 110}};
  for (const Step& s : steps) {
    ASSERT_EQ(noErr, TBPressKey(s.key, nullptr));
    EXPECT_EQ(s.focus, FocusID());
  }
  EXPECT_EQ((std::vector<SInt32>{120, 110, 120, 110}), hitIDs);
  EXPECT_EQ(1, GetControl32BitValue(first));
  EXPECT_EQ(1, GetControl32BitValue(second));  // clearing the other one is the pane's handler's work
  EXPECT_EQ(0, GetControl32BitValue(off));

  // On a check box, or a radio button alone in its group, the arrows do nothing.
  hitIDs.clear();
  ASSERT_EQ(noErr, SetKeyboardFocus(window, box, kControlFocusNextPart));
  TBPressKey(kTBKeyDown, nullptr);
  EXPECT_EQ(111, FocusID());
  TBPressKey(kTBKeyTab, nullptr);
  EXPECT_EQ(130, FocusID());
  TBPressKey(kTBKeyUp, nullptr);
  EXPECT_EQ(130, FocusID());
  EXPECT_TRUE(hitIDs.empty());
}

// An open menu takes the keys: Up and Down pass over disabled items and stop at the ends,
// Escape closes it with nothing chosen, Return and Space choose the highlighted item with the
// same hit as a choice by the mouse; other input closes it.
TEST_F(KeyboardAccessTest, AnOpenMenuTakesTheKeys) {
  ControlRef popup = Popup(101, Rect{10, 10, 30, 200}, {"None", "-Tallimar", "Accounting Enabled"});
  ControlRef field = Field(5, false, Rect{130, 10, 152, 200});
  ASSERT_EQ(noErr, SetKeyboardFocus(window, popup, kControlFocusNextPart));
  MenuItemIndex lit = 0;

  struct Step {
    const char* name;
    TBKey key;
    bool open;
    MenuItemIndex highlighted;
  };
  const Step steps[] = {
      {"space opens at the chosen item", kTBKeySpace, true, 1},
      {"up stops at the top", kTBKeyUp, true, 1},
      {"down passes over the disabled item", kTBKeyDown, true, 3},
      {"down stops at the bottom", kTBKeyDown, true, 3},
      {"tab does nothing", kTBKeyTab, true, 3},
      {"escape closes", kTBKeyEscape, false, 0},
      {"space opens again", kTBKeySpace, true, 1},
      {"down", kTBKeyDown, true, 3},
      {"return chooses", kTBKeyReturn, false, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(noErr, TBPressKey(s.key, nullptr));
    EXPECT_EQ(s.open ? popup : nullptr, TBGetOpenPopupMenu(window, &lit));
    EXPECT_EQ(s.highlighted, lit);
    if (s.key != kTBKeyReturn) {
      EXPECT_TRUE(hitIDs.empty());
    }
  }
  EXPECT_EQ(3, GetControl32BitValue(popup));
  EXPECT_EQ((std::vector<SInt32>{101}), hitIDs);
  EXPECT_EQ(101, FocusID());  // the focus stays on the popup

  // The mouse's way: highlight, then choose; a disabled item is not chosen and the menu stays.
  ASSERT_EQ(noErr, TBOpenPopupMenu(popup));
  EXPECT_EQ(3u, (TBGetOpenPopupMenu(window, &lit), lit));
  ASSERT_EQ(noErr, TBHighlightMenuItem(window, 2));
  EXPECT_EQ(kTBItemDisabledErr, TBChooseHighlightedMenuItem(window, nullptr));
  EXPECT_EQ(popup, TBGetOpenPopupMenu(window, nullptr));
  EXPECT_EQ(kTBItemOutOfRangeErr, TBHighlightMenuItem(window, 4));
  ASSERT_EQ(noErr, TBHighlightMenuItem(window, 1));
  TBInputOutcome outcome{};
  ASSERT_EQ(noErr, TBChooseHighlightedMenuItem(window, &outcome));
  EXPECT_EQ(1, GetControl32BitValue(popup));
  EXPECT_EQ(nullptr, TBGetOpenPopupMenu(window, nullptr));
  EXPECT_EQ(kTBNoOpenMenuErr, TBChooseHighlightedMenuItem(window, nullptr));
  EXPECT_EQ(kTBNoOpenMenuErr, TBHighlightMenuItem(window, 1));

  // A click elsewhere closes the menu with nothing chosen; so does the popup going away.
  ASSERT_EQ(noErr, TBOpenPopupMenu(popup));
  ASSERT_EQ(noErr, TBFocusControl(field));
  EXPECT_EQ(nullptr, TBGetOpenPopupMenu(window, nullptr));
  ASSERT_EQ(noErr, TBOpenPopupMenu(popup));
  DisposeControl(popup);
  EXPECT_EQ(nullptr, TBGetOpenPopupMenu(window, nullptr));
  EXPECT_EQ(noErr, TBPressKey(kTBKeyReturn, nullptr));

  // Only a popup button opens a menu, and only an enabled one with items.
  ControlRef button = Button("OK", 1);
  EXPECT_EQ(kTBWrongControlKindErr, TBOpenPopupMenu(button));
  ControlRef empty = Popup(102, Rect{40, 210, 60, 380}, {});
  EXPECT_EQ(kTBItemOutOfRangeErr, TBOpenPopupMenu(empty));
  ControlRef off = Popup(103, Rect{70, 210, 90, 380}, {"One"});
  DisableControl(off);
  EXPECT_EQ(kTBControlNotEnabledErr, TBOpenPopupMenu(off));
  EXPECT_EQ(paramErr, TBOpenPopupMenu(nullptr));
  EXPECT_EQ(nullptr, TBGetOpenPopupMenu(nullptr, nullptr));
}

// A field's key filter sees the keys it saw before, Shift+Tab with its modifier; keys that go to
// a focused button or box never reach a filter.
TEST_F(KeyboardAccessTest, KeyFiltersSeeTheFieldsKeysOnly) {
  ControlRef field = Field(501);
  ControlKeyFilterUPP upp = NewControlKeyFilterUPP(RecordingFilter);
  ASSERT_EQ(noErr, SetControlData(field, kControlEditTextPart, kControlEditTextKeyFilterTag, sizeof upp, &upp));
  ControlRef box = Check(2, Rect{70, 10, 88, 200});
  ASSERT_EQ(noErr, TBFocusControl(field));
  TBTypeText("a");
  TBPressKey(kTBKeyBackspace, nullptr);
  TBPressKey(kTBKeySpace, nullptr);
  TBPressKey(kTBKeyUp, nullptr);
  TBPressKey(kTBKeyTab, nullptr);  // to the box
  EXPECT_EQ(2, FocusID());
  for (TBKey key : {kTBKeySpace, kTBKeyUp, kTBKeyDown, kTBKeyLeft, kTBKeyBackspace, kTBKeyReturn}) TBPressKey(key, nullptr);
  TBPressKey(kTBKeyShiftTab, nullptr);  // back to the field
  EXPECT_EQ(501, FocusID());
  TBPressKey(kTBKeyShiftTab, nullptr);
  EXPECT_EQ((std::vector<SInt16>{'a', 8, ' ', 30, 9, 9}), gFiltered);
  EXPECT_EQ((std::vector<EventModifiers>{0, 0, 0, 0, 0, shiftKey}), gModifiers);
  EXPECT_EQ(" ", FieldText(field));
  EXPECT_EQ(1, GetControl32BitValue(box));
}

// The ring round a focused button is painted, and moving the focus damages both the control
// losing the ring and the one gaining it: a repaint of the damage leaves the pixels a whole
// repaint does, with no ring left behind.
TEST_F(KeyboardAccessTest, TheFocusRingIsPaintedAndRepaintedWhereItMoves) {
  ControlRef ok = Button("OK", 1, Rect{100, 100, 120, 180});
  ControlRef cancel = Button("Cancel", 2, Rect{100, 200, 120, 280});
  ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
  const std::vector<uint8_t> unfocused = Pixels(window);
  ASSERT_EQ(noErr, SetKeyboardFocus(window, ok, kControlFocusNextPart));
  ASSERT_EQ(noErr, TBRepaintWindowDamage(window, nullptr));
  const std::vector<uint8_t> ringOnOK = Pixels(window);
  EXPECT_FALSE(ringOnOK == unfocused) << "no focus ring was painted";
  ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
  EXPECT_TRUE(ringOnOK == Pixels(window));

  TBPressKey(kTBKeyTab, nullptr);
  ASSERT_EQ(cancel, (GetKeyboardFocus(window, &ok), ok));
  ASSERT_EQ(noErr, TBRepaintWindowDamage(window, nullptr));
  std::vector<uint8_t> partial = Pixels(window);
  ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
  EXPECT_TRUE(partial == Pixels(window)) << "the partial repaint left other pixels than a whole one";
  ClearKeyboardFocus(window);
  ASSERT_EQ(noErr, TBRepaintWindowDamage(window, nullptr));
  EXPECT_TRUE(unfocused == Pixels(window)) << "a ring was left behind";
}

}  // namespace
