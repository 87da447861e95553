// Edit fields scroll their text: the caret stays inside the field's inner frame while a code
// longer than the field is typed, walked through with the arrow keys, Home and End, and cut
// back, and no text, caret or highlight is painted outside that frame. Everything is judged on
// the window's pixels, as a user would see it.
#include "ToolboxTestSupport.h"

namespace {

constexpr const char* kLongCode = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters, wider than the field
const Rect kFieldBounds{40, 10, 62, 200};
constexpr int kTextInset = 4;  // the frame and focus ring: text stays inside them

// A whole repaint of the window, read back as opaque RGB values.
class Picture {
 public:
  explicit Picture(WindowRef window) {
    EXPECT_EQ(noErr, TBRepaintWholeWindow(window));
    TBWindowPixels p{};
    EXPECT_EQ(noErr, TBGetWindowPixels(window, &p));
    width_ = p.width;
    height_ = p.height;
    contentTop_ = p.contentTop;
    const auto* bytes = static_cast<const uint8_t*>(p.data);
    for (int y = 0; y < p.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(y) * p.stride);
      pixels_.insert(pixels_.end(), row, row + p.width);
    }
  }

  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)] & 0xFFFFFF; }
  bool dark(int x, int y) const {
    uint32_t v = at(x, y);
    return ((v >> 16) & 0xFF) < 90 && ((v >> 8) & 0xFF) < 90 && (v & 0xFF) < 90;
  }
  int width() const { return width_; }
  int height() const { return height_; }

  // A content-area rectangle in surface coordinates.
  Rect onSurface(const Rect& r) const {
    return Rect{static_cast<SInt16>(r.top + contentTop_), r.left, static_cast<SInt16>(r.bottom + contentTop_), r.right};
  }

  // The columns of the rectangle that are dark from its top to its bottom: the caret, which is
  // as tall as the inner frame, where no glyph is.
  std::vector<int> fullDarkColumns(const Rect& r) const {
    std::vector<int> columns;
    for (int x = r.left; x < r.right; ++x) {
      bool all = true;
      for (int y = r.top; y < r.bottom && all; ++y) all = dark(x, y);
      if (all) columns.push_back(x);
    }
    return columns;
  }

  // The columns of the rectangle holding the light blue behind selected text.
  std::vector<int> highlightColumns(const Rect& r) const {
    std::vector<int> columns;
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y) {
        uint32_t v = at(x, y);
        int red = (v >> 16) & 0xFF, green = (v >> 8) & 0xFF, blue = v & 0xFF;
        if (blue > 230 && red > 150 && red < 200 && green > 190) {
          columns.push_back(x);
          break;
        }
      }
    return columns;
  }

  // The columns of the rectangle where the two pictures differ.
  std::vector<int> differingColumns(const Picture& other, const Rect& r) const {
    std::vector<int> columns;
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (at(x, y) != other.at(x, y)) {
          columns.push_back(x);
          break;
        }
    return columns;
  }

  // True when the rectangles (same size) hold the same pixels.
  bool sameBlock(const Rect& mine, const Picture& other, const Rect& theirs) const {
    for (int y = 0; y < mine.bottom - mine.top; ++y)
      for (int x = 0; x < mine.right - mine.left; ++x)
        if (at(mine.left + x, mine.top + y) != other.at(theirs.left + x, theirs.top + y)) return false;
    return true;
  }

 private:
  int width_ = 0, height_ = 0, contentTop_ = 0;
  std::vector<uint32_t> pixels_;
};

Rect Inset(const Rect& r, int d) {
  return Rect{static_cast<SInt16>(r.top + d), static_cast<SInt16>(r.left + d), static_cast<SInt16>(r.bottom - d),
              static_cast<SInt16>(r.right - d)};
}

void PressTimes(TBKey key, int times) {
  for (int i = 0; i < times; ++i) ASSERT_EQ(noErr, TBPressKey(key, nullptr));
}

// Each step acts on the field as the previous one left it; what the caret and the text must
// then look like.
struct Step {
  const char* what;
  std::function<void()> act;
  enum Caret { AtRightEdge, AtLeftEdge, MovedLeft, MovedRight } caret;
  bool textStill;   // the text did not move: only the old and the new caret columns changed
  bool looksFresh;  // the field shows what a never-scrolled field with its text and caret shows
};

class FieldScrollTest : public WindowTest {
 protected:
  // The field's inner frame (inside frame and focus ring), surface coordinates.
  Rect Inner(const Picture& picture, ControlRef field) {
    Rect b{};
    GetControlBounds(field, &b);
    return Inset(picture.onSurface(b), kTextInset);
  }

  // The one caret column of a focused field with an empty selection (-1 when there is not
  // exactly one).
  int Caret(const Picture& picture, ControlRef field) {
    std::vector<int> columns = picture.fullDarkColumns(Inner(picture, field));
    return columns.size() == 1 ? columns[0] : -1;
  }

  // A field as a fresh window shows it: the text set by code, focused or not, then the
  // selection. It has never scrolled before.
  struct Fresh {
    WindowRef window = nullptr;
    ControlRef field = nullptr;
    Fresh(const char* text, bool focused, SInt16 selStart, SInt16 selEnd, bool password = false) {
      Rect bounds{50, 50, 350, 450};
      EXPECT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window));
      SetWindowTitleWithCFString(window, S("Print").get());
      ShowWindow(window);
      Rect r = kFieldBounds;
      EXPECT_EQ(noErr, CreateEditTextControl(window, &r, nullptr, password, false, nullptr, &field));
      SetFieldText(field, text);
      if (focused) {
        EXPECT_EQ(noErr, TBFocusControl(field));
        SetSelection(field, selStart, selEnd);
      }
    }
    ~Fresh() { DisposeWindow(window); }
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;
  };

  // True when the field shows what a fresh field with the same text and selection shows.
  bool LooksFresh(ControlRef field, bool password = false) {
    ControlEditTextSelectionRec sel = Selection(field);
    ControlRef focus = nullptr;
    GetKeyboardFocus(window, &focus);
    Fresh fresh(FieldText(field).c_str(), focus == field, sel.selStart, sel.selEnd, password);
    Picture mine(window), theirs(fresh.window);
    Rect b{};
    GetControlBounds(field, &b);
    return mine.sameBlock(mine.onSurface(b), theirs, theirs.onSurface(kFieldBounds));
  }

  // Takes the steps in turn, checking the caret and the text after each.
  void RunSteps(ControlRef field, bool password, const std::vector<Step>& steps);
};

void FieldScrollTest::RunSteps(ControlRef field, bool password, const std::vector<Step>& steps) {
  Picture previous(window);
  int previousCaret = Caret(previous, field);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    Picture now(window);
    Rect inner = Inner(now, field);
    int caret = Caret(now, field);
    ASSERT_NE(-1, caret) << "no caret inside the field's inner frame";
    EXPECT_GE(caret, inner.left);
    EXPECT_LT(caret, inner.right);
    switch (step.caret) {
      case Step::AtRightEdge:
        EXPECT_GE(caret, inner.right - 2);
        break;
      case Step::AtLeftEdge:
        EXPECT_LE(caret, inner.left + 1);
        break;
      case Step::MovedLeft:
        EXPECT_LT(caret, previousCaret);
        break;
      case Step::MovedRight:
        EXPECT_GT(caret, previousCaret);
        break;
    }
    if (step.textStill) {
      for (int x : now.differingColumns(previous, inner))
        EXPECT_TRUE(x == caret || x == previousCaret) << "column " << x << " changed";
    }
    if (step.looksFresh) {
      EXPECT_TRUE(LooksFresh(field, password));
    }
    previous = now;
    previousCaret = caret;
  }
}

TEST_F(FieldScrollTest, CaretStaysInsideTheFieldWhileALongCodeIsTypedWalkedAndCut) {
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "password field" : "edit field");
    ControlRef field = Field(password ? 2 : 1, password, kFieldBounds);
    ASSERT_EQ(noErr, TBFocusControl(field));
    const std::vector<Step> steps = {
        // The code goes on past the right edge: the text moves left, the caret stays at the edge.
        {"typed past the right edge", [] { ASSERT_EQ(noErr, TBTypeText(kLongCode)); }, Step::AtRightEdge, false, true},
        {"three lefts inside the view", [] { PressTimes(kTBKeyLeft, 3); }, Step::MovedLeft, true, false},
        // Walking left past the left edge brings the start back into view.
        {"lefts past the left edge", [] { PressTimes(kTBKeyLeft, 29); }, Step::AtLeftEdge, false, true},
        {"two rights inside the view", [] { PressTimes(kTBKeyRight, 2); }, Step::MovedRight, true, false},
        {"end", [] { ASSERT_EQ(noErr, TBPressKey(kTBKeyEnd, nullptr)); }, Step::AtRightEdge, false, true},
        {"home", [] { ASSERT_EQ(noErr, TBPressKey(kTBKeyHome, nullptr)); }, Step::AtLeftEdge, false, true},
        {"rights past the right edge", [] { PressTimes(kTBKeyRight, 32); }, Step::AtRightEdge, false, true},
        // Deleting inside a scrolled text until it fits: nothing stays scrolled, no empty space
        // is left at the right.
        {"lefts into the middle", [] { PressTimes(kTBKeyLeft, 10); }, Step::MovedLeft, true, false},
        {"backspaces until the code fits", [] { PressTimes(kTBKeyBackspace, 16); }, Step::MovedLeft, false, true},
        {"forward deletes at the end", [] { PressTimes(kTBKeyRight, 20); PressTimes(kTBKeyLeft, 3); PressTimes(kTBKeyDelete, 3); },
         Step::MovedRight, false, true},
    };
    RunSteps(field, password, steps);
    DisposeControl(field);
  }
}

TEST_F(FieldScrollTest, DeletingFromAScrolledEndLeavesNoEmptySpaceAtTheRight) {
  ControlRef field = Field(1, false, kFieldBounds);
  ASSERT_EQ(noErr, TBFocusControl(field));
  ASSERT_EQ(noErr, TBTypeText(kLongCode));
  ASSERT_EQ(noErr, TBTypeText("6789"));
  // Each backspace takes a character at the end; while the rest is still too wide, its end
  // stays at the right edge, with the caret after it.
  for (int deleted = 1; deleted <= 6; ++deleted) {
    SCOPED_TRACE(deleted);
    ASSERT_EQ(noErr, TBPressKey(kTBKeyBackspace, nullptr));
    Picture now(window);
    Rect inner = Inner(now, field);
    EXPECT_GE(Caret(now, field), inner.right - 2);
    EXPECT_TRUE(LooksFresh(field));
  }
}

TEST_F(FieldScrollTest, AFieldWithoutTheFocusShowsItsTextFromTheStart) {
  ControlRef first = Field(1, false, kFieldBounds);
  ControlRef second = Field(2, false, Rect{80, 10, 102, 200});
  ASSERT_EQ(noErr, TBFocusControl(first));
  ASSERT_EQ(noErr, TBTypeText(kLongCode));
  ASSERT_EQ(noErr, TBFocusControl(second));
  ASSERT_EQ(noErr, TBTypeText(kLongCode));
  // The first field lost the focus: its scroll went back to the start; the second scrolled on
  // its own.
  EXPECT_TRUE(LooksFresh(first));
  Picture now(window);
  EXPECT_GE(Caret(now, second), Inner(now, second).right - 2);
  ASSERT_EQ(noErr, TBFocusControl(first));  // a click puts the caret after the text
  Picture back(window);
  EXPECT_GE(Caret(back, first), Inner(back, first).right - 2);
  EXPECT_TRUE(LooksFresh(second));
}

TEST_F(FieldScrollTest, TheSelectionIsHighlightedAndBroughtIntoView) {
  ControlRef field = Field(1, false, kFieldBounds);
  ASSERT_EQ(noErr, TBFocusControl(field));
  ASSERT_EQ(noErr, TBTypeText(kLongCode));
  struct Case {
    const char* what;
    SInt16 selStart, selEnd;
    enum Where { LeftEnd, RightEnd } where;
  };
  const Case cases[] = {
      // The first three characters selected while the end is in view: the view goes back.
      {"the first three characters", 0, 3, Case::LeftEnd},
      {"the last three characters", 29, 32, Case::RightEnd},
      {"the first three again", 0, 3, Case::LeftEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSelection(field, c.selStart, c.selEnd);
    Picture now(window);
    Rect inner = Inner(now, field);
    std::vector<int> lit = now.highlightColumns(inner);
    ASSERT_FALSE(lit.empty()) << "no highlight";
    EXPECT_TRUE(now.fullDarkColumns(inner).empty()) << "a selection shows no caret";
    // Three capitals: a highlight some 20 to 40 pixels wide at the end of the view it is in.
    int width = lit.back() - lit.front() + 1;
    EXPECT_GE(width, 20);
    EXPECT_LE(width, 40);
    if (c.where == Case::LeftEnd) {
      EXPECT_LE(lit.front(), inner.left + 1);
    }
    if (c.where == Case::RightEnd) {
      EXPECT_GE(lit.back(), inner.right - 3);
    }
    EXPECT_TRUE(LooksFresh(field));
  }
  // An arrow key collapses the selection: the highlight goes.
  ASSERT_EQ(noErr, TBPressKey(kTBKeyLeft, nullptr));
  Picture after(window);
  EXPECT_TRUE(after.highlightColumns(Inner(after, field)).empty());
  EXPECT_LE(Caret(after, field), Inner(after, field).left + 1);
}

// A window front end paints after every key, a scripted render only at the end: both show the
// same field.
TEST_F(FieldScrollTest, WhatAFieldShowsDoesNotDependOnHowOftenItWasPainted) {
  const std::vector<std::function<void()>> keys = {
      [] { TBTypeText(kLongCode); }, [] { PressTimes(kTBKeyLeft, 4); },      [] { TBTypeText("xyz"); },
      [] { PressTimes(kTBKeyLeft, 20); }, [] { PressTimes(kTBKeyRight, 3); }, [] { PressTimes(kTBKeyBackspace, 5); },
      [] { PressTimes(kTBKeyHome, 1); },  [] { PressTimes(kTBKeyDelete, 2); }, [] { PressTimes(kTBKeyEnd, 1); },
  };
  ControlRef painted = Field(1, false, kFieldBounds);
  ASSERT_EQ(noErr, TBFocusControl(painted));
  for (size_t n = 1; n <= keys.size(); ++n) {
    SCOPED_TRACE(n);
    keys[n - 1]();
    Picture each(window);
    // A field in a window of its own takes the same keys and is painted once, after them.
    Fresh once("", true, 0, 0);
    for (size_t k = 0; k < n; ++k) keys[k]();
    Picture end(once.window);
    EXPECT_TRUE(each.sameBlock(each.onSurface(kFieldBounds), end, end.onSurface(kFieldBounds)));
  }
}

TEST_F(FieldScrollTest, NothingIsPaintedOutsideTheInnerFrame) {
  ControlRef field = Field(1, false, kFieldBounds);
  ASSERT_EQ(noErr, TBFocusControl(field));
  const Picture empty(window);
  const Rect inner = Inner(empty, field);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"a long code typed", [] { ASSERT_EQ(noErr, TBTypeText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")); }},
      {"the caret walked to the start", [] { ASSERT_EQ(noErr, TBPressKey(kTBKeyHome, nullptr)); }},
      {"everything selected", [field] { SetSelection(field, 0, 32); }},
      {"a font taller than the field", [field] {
         ControlFontStyleRec style{};
         style.flags = kControlUseSizeMask;
         style.size = 40;
         ASSERT_EQ(noErr, SetControlFontStyle(field, &style));
         SetSelection(field, 5, 5);
       }},
      {"the same text selected", [field] { SetSelection(field, 2, 9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    Picture now(window);
    int changedOutside = 0;
    for (int y = 0; y < now.height(); ++y)
      for (int x = 0; x < now.width(); ++x) {
        bool in = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
        if (!in && now.at(x, y) != empty.at(x, y)) ++changedOutside;
      }
    EXPECT_EQ(0, changedOutside);
  }
}

}  // namespace
