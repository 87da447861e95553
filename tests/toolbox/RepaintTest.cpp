// Damage and partial repaint: each kind of change damages the control it touched, a partial
// repaint of the damage leaves the same pixels as painting the whole window, and hit testing
// finds the deepest visible control under a point.
#include "ToolboxTestSupport.h"

namespace {

std::vector<uint8_t> Pixels(WindowRef window) {
  TBWindowPixels p{};
  EXPECT_EQ(noErr, TBGetWindowPixels(window, &p));
  const auto* bytes = static_cast<const uint8_t*>(p.data);
  return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(p.stride) * p.height);
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

class RepaintTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    field = Field(1);
    secret = Field(2, true, Rect{70, 10, 92, 200});
    Rect r{100, 10, 118, 200};
    ASSERT_EQ(noErr, CreateCheckBoxControl(window, &r, S("Mask").get(), 0, true, &box));
    far = Button("Far", 3, Rect{260, 300, 280, 390});
    ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
    TBWindowPixels p{};
    ASSERT_EQ(noErr, TBGetWindowPixels(window, &p));
    contentTop = static_cast<SInt16>(p.contentTop);
  }
  // The control's window-local bounds in surface coordinates.
  Rect OnSurface(ControlRef c) {
    Rect b{};
    GetControlBounds(c, &b);
    return Rect{static_cast<SInt16>(b.top + contentTop), b.left, static_cast<SInt16>(b.bottom + contentTop), b.right};
  }

  ControlRef field = nullptr, secret = nullptr, box = nullptr, far = nullptr;
  SInt16 contentTop = 0;
};

struct Change {
  const char* name;
  // Makes the change and returns the control whose area must be damaged.
  std::function<ControlRef()> apply;
};

TEST_F(RepaintTest, EachChangeDamagesItsControlAndAPartialRepaintMatchesAWholeOne) {
  const std::vector<Change> changes = {
      {"typed text", [this] { TBFocusControl(field); TBTypeText("Ab"); return field; }},
      {"text set by code", [this] { SetFieldText(field, "set"); return field; }},
      {"caret moved", [this] { SetFieldText(field, "abc"); TBRepaintWholeWindow(window);
                                           TBFocusControl(field); TBPressKey(kTBKeyLeft, nullptr); return field; }},
      {"backspace in a masked field", [this] { TBFocusControl(secret); TBTypeText("12");
                                                           TBRepaintWholeWindow(window);
                                                           TBPressKey(kTBKeyBackspace, nullptr); return secret; }},
      {"value set", [this] { SetControl32BitValue(box, 1); return box; }},
      {"click", [this] { TBClickControl(box, nullptr); return box; }},
      {"hidden", [this] { HideControl(box); return box; }},
      {"disabled", [this] { DisableControl(box); return box; }},
      {"title", [this] { SetControlTitleWithCFString(box, S("Masked").get()); return box; }},
      {"focus moved away", [this] { TBFocusControl(field); TBRepaintWholeWindow(window);
                                                TBFocusControl(secret); return field; }},
      {"needs display", [this] { HIViewSetNeedsDisplay(box, true); return box; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
    ASSERT_FALSE(TBGetWindowDamage(window, nullptr));
    ControlRef touched = change.apply();
    Rect damage{};
    ASSERT_TRUE(TBGetWindowDamage(window, &damage));
    EXPECT_TRUE(Inside(OnSurface(touched), damage));
    EXPECT_FALSE(Inside(OnSurface(far), damage));

    Rect repainted{};
    ASSERT_EQ(noErr, TBRepaintWindowDamage(window, &repainted));
    EXPECT_EQ(damage.left, repainted.left);
    EXPECT_EQ(damage.bottom, repainted.bottom);
    EXPECT_FALSE(TBGetWindowDamage(window, nullptr));
    std::vector<uint8_t> partial = Pixels(window);
    ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
    EXPECT_TRUE(partial == Pixels(window)) << "the partial repaint left other pixels than a whole one";
  }
}

// The screen of a front end that uploads only what each repaint of the damage covered.
struct Screen {
  std::vector<uint8_t> pixels;
  int stride = 0;

  explicit Screen(WindowRef window) {
    pixels = Pixels(window);
    TBWindowPixels p{};
    TBGetWindowPixels(window, &p);
    stride = p.stride;
  }
  // One round of the front end: repaint the damage, upload what it repainted.
  void Refresh(WindowRef window) {
    Rect r{};
    ASSERT_EQ(noErr, TBRepaintWindowDamage(window, &r));
    std::vector<uint8_t> now = Pixels(window);
    for (int y = r.top; y < r.bottom; ++y) {
      size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(r.left) * 4;
      std::copy(now.begin() + at, now.begin() + at + static_cast<size_t>(r.right - r.left) * 4, pixels.begin() + at);
    }
  }
};

// Item texts for a list view: each item ID is a C string.
OSStatus RowText(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property, DataBrowserItemDataRef data, Boolean setValue) {
  if (setValue || property != kDataBrowserListViewTextProperty) return errDataBrowserPropertyNotSupported;
  return SetDataBrowserItemDataText(data, S(reinterpret_cast<const char*>(item)).get());
}

// Painting that does not go through the damage (a control drawn at once, a draw handler that
// paints what only it knows of, an erase) and changes of what a popup or a list shows both reach
// the screen of a front end that uploads only the damage: after one round it shows what the
// window's pixels hold, and those are what a whole repaint paints.
TEST_F(RepaintTest, PaintingOutsideTheDamageAndItemChangesReachTheScreen) {
  // A check box inside a pane whose draw handler shows it or, when told to, only erases it: a
  // picture whose choice the toolbox knows nothing of, as the accounting pane's icon is.
  ControlRef pane = Pane(Rect{130, 20, 200, 380});
  Rect inner{140, 30, 158, 200};
  ControlRef drawn = nullptr;
  ASSERT_EQ(noErr, CreateCheckBoxControl(window, &inner, S("Drawn").get(), 1, true, &drawn));
  ASSERT_EQ(noErr, EmbedControl(drawn, pane));
  bool erased = false;
  Probe painter;
  painter.action = [&](EventHandlerCallRef, EventRef e) -> OSStatus {
    if (!erased || ControlFromEvent(e) != drawn) return eventNotHandledErr;
    Rect b{};
    GetControlBounds(drawn, &b);
    EraseRect(&b);
    return noErr;
  };
  painter.Install(GetControlEventTarget(drawn), kEventClassControl, kEventControlDraw);

  Rect popupBounds{210, 20, 230, 200};
  ControlRef popup = nullptr;
  ASSERT_EQ(noErr, CreatePopupButtonControl(window, &popupBounds, nullptr, 0, false, 0, 0, 0, &popup));
  MenuRef menu = GetControlPopupMenuHandle(popup);
  for (const char* item : {"None", "Accounting Enabled", "Tallimar"})
    ASSERT_EQ(noErr, AppendMenuItemTextWithCFString(menu, S(item).get(), 0, 0, nullptr));
  SetControl32BitValue(popup, 1);

  Rect listBounds{200, 220, 290, 380};
  ControlRef list = nullptr;
  ASSERT_EQ(noErr, CreateDataBrowserControl(window, &listBounds, kDataBrowserListView, &list));
  DataBrowserCallbacks callbacks;
  ASSERT_EQ(noErr, InitDataBrowserCallbacks(&callbacks));
  callbacks.u.v1.itemDataCallback = RowText;
  ASSERT_EQ(noErr, SetDataBrowserCallbacks(list, &callbacks));
  static const char kFirstRow[] = "First row", kSecondRow[] = "Second row";
  const DataBrowserItemID rows[] = {reinterpret_cast<DataBrowserItemID>(kFirstRow), reinterpret_cast<DataBrowserItemID>(kSecondRow)};

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"Draw1Control after the handler's choice changed", [&] { erased = true; Draw1Control(drawn); }},
      {"DrawOneControl of the pane holding it", [&] { erased = false; DrawOneControl(pane); }},
      {"an erase into the window's port", [&] {
         GrafPtr saved = nullptr;
         GetPort(&saved);
         SetPortWindowPort(window);
         Rect r{135, 25, 165, 210};
         EraseRect(&r);
         SetPort(saved);
       }},
      {"the chosen item's text", [&] { SetMenuItemTextWithCFString(menu, 1, S("Off").get()); }},
      {"the chosen item deleted", [&] { DeleteMenuItems(menu, 1, 1); }},
      {"another menu", [&] {
         MenuRef other = nullptr;
         ASSERT_EQ(noErr, CreateNewMenu(0, 0, &other));
         AppendMenuItemTextWithCFString(other, S("Elsewhere").get(), 0, 0, nullptr);
         SetControlPopupMenuHandle(popup, other);
         ReleaseMenu(other);
       }},
      {"rows added to a list", [&] { AddDataBrowserItems(list, kDataBrowserNoItem, 2, rows, 0); }},
      {"a row removed from a list", [&] { RemoveDataBrowserItems(list, kDataBrowserNoItem, 1, rows, 0); }},
  };
  ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
  Screen screen(window);
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    screen.Refresh(window);
    EXPECT_TRUE(screen.pixels == Pixels(window)) << "pixels drawn into the window never reached the screen";
    ASSERT_EQ(noErr, TBRepaintWholeWindow(window));
    EXPECT_TRUE(screen.pixels == Pixels(window)) << "the screen shows what the window showed before the change";
    screen = Screen(window);
  }
}

TEST_F(RepaintTest, NothingDamagedRepaintsNothing) {
  std::vector<uint8_t> before = Pixels(window);
  Rect repainted{1, 1, 2, 2};
  EXPECT_EQ(noErr, TBRepaintWindowDamage(window, &repainted));
  EXPECT_TRUE(repainted.right <= repainted.left);
  EXPECT_TRUE(before == Pixels(window));
  // false asks for nothing.
  EXPECT_EQ(noErr, HIViewSetNeedsDisplay(box, false));
  EXPECT_FALSE(TBGetWindowDamage(window, nullptr));
}

TEST_F(RepaintTest, DamageIsCutToTheWindow) {
  ASSERT_EQ(noErr, TBDamageWholeWindow(window));
  HIViewSetNeedsDisplay(far, true);
  Rect damage{};
  ASSERT_TRUE(TBGetWindowDamage(window, &damage));
  TBWindowPixels p{};
  ASSERT_EQ(noErr, TBGetWindowPixels(window, &p));
  EXPECT_EQ((std::vector<int>{0, 0, p.height, p.width}),
            (std::vector<int>{damage.top, damage.left, damage.bottom, damage.right}));
}

TEST_F(RepaintTest, MaskedTextPaintsTheSameWhateverTheCharacters) {
  TBFocusControl(secret);
  TBTypeText("1234");
  ASSERT_EQ(noErr, TBRepaintWindowDamage(window, nullptr));
  std::vector<uint8_t> first = Pixels(window);
  for (int i = 0; i < 4; ++i) TBPressKey(kTBKeyBackspace, nullptr);
  TBTypeText("98\xC3\xA9\xE2\x82\xAC");  // two ASCII digits, then é and €
  ASSERT_EQ(noErr, TBRepaintWindowDamage(window, nullptr));
  EXPECT_TRUE(first == Pixels(window));
}

TEST_F(RepaintTest, BadArgumentsAreRefused) {
  TBWindowPixels p{};
  EXPECT_EQ(paramErr, TBGetWindowPixels(nullptr, &p));
  EXPECT_EQ(paramErr, TBGetWindowPixels(window, nullptr));
  EXPECT_FALSE(TBGetWindowDamage(nullptr, nullptr));
  EXPECT_EQ(paramErr, TBRepaintWindowDamage(nullptr, nullptr));
  EXPECT_EQ(paramErr, TBWriteWindowPixelsPNG(window, nullptr));
  EXPECT_EQ(nullptr, TBFindControlAt(nullptr, Point{20, 20}));
}

TEST_F(RepaintTest, HitTestingFindsTheDeepestVisibleControl) {
  ControlRef pane = Pane(Rect{150, 20, 250, 380});
  ControlRef inner = Button("Inner", 9, Rect{160, 30, 180, 120});
  ASSERT_EQ(noErr, EmbedControl(inner, pane));
  struct Case {
    Point at;  // v, h
    ControlRef expected;
  };
  const std::vector<Case> cases = {
      {Point{170, 40}, inner},   {Point{200, 200}, pane},       {Point{50, 20}, field},
      {Point{5, 5}, nullptr},    {Point{180, 40}, pane},  // the bottom edge belongs outside
      {Point{270, 350}, far},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, TBFindControlAt(window, c.at)) << c.at.v << "," << c.at.h;
  }
  HideControl(inner);
  EXPECT_EQ(pane, TBFindControlAt(window, Point{170, 40}));
  HideControl(pane);
  EXPECT_EQ(nullptr, TBFindControlAt(window, Point{200, 200}));
}

}  // namespace
