// The control painter: every kind stays inside its bounds, shows its state, hides masked text,
// and measures text the way it paints it.
#include "ControlPainter.h"
#include "toolbox/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using drawtest::IsBackground;
using drawtest::PixelAt;
using drawtest::Rgba;

using drawtest::MakeRect;

namespace {

// Paints controls, measured text and window frames onto in-memory cairo surfaces and checks the
// pixels that come out. A Canvas starts as plain background, PaintControl draws a PaintedControl
// on it, and the canvas is then searched for changed, dark or blue pixels, or compared byte for
// byte with a second one. Tables of named cases feed the parameterized tests, and later tests
// derive expected scroll offsets and highlight columns from MeasureText, so painter and
// measurement are held to the same numbers. Rectangles are given as top, left, bottom, right, with
// right and bottom exclusive.
constexpr int kWidth = 240;
constexpr int kHeight = 160;

// A window-sized surface filled with the background, and a context on it.
class Canvas {
 public:
  Canvas() : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)), cr_(cairo_create(surface_)) {
    // A new ARGB32 surface is fully transparent. Filling it first gives IsBackground a known
    // colour, so a pixel that differs later was touched by the painter.
    cairo_set_source_rgb(cr_, drawtest::kBackground / 255.0, drawtest::kBackground / 255.0, drawtest::kBackground / 255.0);
    cairo_paint(cr_);
  }
  ~Canvas() {
    // The context holds its own reference on the surface, so the pixels are freed once both
    // references are dropped.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  // A copy would hold the same two pointers, and its destructor would release them a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() { return cr_; }
  cairo_surface_t* surface() { return surface_; }
  Rgba at(int x, int y) { return PixelAt(surface_, x, y); }

  // True when both canvases hold the same pixels.
  bool same(Canvas& other) {
    // cairo may still hold drawing that has not reached the image memory. Both surfaces are
    // flushed before their bytes are read directly.
    cairo_surface_flush(surface_);
    cairo_surface_flush(other.surface_);
    // One byte count serves both buffers because each canvas has the same format and size: 240
    // pixels of 4 bytes make 960 bytes a row, and 160 rows make 153600.
    size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * kHeight;
    return std::memcmp(cairo_image_surface_get_data(surface_), cairo_image_surface_get_data(other.surface_), bytes) == 0;
  }

  // Counts pixels that are not background, inside and outside the rectangle.
  void countChanged(const Rect& r, int* inside, int* outside) {
    *inside = *outside = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Half-open test: a box from 10 to 11 holds one column, and a box whose edges meet or
        // cross holds none, so then every changed pixel counts as outside.
        bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (!IsBackground(at(x, y))) ++(in ? *inside : *outside);
      }
    }
  }

  // The darkest channel value found in the rectangle.
  int darkest(const Rect& r) {
    // An empty rectangle leaves this at 255, the same answer as pure white.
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
        // Grey, black and white have equal channels and fail this by far; a margin of 80 also
        // rules out slight tints. Green is not looked at.
        if (p.b > p.r + 80) return true;
      }
    return false;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Fields not set here keep the defaults of PaintedControl, so a test states only what matters to
// it.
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
  // The box is 160 wide and 70 high and leaves at least 30 pixels free on each side of the 240 by
  // 160 canvas. Paint that spills over lands on that margin and is counted; a box filling the
  // canvas would hide it.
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
  // Item values count from 1, so 2 chooses "On".
  add("PopupButton", ControlKind::PopupButton, [](PaintedControl& c) { c.items = {"Off", "On"}; c.value = 2; });
  add("EditText", ControlKind::EditText, [](PaintedControl& c) { c.text = "jsmith"; });
  add("FocusedEditText", ControlKind::EditText, [](PaintedControl& c) { c.text = "a long text that runs past the field's end"; c.focused = true; });
  add("PasswordText", ControlKind::PasswordText, [](PaintedControl& c) { c.text = "1234"; c.focused = true; });
  // Scrolled fields with a selection: the highlight and the text stay inside too.
  add("ScrolledSelectedEditText", ControlKind::EditText, [](PaintedControl& c) {
    c.text = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    c.focused = true;
    c.selStart = 2, c.selEnd = 30, c.scroll = 200;
  });
  add("ScrolledPasswordText", ControlKind::PasswordText, [](PaintedControl& c) {
    c.text = std::string(40, '8');
    c.focused = true;
    // The caret stands after the 40th character and the requested scroll is far past the end. The
    // painter has to bring it back to what the text needs, as the FieldTextScroll tests check in
    // numbers.
    c.selStart = c.selEnd = 40, c.scroll = 1000;
  });
  add("ScrolledComboBox", ControlKind::ComboBox, [](PaintedControl& c) {
    c.text = "Department of Accounts and Finance";
    c.focused = true;
    c.selStart = c.selEnd = 34, c.scroll = 1000;
  });
  add("ImageWell", ControlKind::ImageWell, [](PaintedControl&) {});
  add("ComboBox", ControlKind::ComboBox, [](PaintedControl& c) { c.text = "Dept"; });
  add("Tab", ControlKind::Tab, [](PaintedControl& c) { c.items = {"General", "Advanced", "A tab title far too long to fit"}; c.value = 1; });
  add("ListView", ControlKind::ListView, [](PaintedControl& c) { c.items = {"a", "b", "c", "d", "e", "f", "g", "h"}; c.value = 2; });
  add("ScrollingText", ControlKind::ScrollingText, [](PaintedControl& c) { c.text = std::string(400, 'x') + " end"; });
  add("GroupBox", ControlKind::GroupBox, [](PaintedControl& c) { c.title = "Default Codes"; });
  add("Separator", ControlKind::Separator, [](PaintedControl&) {});
  add("DisabledCheckBox", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "Off"; c.enabled = false; });
  add("InactivePopup", ControlKind::PopupButton, [](PaintedControl& c) { c.items = {"x"}; c.value = 1; c.active = false; });
  // At this size the letters compete with a box only 70 pixels high, so whatever overshoots it has
  // to be cut off.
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
  // Without this check a painter that draws nothing would pass the one below.
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

// gtest accepts only letters, digits and underscores in these names and wants them unique, so a
// new case needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Kinds, PaintEveryKind, ::testing::ValuesIn(TypicalControls()),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(PaintControl, UserPanePaintsNothing) {
  Canvas canvas;
  PaintControl(canvas.cr(), Control(ControlKind::UserPane, MakeRect(10, 10, 100, 100)));
  int inside = 0, outside = 0;
  // The rectangle is the whole canvas, so paint anywhere would count as inside.
  canvas.countChanged(MakeRect(0, 0, kHeight, kWidth), &inside, &outside);
  EXPECT_EQ(inside, 0);
}

TEST(PaintControl, PasswordFieldShowsOneBulletPerCharacterAndNeverTheText) {
  const Rect b = MakeRect(20, 20, 42, 200);
  // Focus changes how a field is painted, so masking has to hold in both looks.
  for (bool focused : {false, true}) {
    PaintedControl password = Control(ControlKind::PasswordText, b);
    // The two-byte letter tells characters from bytes: a painter that masked each byte would draw
    // seven bullets and differ from the six below.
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
    // Equal pictures above could also come from fields that paint no text at all, or that mask
    // plain text too. The clear text looking different rules both out.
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
  // The second control is a copy of the first with one change applied, so any difference in the
  // pictures comes from that change alone.
  auto pair = [&](const char* name, ControlKind kind, auto common, auto change) {
    PaintedControl c = Control(kind, b);
    common(c);
    PaintedControl d = c;
    change(d);
    cases.push_back({name, c, d});
  };
  auto none = [](PaintedControl&) {};
  pair("CheckBoxTicked", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "x"; }, [](PaintedControl& c) { c.value = 1; });
  // Starts from the ticked box, not the empty one, so the mixed state must have a mark of its own.
  pair("CheckBoxMixed", ControlKind::CheckBox, [](PaintedControl& c) { c.value = 1; }, [](PaintedControl& c) { c.value = 2; });
  pair("RadioOn", ControlKind::RadioButton, none, [](PaintedControl& c) { c.value = 1; });
  pair("PopupItem", ControlKind::PopupButton, [](PaintedControl& c) { c.items = {"None", "Enabled"}; c.value = 1; },
       [](PaintedControl& c) { c.value = 2; });
  pair("TabChosen", ControlKind::Tab, [](PaintedControl& c) { c.items = {"One", "Two"}; c.value = 1; },
       [](PaintedControl& c) { c.value = 2; });
  pair("ListRow", ControlKind::ListView, [](PaintedControl& c) { c.items = {"One", "Two"}; c.value = 1; },
       [](PaintedControl& c) { c.value = 2; });
  pair("EditFocus", ControlKind::EditText, [](PaintedControl& c) { c.text = "abc"; }, [](PaintedControl& c) { c.focused = true; });
  pair("EditSelection", ControlKind::EditText, [](PaintedControl& c) { c.text = "abc"; c.focused = true; },
       [](PaintedControl& c) { c.selEnd = 2; });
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

// This asks only that some pixel differs, not which one. Colours that matter are checked in the
// separate tests below.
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
  // Strokes of large letters cover whole pixels. In small text, antialiasing could leave every
  // pixel lighter than the true text colour and blur the limits below.
  text.fontSize = 20;
  Canvas enabled, disabled;
  PaintControl(enabled.cr(), text);
  text.enabled = false;
  PaintControl(disabled.cr(), text);
  EXPECT_LT(enabled.darkest(b), 0x20);
  // Half opacity over the background: no pixel darker than half way.
  EXPECT_GE(disabled.darkest(b), 0x70);
  // Black at half opacity leaves half of the background's value, so the range 0x70 to 0x80 (112 to
  // 128) fits a background of about 224 to 255. This upper limit fails if the text is fainter than
  // that.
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
  // Enabled again, so that being inactive is the only thing that can take the blue away in the
  // third picture.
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
  // With two items the valid values are 1 and 2. These lie below the range, just above it and far
  // above it.
  for (SInt32 v : {-1, 0, 3, 1 << 30}) {
    popup.value = v;
    popup.items = {"a", "b"};
    odd.push_back(popup);
  }
  PaintedControl tab = Control(ControlKind::Tab, MakeRect(10, 10, 100, 100));
  // No items at all, yet a chosen one. After that, 200 tabs share 90 pixels, less than half a
  // pixel each.
  tab.value = 5;
  odd.push_back(tab);
  tab.items = std::vector<std::string>(200, "many");
  odd.push_back(tab);
  PaintedControl list = Control(ControlKind::ListView, MakeRect(10, 10, 100, 100));
  list.items = std::vector<std::string>(10000, "row");
  // The chosen row is the last but one of 10000, far below what a box 90 pixels high can show.
  list.value = 9999;
  odd.push_back(list);
  PaintedControl bad = Control(ControlKind::StaticText, MakeRect(10, 10, 100, 100));
  // The bytes 0xff and 0xfe occur nowhere in UTF-8, and 0xc3 starts a two-byte character that the
  // string ends before completing.
  bad.title = "\xff\xfe broken \xc3";  // not UTF-8
  odd.push_back(bad);
  // The same broken bytes now go through masking, which has to split them into characters to count
  // its bullets.
  bad.kind = ControlKind::PasswordText;
  bad.text = bad.title;
  odd.push_back(bad);
  for (ControlKind kind : {ControlKind::PushButton, ControlKind::CheckBox, ControlKind::Tab, ControlKind::ScrollingText,
                           ControlKind::GroupBox, ControlKind::ComboBox}) {
    odd.push_back(Control(kind, MakeRect(10, 10, 11, 11)));    // one pixel
    odd.push_back(Control(kind, MakeRect(10, 10, 10, 100)));   // no height
    odd.push_back(Control(kind, MakeRect(50, 50, 10, 10)));    // inside out
  }
  // Focused fields with a selection in boxes too small for their text area, or with odd widths
  // (a combo box's arrow takes half of them).
  for (ControlKind kind : {ControlKind::EditText, ControlKind::PasswordText, ControlKind::ComboBox}) {
    // A field keeps 4 pixels free on each side of its text. The first box is 7 wide, which leaves
    // less than nothing; the second is 9 wide and leaves one pixel; the third leaves 9; the last
    // is only 1 pixel wide but 50 high.
    for (Rect r : {MakeRect(10, 10, 17, 17), MakeRect(10, 10, 19, 19), MakeRect(10, 10, 30, 27), MakeRect(10, 10, 60, 11)}) {
      PaintedControl field = Control(kind, r);
      field.text = "caf\xc3\xa9 code";
      field.focused = true;
      field.selStart = 4;  // inside the two bytes of the accented letter
      // Far past the ten bytes of text, so the end has to be cut back to the text's length.
      field.selEnd = 1 << 30;
      field.scroll = -7;
      odd.push_back(field);
      EXPECT_GE(FieldTextScroll(field), 0);
    }
  }
  PaintedControl tiny = Control(ControlKind::StaticText, MakeRect(10, 10, 100, 100));
  tiny.title = "x";
  tiny.fontSize = 0;
  odd.push_back(tiny);
  tiny.fontSize = 1e9;
  odd.push_back(tiny);

  for (const PaintedControl& c : odd) {
    // A fresh canvas for each control keeps one control's paint from being counted against the
    // next.
    Canvas canvas;
    PaintControl(canvas.cr(), c);
    int inside = 0, outside = 0;
    Rect r = c.bounds;
    // An inside-out box contains no pixels, so it is treated as empty and anything painted for it
    // is an error. What lands inside a box is not checked here, since painting nothing is a fair
    // answer to odd input.
    if (r.bottom < r.top || r.right < r.left) r = MakeRect(0, 0, 0, 0);
    canvas.countChanged(r, &inside, &outside);
    EXPECT_EQ(outside, 0) << static_cast<int>(c.kind);
  }
}

// ---- Field scrolling -------------------------------------------------------------------------

constexpr const char* kLongCode = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
const Rect kFieldBounds = MakeRect(20, 20, 42, 210);  // text area: 182 pixels wide
// The field is 210 - 20 = 190 pixels wide, less 4 on each side. The highlight test builds its text
// area with the same 4, so the bounds and both margins must change together.
constexpr int kRoom = 190 - 8;

int TextWidth(const std::string& text) {
  int w = 0;
  // Size 13, not bold, not wrapped. The expected scrolls below hold only while the fields paint
  // their text with these same settings.
  MeasureText(text, 13, false, 0, &w, nullptr);
  return w;
}

// The scroll given here is the one the field had before. FieldTextScroll takes it as the starting
// point and returns the one to paint with.
PaintedControl FocusedField(ControlKind kind, const std::string& text, int selStart, int selEnd, int scroll) {
  PaintedControl c = Control(kind, kFieldBounds);
  c.text = text;
  c.focused = true;
  c.selStart = selStart;
  c.selEnd = selEnd;
  c.scroll = scroll;
  return c;
}

TEST(FieldTextScroll, KeepsTheCaretInViewMovingAsLittleAsItCan) {
  const std::string code = kLongCode;
  // The extra pixel is the caret's column. If the code measured 300 pixels, the scroll would be
  // 300 + 1 - 182 = 119.
  const int most = TextWidth(code) + 1 - kRoom;  // the end of the text, with the caret after it, at the right edge
  ASSERT_GT(most, 0) << "the code must be wider than the field";
  struct Case {
    const char* what;
    PaintedControl field;
    int expected;
  };
  // The caret at the end and an old scroll of 40 would both call for scrolling, so a result of 0
  // can only come from the missing focus. The push button and the empty field start from the same
  // values for the same reason.
  PaintedControl unfocused = FocusedField(ControlKind::EditText, code, 32, 32, 40);
  unfocused.focused = false;
  PaintedControl button = FocusedField(ControlKind::PushButton, code, 32, 32, 40);
  PaintedControl empty = FocusedField(ControlKind::EditText, code, 32, 32, 40);
  empty.bounds = MakeRect(20, 20, 20, 20);
  // Selection offsets count bytes, and the code has 32. A selection from -5 to 100000 is cut to
  // the whole text, which is too wide to show, so its end wins; one from 0 to 3 fits and is shown
  // from its start.
  const Case cases[] = {
      {"caret after a code too wide: its end at the right edge", FocusedField(ControlKind::EditText, code, 32, 32, 0), most},
      {"never further than the end needs", FocusedField(ControlKind::EditText, code, 32, 32, 100000), most},
      {"caret moved back inside the view: no scroll", FocusedField(ControlKind::EditText, code, 29, 29, most), most},
      {"caret at the start: back to the start", FocusedField(ControlKind::EditText, code, 0, 0, most), 0},
      {"a text that fits again after deletes: not scrolled", FocusedField(ControlKind::EditText, "ABCDEF", 6, 6, most), 0},
      {"no text", FocusedField(ControlKind::EditText, "", 0, 0, 50), 0},
      {"a negative scroll is none", FocusedField(ControlKind::EditText, code, 3, 3, -40), 0},
      {"selection offsets past the text count as its end", FocusedField(ControlKind::EditText, code, -5, 100000, 0), most},
      {"a selection that fits is shown from its start", FocusedField(ControlKind::EditText, code, 0, 3, most), 0},
      {"without the focus the text shows from its start", unfocused, 0},
      {"a push button has no text to scroll", button, 0},
      {"a field without room", empty, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, FieldTextScroll(c.field)) << c.what;
  }

  // Walking left past the left edge puts the caret at that edge: the scroll is the caret's
  // distance from the text's start.
  int caretAt5 = FieldTextScroll(FocusedField(ControlKind::EditText, code, 5, 5, most));
  // Five letters measured alone may round differently from the caret's place within the whole
  // text, hence the pixel of tolerance.
  EXPECT_NEAR(TextWidth(code.substr(0, 5)), caretAt5, 1);
}

TEST(FieldTextScroll, PasswordsScrollTheirBulletsAndComboBoxesTheirShorterArea) {
  const std::string secret(32, 'i');  // narrow letters: the bullets are wider
  std::string bullets;
  for (int i = 0; i < 32; ++i) bullets += "\u2022";
  int masked = FieldTextScroll(FocusedField(ControlKind::PasswordText, secret, 32, 32, 0));
  // A bullet takes three bytes in UTF-8, so the caret after 32 of them is at byte 96, while the
  // password's own offset is 32. Equal scrolls show that the offset was carried over to the masked
  // text.
  EXPECT_EQ(FieldTextScroll(FocusedField(ControlKind::EditText, bullets, 96, 96, 0)), masked);
  EXPECT_GT(masked, 0);
  // The same letters unmasked fit the field. The scroll above zero therefore comes from the width
  // of the bullets, not of the secret.
  EXPECT_EQ(0, FieldTextScroll(FocusedField(ControlKind::EditText, secret, 32, 32, 0)));
  // An offset inside a character of a masked text counts from before it.
  std::string accented = "\xc3\xa9\xc3\xa9";
  EXPECT_EQ(0, FieldTextScroll(FocusedField(ControlKind::PasswordText, accented, 3, 3, 0)));

  const std::string code = kLongCode;
  int edit = FieldTextScroll(FocusedField(ControlKind::EditText, code, 32, 32, 0));
  int combo = FieldTextScroll(FocusedField(ControlKind::ComboBox, code, 32, 32, 0));
  EXPECT_GT(combo, edit) << "the arrow button leaves less room for the text";
}

// The light blue behind selected text, and where it is.
struct Highlight {
  int left = -1, right = -1;  // columns, right exclusive; -1 when none
};

// Walks the columns from left to right and keeps the first and last that hold a highlight pixel.
// Columns in between that letters cover do not split the range.
Highlight FindHighlight(Canvas& canvas, const Rect& r) {
  Highlight h;
  for (int x = r.left; x < r.right; ++x)
    for (int y = r.top; y < r.bottom; ++y) {
      Rgba p = canvas.at(x, y);
      // Red below 200 with blue above 230 excludes white and light grey, whose channels are equal,
      // and black text fails on blue.
      if (p.b > 230 && p.r > 150 && p.r < 200 && p.g > 190) {
        if (h.left < 0) h.left = x;
        h.right = x + 1;
        // One matching pixel settles the column.
        break;
      }
    }
  return h;
}

TEST(PaintControl, TheSelectionHighlightFollowsTheScroll) {
  const std::string code = kLongCode;
  const Rect area = MakeRect(kFieldBounds.top + 4, kFieldBounds.left + 4, kFieldBounds.bottom - 4, kFieldBounds.right - 4);
  const int most = TextWidth(code) + 1 - kRoom;
  struct Case {
    const char* what;
    int selStart, selEnd, scroll;  // the scroll the field had
    int scrolled;                  // the scroll it paints with
    int expectLeft, expectRight;   // text pixels from the area's left; -1: no highlight
  };
  // Positions are measured from the text's start, and subtracting the scroll gives the place on
  // screen. With a width of 300 the scroll is 119, so the highlight of the last three characters
  // ends at 300 - 119 = 181, one column short of the 182 available, which is left for the caret.
  const int before29 = TextWidth(code.substr(0, 29)), before3 = TextWidth(code.substr(0, 3));
  const int width = TextWidth(code);
  const Case cases[] = {
      {"the last three characters at the right end", 29, 32, most, most, before29 - most, width - most},
      {"the first three characters, scrolled back to", 0, 3, most, 0, 0, before3},
      {"a caret has no highlight", 5, 5, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintedControl field = FocusedField(ControlKind::EditText, code, c.selStart, c.selEnd, c.scroll);
    // Checked before painting, so a wrong scroll is reported as such and not just as a misplaced
    // highlight.
    EXPECT_EQ(c.scrolled, FieldTextScroll(field));
    Canvas canvas;
    PaintControl(canvas.cr(), field);
    Highlight h = FindHighlight(canvas, area);
    if (c.expectLeft < 0) {
      EXPECT_EQ(-1, h.left);
      continue;
    }
    EXPECT_NEAR(area.left + c.expectLeft, h.left, 1);
    EXPECT_NEAR(std::min<int>(area.right, area.left + c.expectRight), h.right, 1);
  }
  // Not focused: no highlight at all.
  PaintedControl field = FocusedField(ControlKind::EditText, code, 0, 3, 0);
  // The first three characters are still selected and in view, so only the lost focus can remove
  // the highlight.
  field.focused = false;
  Canvas canvas;
  PaintControl(canvas.cr(), field);
  EXPECT_EQ(-1, FindHighlight(canvas, area).left);
}

TEST(MeasureText, OneLineAndWrappedSizes) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  MeasureText("User ID", 13, false, 0, &w1, &h1);
  MeasureText("User ID and Account ID", 13, false, 0, &w2, &h2);
  EXPECT_GT(w1, 20);
  EXPECT_GT(w2, w1);
  // The height of one line comes from the font, not from the length of the text.
  EXPECT_EQ(h1, h2);
  EXPECT_GE(h1, 13);

  int bw = 0, bh = 0;
  MeasureText("User ID", 13, true, 0, &bw, &bh);
  EXPECT_GT(bw, w1);

  int ww = 0, wh = 0;
  MeasureText("User ID and Account ID", 13, false, w2 / 2, &ww, &wh);
  EXPECT_LE(ww, w2 / 2);
  // Half the one-line width forces a second line. The 2 pixels allow for rounding, as two lines
  // need not measure exactly twice one.
  EXPECT_GE(wh, 2 * h1 - 2);

  // A newline is a space on one line, a line break when wrapped.
  int nw = 0, nh = 0;
  MeasureText("a\nb", 13, false, 0, &nw, &nh);
  EXPECT_EQ(nh, h1);
  // A limit of 500 is far wider than either letter, so the second line can only come from the
  // newline.
  MeasureText("a\nb", 13, false, 500, &nw, &nh);
  EXPECT_GE(nh, 2 * h1 - 2);

  // Starting from -1 shows that an empty text writes its width and does not leave the variable
  // alone.
  int ew = -1, eh = -1;
  MeasureText("", 13, false, 0, &ew, &eh);
  EXPECT_EQ(ew, 0);
  MeasureText("x", 13, false, 0, nullptr, nullptr);  // outputs are optional
}

// Sizes measured once are kept; every part of the measurement (text, size, weight, wrap width)
// tells one kept size from another, and a table filled past its bound still answers rightly.
TEST(MeasureText, RepeatedMeasurementsKeepEachSizeApart) {
  struct Case {
    const char* text;
    double size;
    bool bold;
    int maxWidth;
  };
  // Entries differ from one another in as little as one property, and the last only in its final
  // letter. A lookup that ignored one of these would hand back another entry's size.
  const Case cases[] = {
      {"Account ID and User ID", 13, false, 0}, {"Account ID and User ID", 13, true, 0},
      {"Account ID and User ID", 20, false, 0}, {"Account ID and User ID", 13, false, 60},
      {"Account ID and User ID", 13, false, 120}, {"Account ID and User IE", 13, false, 0},
  };
  struct Size {
    int w = -1, h = -1;
    bool operator==(const Size& o) const { return w == o.w && h == o.h; }
  };
  std::vector<Size> first;
  for (const Case& c : cases) {
    Size s;
    MeasureText(c.text, c.size, c.bold, c.maxWidth, &s.w, &s.h);
    first.push_back(s);
  }
  // Each differs from the plain one-line measurement in the way its change should make it.
  EXPECT_GT(first[1].w, first[0].w) << "bold";
  EXPECT_GT(first[2].h, first[0].h) << "larger font";
  EXPECT_GT(first[3].h, first[4].h) << "narrower wrap, more lines";
  EXPECT_GT(first[4].h, first[0].h) << "wrapped";
  // One changed letter need not make the text wider or narrower in a predictable way, so only a
  // real width is asked for.
  EXPECT_NE(first[5].w, 0);
  // Again in the reverse order, then again after more distinct texts than the table keeps.
  for (int round = 0; round < 2; ++round) {
    // The index is unsigned, so it is tested before it is lowered: the loop visits 5 down to 0 and
    // stops without wrapping round.
    for (size_t i = std::size(cases); i-- > 0;) {
      Size s;
      MeasureText(cases[i].text, cases[i].size, cases[i].bold, cases[i].maxWidth, &s.w, &s.h);
      EXPECT_TRUE(s == first[i]) << "round " << round << ", case " << i << ": " << s.w << "x" << s.h;
    }
    // Between the two rounds this pushes 1500 other texts through the table, so the second round
    // checks sizes that may have been dropped and measured anew.
    for (int i = 0; i < 1500; ++i) MeasureText("filler " + std::to_string(i), 13, false, 0, nullptr, nullptr);
  }
  // A text too long to keep is measured every time, and rightly.
  const std::string longText(4000, 'm');
  int w1 = 0, w2 = 0;
  MeasureText(longText, 13, false, 0, &w1, nullptr);
  // The shorter text is the first half of the longer one, so a mix-up between texts with the same
  // beginning would show as equal widths.
  MeasureText(longText.substr(0, 2000), 13, false, 0, &w2, nullptr);
  EXPECT_GT(w1, w2);
}

// What best-rectangle code relies on: text painted in a box of its measured size stays on one
// line and inside that box.
TEST(MeasureText, MatchesWhatThePainterDraws) {
  for (const char* title : {"Account type:", "Prompt for Every Job", "Ünïcödé Wörds"}) {
    int w = 0, h = 0;
    MeasureText(title, 13, false, 0, &w, &h);
    // The box has exactly the measured width but three times the height. If the painter wrapped
    // the title, the second line would have room to appear and be counted below; a box one line
    // high would just cut it off.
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
  // Black replaces the background Canvas starts with, so background pixels found later must have
  // been painted by the frame.
  cairo_set_source_rgb(canvas.cr(), 0, 0, 0);
  cairo_paint(canvas.cr());
  int top = -1;
  PaintWindowFrame(canvas.cr(), kWidth, kHeight, "Accounting", true, &top);
  EXPECT_EQ(top, 22);
  EXPECT_FALSE(IsBackground(canvas.at(kWidth / 2, 10)));
  // Row 30 is 8 rows below the title bar, and the next check takes the last pixel of the far
  // corner, so the fill has to reach both.
  EXPECT_TRUE(IsBackground(canvas.at(kWidth / 2, 30)));
  EXPECT_TRUE(IsBackground(canvas.at(kWidth - 1, kHeight - 1)));

  Canvas plain;
  PaintWindowFrame(plain.cr(), kWidth, kHeight, "ignored", false, &top);
  // The variable still held 22 from the first call, so 0 shows that the value is written without a
  // title bar too.
  EXPECT_EQ(top, 0);
  int inside = 0, outside = 0;
  plain.countChanged(MakeRect(0, 0, kHeight, kWidth), &inside, &outside);
  EXPECT_EQ(inside, 0);
}

}  // namespace
