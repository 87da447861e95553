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
