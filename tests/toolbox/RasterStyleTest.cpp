// The raster style: a window's pixels with or without the painted title bar, at a device scale,
// while bounds, damage and hit points stay in points; text painted at the finer grid, not
// blown up from one pixel per point.
#include "ToolboxTestSupport.h"

namespace {

uint32_t PixelAt(const TBWindowPixels& p, int x, int y) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(p.data) + static_cast<size_t>(y) * p.stride + static_cast<size_t>(x) * 4,
              sizeof v);
  return v;
}

std::vector<uint8_t> Copy(const TBWindowPixels& p) {
  const auto* bytes = static_cast<const uint8_t*>(p.data);
  return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(p.stride) * p.height);
}

class RasterStyleTest : public WindowTest {
 protected:
  void TearDown() override {
    const TBRasterStyle standard{true, 1};
    EXPECT_EQ(noErr, TBSetRasterStyle(&standard));
    WindowTest::TearDown();
  }
  void SetStyle(bool titleBar, SInt32 scale) {
    const TBRasterStyle style{titleBar, scale};
    ASSERT_EQ(noErr, TBSetRasterStyle(&style));
  }
  TBWindowPixels Painted() {
    TBWindowPixels p{};
    EXPECT_EQ(noErr, TBRepaintWholeWindow(window));
    EXPECT_EQ(noErr, TBGetWindowPixels(window, &p));
    return p;
  }
  ControlRef Text(const char* text, Rect r) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateStaticTextControl(window, &r, S(text).get(), nullptr, &c));
    return c;
  }
};

TEST_F(RasterStyleTest, PixelsFollowTheStyleOfLiveAndNewWindows) {
  // The test window's content is 400 by 300 points, with a title bar when one is painted.
  struct Case {
    bool titleBar;
    SInt32 scale;
    SInt32 width, height, contentTop;
  };
  const Case cases[] = {
      {true, 1, 400, 322, 22},
      {false, 1, 400, 300, 0},
      {true, 2, 800, 644, 44},
      {false, 2, 800, 600, 0},
      {false, 3, 1200, 900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "title bar " << c.titleBar << ", scale " << c.scale);
    SetStyle(c.titleBar, c.scale);
    TBRasterStyle in{};
    TBGetRasterStyle(&in);
    EXPECT_EQ(c.titleBar, static_cast<bool>(in.paintsTitleBar));
    EXPECT_EQ(c.scale, in.scale);
    TBWindowPixels p = Painted();
    EXPECT_EQ(c.width, p.width);
    EXPECT_EQ(c.height, p.height);
    EXPECT_EQ(c.contentTop, p.contentTop);
    EXPECT_EQ(c.scale, p.scale);
    // The title bar's pixels are there only when it is painted: the top row in its middle is
    // the blank content's colour without one.
    uint32_t blank = PixelAt(p, p.width - 1, p.height - 1);
    EXPECT_EQ(!c.titleBar, PixelAt(p, p.width / 2, 1) == blank);
    // The content area itself is still 400 by 300 points.
    Rect bounds{};
    GetPortBounds(GetWindowPort(window), &bounds);
    EXPECT_EQ(400, bounds.right);
    EXPECT_EQ(300, bounds.bottom);

    // A window made now is made in the style too.
    WindowRef later = nullptr;
    Rect r{0, 0, 50, 60};
    ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &r, &later));
    TBWindowPixels q{};
    ASSERT_EQ(noErr, TBGetWindowPixels(later, &q));
    EXPECT_EQ(60 * c.scale, q.width);
    EXPECT_EQ((50 + (c.titleBar ? 22 : 0)) * c.scale, q.height);
    DisposeWindow(later);
  }
}

TEST_F(RasterStyleTest, ABadStyleIsRefusedAndChangesNothing) {
  SetStyle(false, 2);
  for (SInt32 scale : {0, -1, kTBMaxRasterScale + 1, 1000}) {
    const TBRasterStyle bad{true, scale};
    EXPECT_EQ(paramErr, TBSetRasterStyle(&bad)) << scale;
  }
  EXPECT_EQ(paramErr, TBSetRasterStyle(nullptr));
  TBGetRasterStyle(nullptr);  // harmless
  TBRasterStyle in{};
  TBGetRasterStyle(&in);
  EXPECT_FALSE(in.paintsTitleBar);
  EXPECT_EQ(2, in.scale);
  TBWindowPixels p = Painted();
  EXPECT_EQ(800, p.width);
}

TEST_F(RasterStyleTest, DamageAndHitPointsStayInPointsAndAPartialRepaintMatchesAWholeOne) {
  ControlRef box = nullptr;
  Rect r{100, 10, 118, 200};
  ASSERT_EQ(noErr, CreateCheckBoxControl(window, &r, S("Mask").get(), 0, true, &box));
  SetStyle(false, 2);
  Painted();
  SetControl32BitValue(box, 1);
  Rect damage{};
  ASSERT_TRUE(TBGetWindowDamage(window, &damage));
  // The box's bounds grown by the focus ring's margin, in points, with no title bar above.
  EXPECT_LE(damage.left, 10);
  EXPECT_GE(damage.right, 200);
  EXPECT_LE(damage.top, 100);
  EXPECT_GE(damage.bottom, 118);
  EXPECT_LT(damage.right, 220);
  EXPECT_LT(damage.bottom, 130);
  EXPECT_EQ(box, TBFindControlAt(window, Point{109, 100}));

  Rect repainted{};
  ASSERT_EQ(noErr, TBRepaintWindowDamage(window, &repainted));
  EXPECT_EQ(damage.right, repainted.right);
  TBWindowPixels p{};
  ASSERT_EQ(noErr, TBGetWindowPixels(window, &p));
  std::vector<uint8_t> partial = Copy(p);
  EXPECT_TRUE(partial == Copy(Painted()));
}

TEST_F(RasterStyleTest, EraseRectCoversItsPointsAtAnyScale) {
  for (SInt32 scale : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    SetStyle(false, scale);
    ControlRef text = Text("Erase me", Rect{20, 20, 60, 200});
    TBWindowPixels p = Painted();
    const uint32_t blank = PixelAt(p, p.width - 1, p.height - 1);
    CGrafPtr old = nullptr;
    GetPort(&old);
    SetPort(GetWindowPort(window));
    const Rect area{20, 20, 60, 200};
    EraseRect(&area);
    SetPort(old);
    ASSERT_EQ(noErr, TBGetWindowPixels(window, &p));
    int left = 0;
    for (int y = 20 * scale; y < 60 * scale; ++y)
      for (int x = 20 * scale; x < 200 * scale; ++x)
        if (PixelAt(p, x, y) != blank) ++left;
    EXPECT_EQ(0, left) << "pixels of the text left after the erase";
    DisposeControl(text);
  }
}

TEST_F(RasterStyleTest, TextIsPaintedAtTheFinerGridNotBlownUp) {
  Text("Hamburgefonstiv", Rect{20, 20, 60, 300});
  SetStyle(false, 2);
  TBWindowPixels p = Painted();
  // Blown up from one pixel per point, every aligned 2x2 block would be one colour; painted
  // at the finer grid, the glyphs' anti-aliased edges cut through blocks.
  int inked = 0, split = 0;
  const uint32_t blank = PixelAt(p, p.width - 1, p.height - 1);
  for (int y = 40; y < 120; y += 2) {
    for (int x = 40; x < 600; x += 2) {
      uint32_t a = PixelAt(p, x, y), b = PixelAt(p, x + 1, y), c = PixelAt(p, x, y + 1), d = PixelAt(p, x + 1, y + 1);
      if (a != blank || b != blank || c != blank || d != blank) ++inked;
      if (a != b || a != c || a != d) ++split;
    }
  }
  ASSERT_GT(inked, 50) << "no text was painted";
  EXPECT_GT(split, inked / 4);
}

}  // namespace
