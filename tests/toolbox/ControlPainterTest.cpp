// The control painter: every kind stays inside its bounds, shows its state, hides masked text,
// and measures text the way it paints it.
#include "ControlPainter.h"
#include "toolbox/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using drawtest::IsBackground;
using drawtest::PixelAt;
using drawtest::Rgba;

using drawtest::MakeRect;

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

// A window-sized surface filled with the background, and a context on it.
class Canvas {
 public:
  Canvas() : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)), cr_(cairo_create(surface_)) {
    cairo_set_source_rgb(cr_, drawtest::kBackground / 255.0, drawtest::kBackground / 255.0, drawtest::kBackground / 255.0);
    cairo_paint(cr_);
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() { return cr_; }
  cairo_surface_t* surface() { return surface_; }
  Rgba at(int x, int y) { return PixelAt(surface_, x, y); }

  // True when both canvases hold the same pixels.
  bool same(Canvas& other) {
    cairo_surface_flush(surface_);
    cairo_surface_flush(other.surface_);
    size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * kHeight;
    return std::memcmp(cairo_image_surface_get_data(surface_), cairo_image_surface_get_data(other.surface_), bytes) == 0;
  }

  // Counts pixels that are not background, inside and outside the rectangle.
  void countChanged(const Rect& r, int* inside, int* outside) {
    *inside = *outside = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (!IsBackground(at(x, y))) ++(in ? *inside : *outside);
      }
    }
  }

  // The darkest channel value found in the rectangle.
  int darkest(const Rect& r) {
    int dark = 255;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        Rgba p = at(x, y);
        dark = std::min({dark, p.r, p.g, p.b});
      }
    return dark;
  }

  // True when some pixel in the rectangle is clearly blue.
  bool hasBlue(const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        Rgba p = at(x, y);
        if (p.b > p.r + 80) return true;
      }
    return false;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

PaintedControl Control(ControlKind kind, Rect bounds) {
  PaintedControl c;
  c.kind = kind;
  c.bounds = bounds;
  return c;
}

// One control of each kind with typical content, as a pane shows it.
struct KindCase {
  const char* name;
  PaintedControl control;
};

std::vector<KindCase> TypicalControls() {
  const Rect b = MakeRect(40, 30, 110, 190);
  std::vector<KindCase> cases;
  auto add = [&](const char* name, ControlKind kind, auto fill) {
    PaintedControl c = Control(kind, b);
    fill(c);
    cases.push_back({name, c});
  };
  add("StaticText", ControlKind::StaticText, [](PaintedControl& c) { c.title = "Account ID and user ID are required for every job"; });
  add("PushButton", ControlKind::PushButton, [](PaintedControl& c) { c.title = "Cancel"; });
  add("DefaultPushButton", ControlKind::PushButton, [](PaintedControl& c) { c.title = "Print"; c.isDefaultButton = true; });
  add("RadioButton", ControlKind::RadioButton, [](PaintedControl& c) { c.title = "Prompt for every job"; c.value = 1; });
  add("CheckBox", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "Mask codes"; c.value = 1; });
  add("PopupButton", ControlKind::PopupButton, [](PaintedControl& c) { c.items = {"Off", "On"}; c.value = 2; });
  add("EditText", ControlKind::EditText, [](PaintedControl& c) { c.text = "jsmith"; });
  add("FocusedEditText", ControlKind::EditText, [](PaintedControl& c) { c.text = "a long text that runs past the field's end"; c.focused = true; });
  add("PasswordText", ControlKind::PasswordText, [](PaintedControl& c) { c.text = "1234"; c.focused = true; });
  add("ImageWell", ControlKind::ImageWell, [](PaintedControl&) {});
  add("ComboBox", ControlKind::ComboBox, [](PaintedControl& c) { c.text = "Dept"; });
  add("Tab", ControlKind::Tab, [](PaintedControl& c) { c.items = {"General", "Advanced", "A tab title far too long to fit"}; c.value = 1; });
  add("ListView", ControlKind::ListView, [](PaintedControl& c) { c.items = {"a", "b", "c", "d", "e", "f", "g", "h"}; c.value = 2; });
  add("ScrollingText", ControlKind::ScrollingText, [](PaintedControl& c) { c.text = std::string(400, 'x') + " end"; });
  add("GroupBox", ControlKind::GroupBox, [](PaintedControl& c) { c.title = "Default Codes"; });
  add("Separator", ControlKind::Separator, [](PaintedControl&) {});
  add("DisabledCheckBox", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "Off"; c.enabled = false; });
  add("InactivePopup", ControlKind::PopupButton, [](PaintedControl& c) { c.items = {"x"}; c.value = 1; c.active = false; });
  add("LargeBoldText", ControlKind::StaticText, [](PaintedControl& c) { c.title = "Wide"; c.fontSize = 60; c.bold = true; });
  return cases;
}

// gtest shows a case by its name (its raw bytes would include padding).
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PaintEveryKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(PaintEveryKind, ChangesPixelsInsideItsBoundsOnly) {
  Canvas canvas;
  PaintControl(canvas.cr(), GetParam().control);
  int inside = 0, outside = 0;
  canvas.countChanged(GetParam().control.bounds, &inside, &outside);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PaintEveryKind, ::testing::ValuesIn(TypicalControls()),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(PaintControl, UserPanePaintsNothing) {
  Canvas canvas;
  PaintControl(canvas.cr(), Control(ControlKind::UserPane, MakeRect(10, 10, 100, 100)));
  int inside = 0, outside = 0;
  canvas.countChanged(MakeRect(0, 0, kHeight, kWidth), &inside, &outside);
  EXPECT_EQ(inside, 0);
}

TEST(PaintControl, PasswordFieldShowsOneBulletPerCharacterAndNeverTheText) {
  const Rect b = MakeRect(20, 20, 42, 200);
  for (bool focused : {false, true}) {
    PaintedControl password = Control(ControlKind::PasswordText, b);
    password.text = "s3cr\xc3\xa9t";  // six characters, seven bytes
    password.focused = focused;
    PaintedControl bullets = Control(ControlKind::EditText, b);
    bullets.text = "\u2022\u2022\u2022\u2022\u2022\u2022";
    bullets.focused = focused;
    PaintedControl plain = Control(ControlKind::EditText, b);
    plain.text = password.text;
    plain.focused = focused;

    Canvas a, c, d;
    PaintControl(a.cr(), password);
    PaintControl(c.cr(), bullets);
    PaintControl(d.cr(), plain);
    EXPECT_TRUE(a.same(c)) << "focused=" << focused;
    EXPECT_FALSE(a.same(d)) << "focused=" << focused;
  }
}

// Two states of one kind must look different, or the user cannot tell them apart.
struct StateCase {
  const char* name;
  PaintedControl first;
  PaintedControl second;
};

std::vector<StateCase> StatePairs() {
  const Rect b = MakeRect(20, 20, 120, 220);
  std::vector<StateCase> cases;
  auto pair = [&](const char* name, ControlKind kind, auto common, auto change) {
    PaintedControl c = Control(kind, b);
    common(c);
    PaintedControl d = c;
    change(d);
    cases.push_back({name, c, d});
  };
  auto none = [](PaintedControl&) {};
  pair("CheckBoxTicked", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "x"; }, [](PaintedControl& c) { c.value = 1; });
  pair("CheckBoxMixed", ControlKind::CheckBox, [](PaintedControl& c) { c.value = 1; }, [](PaintedControl& c) { c.value = 2; });
  pair("RadioOn", ControlKind::RadioButton, none, [](PaintedControl& c) { c.value = 1; });
  pair("PopupItem", ControlKind::PopupButton, [](PaintedControl& c) { c.items = {"None", "Enabled"}; c.value = 1; },
       [](PaintedControl& c) { c.value = 2; });
  pair("TabChosen", ControlKind::Tab, [](PaintedControl& c) { c.items = {"One", "Two"}; c.value = 1; },
       [](PaintedControl& c) { c.value = 2; });
  pair("ListRow", ControlKind::ListView, [](PaintedControl& c) { c.items = {"One", "Two"}; c.value = 1; },
       [](PaintedControl& c) { c.value = 2; });
  pair("EditFocus", ControlKind::EditText, [](PaintedControl& c) { c.text = "abc"; }, [](PaintedControl& c) { c.focused = true; });
  pair("ComboText", ControlKind::ComboBox, none, [](PaintedControl& c) { c.text = "abc"; });
  pair("DefaultButton", ControlKind::PushButton, [](PaintedControl& c) { c.title = "OK"; },
       [](PaintedControl& c) { c.isDefaultButton = true; });
  pair("Disabled", ControlKind::StaticText, [](PaintedControl& c) { c.title = "Text"; }, [](PaintedControl& c) { c.enabled = false; });
  pair("RightJustified", ControlKind::StaticText, [](PaintedControl& c) { c.title = "Text"; },
       [](PaintedControl& c) { c.justification = -1; });
  return cases;
}

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class PaintStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(PaintStates, LookDifferent) {
  Canvas a, b;
  PaintControl(a.cr(), GetParam().first);
  PaintControl(b.cr(), GetParam().second);
  EXPECT_FALSE(a.same(b));
}

INSTANTIATE_TEST_SUITE_P(States, PaintStates, ::testing::ValuesIn(StatePairs()),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(PaintControl, DisabledTextIsGreyAndEnabledTextIsBlack) {
  const Rect b = MakeRect(20, 20, 60, 220);
  PaintedControl text = Control(ControlKind::StaticText, b);
  text.title = "Accounting";
  text.fontSize = 20;
  Canvas enabled, disabled;
  PaintControl(enabled.cr(), text);
  text.enabled = false;
  PaintControl(disabled.cr(), text);
  EXPECT_LT(enabled.darkest(b), 0x20);
  // Half opacity over the background: no pixel darker than half way.
  EXPECT_GE(disabled.darkest(b), 0x70);
  EXPECT_LE(disabled.darkest(b), 0x80);
}

TEST(PaintControl, DefaultButtonIsBlueOnlyWhileItCanBePressed) {
  const Rect b = MakeRect(20, 20, 40, 120);
  PaintedControl button = Control(ControlKind::PushButton, b);
  button.title = "Print";
  button.isDefaultButton = true;
  Canvas live, disabled, inactive;
  PaintControl(live.cr(), button);
  button.enabled = false;
  PaintControl(disabled.cr(), button);
  button.enabled = true;
  button.active = false;
  PaintControl(inactive.cr(), button);
  EXPECT_TRUE(live.hasBlue(b));
  EXPECT_FALSE(disabled.hasBlue(b));
  EXPECT_FALSE(inactive.hasBlue(b));
}

TEST(PaintControl, OddInputPaintsNothingOutsideAndDoesNotCrash) {
  std::vector<PaintedControl> odd;
  PaintedControl popup = Control(ControlKind::PopupButton, MakeRect(10, 10, 30, 100));
  for (SInt32 v : {-1, 0, 3, 1 << 30}) {
    popup.value = v;
    popup.items = {"a", "b"};
    odd.push_back(popup);
  }
  PaintedControl tab = Control(ControlKind::Tab, MakeRect(10, 10, 100, 100));
  tab.value = 5;
  odd.push_back(tab);
  tab.items = std::vector<std::string>(200, "many");
  odd.push_back(tab);
  PaintedControl list = Control(ControlKind::ListView, MakeRect(10, 10, 100, 100));
  list.items = std::vector<std::string>(10000, "row");
  list.value = 9999;
  odd.push_back(list);
  PaintedControl bad = Control(ControlKind::StaticText, MakeRect(10, 10, 100, 100));
  bad.title = "\xff\xfe broken \xc3";  // not UTF-8
  odd.push_back(bad);
  bad.kind = ControlKind::PasswordText;
  bad.text = bad.title;
  odd.push_back(bad);
  for (ControlKind kind : {ControlKind::PushButton, ControlKind::CheckBox, ControlKind::Tab, ControlKind::ScrollingText,
                           ControlKind::GroupBox, ControlKind::ComboBox}) {
    odd.push_back(Control(kind, MakeRect(10, 10, 11, 11)));    // one pixel
    odd.push_back(Control(kind, MakeRect(10, 10, 10, 100)));   // no height
    odd.push_back(Control(kind, MakeRect(50, 50, 10, 10)));    // inside out
  }
  PaintedControl tiny = Control(ControlKind::StaticText, MakeRect(10, 10, 100, 100));
  tiny.title = "x";
  tiny.fontSize = 0;
  odd.push_back(tiny);
  tiny.fontSize = 1e9;
  odd.push_back(tiny);

  for (const PaintedControl& c : odd) {
    Canvas canvas;
    PaintControl(canvas.cr(), c);
    int inside = 0, outside = 0;
    Rect r = c.bounds;
    if (r.bottom < r.top || r.right < r.left) r = MakeRect(0, 0, 0, 0);
    canvas.countChanged(r, &inside, &outside);
    EXPECT_EQ(outside, 0) << static_cast<int>(c.kind);
  }
}

TEST(MeasureText, OneLineAndWrappedSizes) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  MeasureText("User ID", 13, false, 0, &w1, &h1);
  MeasureText("User ID and Account ID", 13, false, 0, &w2, &h2);
  EXPECT_GT(w1, 20);
  EXPECT_GT(w2, w1);
  EXPECT_EQ(h1, h2);
  EXPECT_GE(h1, 13);

  int bw = 0, bh = 0;
  MeasureText("User ID", 13, true, 0, &bw, &bh);
  EXPECT_GT(bw, w1);

  int ww = 0, wh = 0;
  MeasureText("User ID and Account ID", 13, false, w2 / 2, &ww, &wh);
  EXPECT_LE(ww, w2 / 2);
  EXPECT_GE(wh, 2 * h1 - 2);

  // A newline is a space on one line, a line break when wrapped.
  int nw = 0, nh = 0;
  MeasureText("a\nb", 13, false, 0, &nw, &nh);
  EXPECT_EQ(nh, h1);
  MeasureText("a\nb", 13, false, 500, &nw, &nh);
  EXPECT_GE(nh, 2 * h1 - 2);

  int ew = -1, eh = -1;
  MeasureText("", 13, false, 0, &ew, &eh);
  EXPECT_EQ(ew, 0);
  MeasureText("x", 13, false, 0, nullptr, nullptr);  // outputs are optional
}

// What best-rectangle code relies on: text painted in a box of its measured size stays on one
// line and inside that box.
TEST(MeasureText, MatchesWhatThePainterDraws) {
  for (const char* title : {"Account type:", "Prompt for Every Job", "Ünïcödé Wörds"}) {
    int w = 0, h = 0;
    MeasureText(title, 13, false, 0, &w, &h);
    PaintedControl text = Control(ControlKind::StaticText, MakeRect(10, 10, 10 + 3 * h, 10 + w));
    text.title = title;
    Canvas canvas;
    PaintControl(canvas.cr(), text);
    int inside = 0, outside = 0;
    canvas.countChanged(MakeRect(10, 10, 10 + h, 10 + w), &inside, &outside);
    EXPECT_GT(inside, 0) << title;
    EXPECT_EQ(outside, 0) << title << ": wrapped or spilled past the measured size";
  }
}

TEST(PaintWindowFrame, TitleBarAndBackground) {
  Canvas canvas;
  cairo_set_source_rgb(canvas.cr(), 0, 0, 0);
  cairo_paint(canvas.cr());
  int top = -1;
  PaintWindowFrame(canvas.cr(), kWidth, kHeight, "Accounting", true, &top);
  EXPECT_EQ(top, 22);
  EXPECT_FALSE(IsBackground(canvas.at(kWidth / 2, 10)));
  EXPECT_TRUE(IsBackground(canvas.at(kWidth / 2, 30)));
  EXPECT_TRUE(IsBackground(canvas.at(kWidth - 1, kHeight - 1)));

  Canvas plain;
  PaintWindowFrame(plain.cr(), kWidth, kHeight, "ignored", false, &top);
  EXPECT_EQ(top, 0);
  int inside = 0, outside = 0;
  plain.countChanged(MakeRect(0, 0, kHeight, kWidth), &inside, &outside);
  EXPECT_EQ(inside, 0);
}

}  // namespace
