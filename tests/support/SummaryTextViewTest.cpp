// The summary text view's settings and text, and tab panes switched by the tab's value.
#include "SupportTestWindow.h"

#include <Support/SummaryTextView.h>

#include <gtest/gtest.h>

using supporttest::utf8;

namespace {

class SummaryView : public supporttest::WindowTest {
 protected:
  // The type must be the one the tag stores, since its size is what the control is told. The value
  // starts zeroed, so a failed read reports an error and returns something defined.
  template <typename T>
  static T data(ControlRef c, ResType tag) {
    T value{};
    EXPECT_EQ(noErr, GetControlData(c, kControlEntireControl, tag, sizeof value, &value, nullptr));
    return value;
  }
  static std::string viewText(ControlRef c) {
    CFStringRef s = data<CFStringRef>(c, kYASTControlTextTag);
    // The text read from the control is the caller's to release. The owner lives until the
    // function returns, which keeps the string valid during the conversion.
    CFRef<CFStringRef> owned(s);
    return utf8(s);
  }
};

}  // namespace

TEST_F(SummaryView, SetupTurnsAPaneIntoAnEmptyViewOfTheSize) {
  ControlRef view = pane(Rect{10, 10, 200, 300});
  EXPECT_EQ(SetupTextViewControl(view, 12), noErr);
  EXPECT_EQ(data<Boolean>(view, kYASTControlFocusRingTag), false);
  // The size is kept as a 16.16 fixed-point number, so 12 points are stored as 786432.
  EXPECT_EQ(data<SInt32>(view, kYASTControlFontSizeTag), 12 * 65536);
  EXPECT_EQ(data<Boolean>(view, kYASTControlAttributeTag), false);
  EXPECT_EQ(data<Boolean>(view, kYASTControlRedrawTag), true);
  EXPECT_EQ(viewText(view), "");

  // A control of another kind refuses the kit, and nothing is set.
  ControlRef b = button("b");
  EXPECT_EQ(SetupTextViewControl(b, 12), errDataNotSupported);
  EXPECT_EQ(SetupTextViewControl(nullptr, 12), errUnknownControl);
}

TEST_F(SummaryView, UpdateReplacesTheTextAndKeepsRedrawOn) {
  ControlRef view = pane(Rect{10, 10, 200, 300});
  ASSERT_EQ(noErr, SetupTextViewControl(view, 10));
  EXPECT_EQ(UpdateSummaryTextView(view, CFSTR("Copies: 2\nColor: on")), noErr);
  EXPECT_EQ(viewText(view), "Copies: 2\nColor: on");
  EXPECT_EQ(data<Boolean>(view, kYASTControlRedrawTag), true);

  // Null is refused before anything is changed, so the earlier text stays.
  EXPECT_EQ(UpdateSummaryTextView(view, nullptr), paramErr);
  EXPECT_EQ(viewText(view), "Copies: 2\nColor: on");
  // A view that was never set up refuses the first setting and gets no text.
  ControlRef plain = button("p");
  EXPECT_EQ(UpdateSummaryTextView(plain, CFSTR("x")), errDataNotSupported);
}

namespace {

// The three states are kept apart because a tab switch has to set each of them.
struct PaneState {
  bool visible, enabled, active;
};

PaneState stateOf(ControlRef c) { return {IsControlVisible(c) != 0, IsControlEnabled(c) != 0, IsControlActive(c) != 0}; }

}  // namespace

TEST_F(SummaryView, UpdateTabControlShowsTheSelectedPaneOnly) {
  ControlRef tab = pane(Rect{0, 0, 300, 400});
  // The maximum goes first; a control limits its value to its range, and 2 could otherwise be cut
  // down.
  SetControl32BitMaximum(tab, 3);
  SetControl32BitValue(tab, 2);
  ControlRef panes[3] = {pane(Rect{30, 10, 290, 390}), pane(Rect{30, 10, 290, 390}), pane(Rect{30, 10, 290, 390})};
  // The pane to be selected starts off in all three respects, so the switch must turn it on and
  // not just turn off the others. The tab's value counts from 1, which makes value 2 the pane at
  // index 1.
  DisableControl(panes[1]);
  DeactivateControl(panes[1]);
  SetControlVisibility(panes[1], false, false);
  UpdateTabControl(tab, 3, panes);
  const PaneState expected[3] = {{false, false, false}, {true, true, true}, {false, false, false}};
  for (int i = 0; i < 3; ++i) {
    PaneState s = stateOf(panes[i]);
    EXPECT_EQ(s.visible, expected[i].visible) << i;
    EXPECT_EQ(s.enabled, expected[i].enabled) << i;
    EXPECT_EQ(s.active, expected[i].active) << i;
  }
  // Without a tab or a pane list the call only has to return.
  UpdateTabControl(nullptr, 3, panes);
  UpdateTabControl(tab, 3, nullptr);
}

TEST_F(SummaryView, SelectItemFindsPanesByTheTabsSignature) {
  const OSType sig = PDE_FOUR_CHAR('S', 'P', 'D', 'E');
  ControlRef tab = pane(Rect{0, 0, 300, 400}, ControlID{sig, 1});
  ControlRef p10 = pane(Rect{30, 10, 290, 390}, ControlID{sig, 10});
  ControlRef p11 = pane(Rect{30, 10, 290, 390}, ControlID{sig, 11});
  ControlRef p12 = pane(Rect{30, 10, 290, 390}, ControlID{sig, 12});
  // Shares the number 11 with p11 and differs only in the signature, so a search by number alone
  // would pick up the wrong control.
  ControlRef foreign = pane(Rect{30, 10, 290, 390}, ControlID{PDE_FOUR_CHAR('S', 'R', 'V', 'a'), 11});
  SetControlVisibility(p11, false, false);
  DisableControl(p11);
  // The first element is the number of panes and the IDs follow, so the item number is also the
  // index: item 2 is ids[2], pane 11.
  const UInt16 ids[] = {3, 10, 11, 12};

  struct Case {
    int item;
    bool shown[3];
  };
  // Items 0 and 4 lie outside 1 to 3 and leave no pane shown. In particular, item 0 must not use
  // the count as a pane ID.
  const Case cases[] = {{2, {false, true, false}}, {1, {true, false, false}}, {3, {false, false, true}},
                        {0, {false, false, false}}, {4, {false, false, false}}};
  ControlRef panes[3] = {p10, p11, p12};
  // The cases share the same controls, so each also checks that the pane shown by the one before
  // is switched off again.
  for (const Case& c : cases) {
    selectItemOfTabControl(tab, c.item, ids);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(IsControlVisible(panes[i]) != 0, c.shown[i]) << "item " << c.item << " pane " << i;
      EXPECT_EQ(IsControlEnabled(panes[i]) != 0, c.shown[i]) << "item " << c.item << " pane " << i;
    }
  }
  EXPECT_TRUE(IsControlVisible(foreign));  // another signature is not a pane of this tab
  selectItemOfTabControl(tab, 1, nullptr);
  selectItemOfTabControl(nullptr, 1, ids);
}
