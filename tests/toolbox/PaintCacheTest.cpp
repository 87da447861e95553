// What the painter keeps between paints (shaped text layouts, painted window frames) never shows
// in place of what a paint asks for: every paint matches the same paint made with nothing kept,
// which a fresh thread (whose caches start empty) makes. The caches stay bounded and never hold
// the characters of a masked field.
#include "ControlPainter.h"
#include "toolbox/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using drawtest::MakeRect;

namespace {

// An image surface of the size at the device scale, filled with a colour, and a context on it.
class Surface {
 public:
  Surface(int width, int height, int scale = 1, unsigned fill = 0xececec)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale)) {
    cairo_surface_set_device_scale(surface_, scale, scale);
    cr_ = cairo_create(surface_);
    cairo_set_source_rgb(cr_, ((fill >> 16) & 0xff) / 255.0, ((fill >> 8) & 0xff) / 255.0, (fill & 0xff) / 255.0);
    cairo_paint(cr_);
  }
  ~Surface() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  cairo_t* cr() { return cr_; }

  std::vector<unsigned char> pixels() {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    return std::vector<unsigned char>(
        data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * cairo_image_surface_get_height(surface_));
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_ = nullptr;
};

// A paint onto a surface: what the test does to the surface's context.
using Paint = std::function<void(cairo_t*)>;

struct Picture {
  int width = 200, height = 120, scale = 1;
  unsigned fill = 0xececec;
};

std::vector<unsigned char> Painted(const Picture& p, const Paint& paint) {
  Surface s(p.width, p.height, p.scale, p.fill);
  paint(s.cr());
  return s.pixels();
}

// The same paint on a thread of its own, where the painter has kept nothing yet.
std::vector<unsigned char> PaintedAfresh(const Picture& p, const Paint& paint) {
  std::vector<unsigned char> pixels;
  std::thread([&] { pixels = Painted(p, paint); }).join();
  return pixels;
}

PaintedControl Control(ControlKind kind, Rect bounds) {
  PaintedControl c;
  c.kind = kind;
  c.bounds = bounds;
  return c;
}

Paint PaintOf(const PaintedControl& c) {
  return [c](cairo_t* cr) { PaintControl(cr, c); };
}

// A control painted once, then a control that differs from it in one way: the second paint shows
// the change exactly as a paint with nothing kept does.
struct ChangeCase {
  const char* name;
  PaintedControl before;
  PaintedControl after;
  Picture picture;
  std::function<void(cairo_t*)> setUp;  // applied to the context before painting, or empty
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

std::vector<ChangeCase> Changes() {
  const Rect field = MakeRect(10, 10, 32, 150);
  const Rect button = MakeRect(10, 10, 30, 110);
  const Rect text = MakeRect(10, 10, 110, 190);
  std::vector<ChangeCase> cases;
  auto add = [&](const char* name, PaintedControl before, auto change, Picture picture = {},
                 std::function<void(cairo_t*)> setUp = {}) {
    PaintedControl after = before;
    change(after);
    cases.push_back({name, before, after, picture, setUp});
  };
  PaintedControl edit = Control(ControlKind::EditText, field);
  edit.text = "jsmith";
  PaintedControl push = Control(ControlKind::PushButton, button);
  push.title = "Print";
  PaintedControl label = Control(ControlKind::StaticText, text);
  label.title = "Account ID and User ID are asked for on every job sent to this printer";
  PaintedControl tab = Control(ControlKind::Tab, text);
  tab.items = {"General", "Advanced"};
  tab.value = 1;

  add("FieldText", edit, [](PaintedControl& c) { c.text = "jsmith2"; });
  add("FieldFocusAndCaret", edit, [](PaintedControl& c) { c.focused = true, c.selStart = c.selEnd = 3; });
  add("FieldSelection", edit, [](PaintedControl& c) { c.focused = true, c.selStart = 1, c.selEnd = 4; });
  add("FieldJustification", edit, [](PaintedControl& c) { c.justification = -1; });
  add("FontSize", push, [](PaintedControl& c) { c.fontSize = 15; });
  add("Bold", push, [](PaintedControl& c) { c.bold = true; });
  add("TitleEllipsized", push, [](PaintedControl& c) { c.bounds.right = c.bounds.left + 40; });
  add("DefaultButtonColour", push, [](PaintedControl& c) { c.isDefaultButton = true; });
  add("Disabled", push, [](PaintedControl& c) { c.enabled = false; });
  add("WrapWidth", label, [](PaintedControl& c) { c.bounds.right -= 70; });
  add("WrapAlignment", label, [](PaintedControl& c) { c.justification = 1; });
  add("WrappedToOneLine", label, [](PaintedControl& c) { c.kind = ControlKind::PushButton; });
  add("TabChosen", tab, [](PaintedControl& c) { c.value = 2; });
  add("PasswordLength", Control(ControlKind::PasswordText, field), [](PaintedControl& c) { c.text = "12345"; });
  // The same text on a finer grid, and on a context scaled by the caller.
  add("DeviceScale", push, [](PaintedControl&) {}, Picture{200, 120, 2});
  add("UserScale", push, [](PaintedControl&) {}, Picture{400, 240, 1}, [](cairo_t* cr) { cairo_scale(cr, 2, 2); });
  add("Rotated", label, [](PaintedControl&) {}, Picture{240, 240, 1}, [](cairo_t* cr) {
    cairo_translate(cr, 120, 0);
    cairo_rotate(cr, 0.5);
  });
  // The same text with font options of the context's own (no antialiasing, full hinting).
  add("FontOptions", label, [](PaintedControl&) {}, Picture{}, [](cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  });
  return cases;
}

class PaintCacheChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PaintCacheChange, ShowsTheNewPaintAsIfNothingWereKept) {
  const ChangeCase& c = GetParam();
  auto paint = [&c](const PaintedControl& control) -> Paint {
    return [&c, control](cairo_t* cr) {
      if (c.setUp) c.setUp(cr);
      PaintControl(cr, control);
    };
  };
  Painted(Picture{}, PaintOf(c.before));  // kept from a plain paint
  Painted(c.picture, paint(c.before));    // and from one on this very context
  const std::vector<unsigned char> after = Painted(c.picture, paint(c.after));
  EXPECT_TRUE(after == PaintedAfresh(c.picture, paint(c.after)));
  // The paint before, again after the change, is still its own.
  EXPECT_TRUE(Painted(c.picture, paint(c.before)) == PaintedAfresh(c.picture, paint(c.before)));
}

INSTANTIATE_TEST_SUITE_P(Changes, PaintCacheChange, ::testing::ValuesIn(Changes()),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Text on a scaled or turned context is laid out for that context, as a layout made for it
// (pango_cairo_create_layout) is, even after the same text was laid out for a plain one.
TEST(PaintCache, LayoutsFollowTheContextsTransformation) {
  PaintedControl label = Control(ControlKind::StaticText, MakeRect(5, 5, 60, 150));
  label.title = "Account ID";
  auto byHand = [&label](cairo_t* cr) {
    cairo_save(cr);
    cairo_rectangle(cr, 5, 5, 145, 55);
    cairo_clip(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans,Sans");
    pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, 145 * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, label.title.c_str(), -1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 5, 5);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
  };
  const std::function<void(cairo_t*)> transforms[] = {
      [](cairo_t*) {},
      [](cairo_t* cr) { cairo_scale(cr, 1.37, 1.37); },
      [](cairo_t* cr) {
        cairo_translate(cr, 100, 0);
        cairo_rotate(cr, 0.7);
      },
      [](cairo_t*) {},
  };
  for (size_t i = 0; i < std::size(transforms); ++i) {
    auto with = [&](const Paint& paint) -> Paint {
      return [&, paint](cairo_t* cr) {
        transforms[i](cr);
        paint(cr);
      };
    };
    EXPECT_TRUE(Painted(Picture{240, 200}, with(PaintOf(label))) == Painted(Picture{240, 200}, with(byHand))) << i;
  }
}

// Painting again what was painted, on another context that differs only in where it draws,
// shapes nothing again: the text context does not change, so no kept layout is laid out afresh.
// A context with another transformation changes it, as it must.
TEST(PaintCache, KeptLayoutsAreNotShapedAgainForAnAlikeContext) {
  PaintedControl label = Control(ControlKind::StaticText, MakeRect(10, 10, 60, 190));
  label.title = "Use These Codes for Every Job:";
  PaintedControl push = Control(ControlKind::PushButton, MakeRect(80, 10, 30, 110));
  push.title = "Print";
  int w = 0, h = 0;
  MeasureText(label.title, 13, false, 0, &w, &h);
  Painted(Picture{}, PaintOf(label));
  const unsigned serial = PainterTextContextSerial();
  Painted(Picture{300, 200}, [&](cairo_t* cr) {
    cairo_translate(cr, 40, 25);
    PaintControl(cr, label);
    PaintControl(cr, push);
  });
  MeasureText(label.title, 13, false, 0, &w, &h);
  Painted(Picture{}, PaintOf(push));
  EXPECT_EQ(serial, PainterTextContextSerial());
  Painted(Picture{400, 240}, [&](cairo_t* cr) {
    cairo_scale(cr, 2, 2);
    PaintControl(cr, label);
  });
  EXPECT_NE(serial, PainterTextContextSerial());
}

// An empty field lays out no text, yet its caret is as high as pango's own empty line in the
// field's font, and a field with text has a caret as high.
TEST(PaintCache, AnEmptyFieldsCaretIsAsHighAsPangosEmptyLine) {
  auto caretHeight = [](const std::string& text) {
    PaintedControl field = Control(ControlKind::EditText, MakeRect(10, 10, 40, 150));
    field.text = text;
    field.focused = true;
    field.selStart = field.selEnd = static_cast<int>(text.size());
    const Picture p{200, 60};
    const std::vector<unsigned char> pixels = Painted(p, PaintOf(field));
    // The caret is the one column of black in the field beyond its text; its height in pixels.
    int tallest = 0;
    for (int x = 12; x < 148; ++x) {
      int run = 0;
      for (int y = 10; y < 40; ++y) {
        const unsigned char* px = &pixels[(static_cast<size_t>(y) * p.width + x) * 4];
        run += (px[0] < 40 && px[1] < 40 && px[2] < 40) ? 1 : 0;
      }
      tallest = std::max(tallest, run);
    }
    return tallest;
  };
  Surface measuring(10, 10);
  PangoLayout* empty = pango_cairo_create_layout(measuring.cr());
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans,Sans");
  pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
  pango_layout_set_font_description(empty, font);
  pango_font_description_free(font);
  pango_layout_set_single_paragraph_mode(empty, TRUE);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(empty, &width, &height);
  g_object_unref(empty);
  ASSERT_GT(height, 0);
  EXPECT_EQ(height, caretHeight(""));
  EXPECT_EQ(height, caretHeight("ax"));
}

// More distinct texts than the painter keeps: the kept layouts stay bounded and the first texts,
// laid out again, still paint rightly.
TEST(PaintCache, StaysBoundedAndRightPastItsBound) {
  PaintedControl push = Control(ControlKind::PushButton, MakeRect(10, 10, 30, 150));
  for (int i = 0; i < 1200; ++i) {
    push.title = "Account " + std::to_string(i);
    Painted(Picture{}, PaintOf(push));
    ASSERT_LE(PainterKeptLayouts(), 256u) << i;
  }
  push.title = "Account 0";
  EXPECT_TRUE(Painted(Picture{}, PaintOf(push)) == PaintedAfresh(Picture{}, PaintOf(push)));
  // A text too long to keep is laid out each time, and rightly.
  PaintedControl label = Control(ControlKind::StaticText, MakeRect(0, 0, 120, 200));
  label.title = std::string(6000, 'w');
  EXPECT_FALSE(PainterKeepsText(std::string(6000, 'w')));
  EXPECT_TRUE(Painted(Picture{}, PaintOf(label)) == PaintedAfresh(Picture{}, PaintOf(label)));
  EXPECT_FALSE(PainterKeepsText(std::string(6000, 'w')));
}

// A masked field's characters are never what a kept layout holds: only its bullets are.
TEST(PaintCache, KeepsNoMaskedCharacters) {
  PaintedControl code = Control(ControlKind::PasswordText, MakeRect(10, 10, 32, 150));
  code.text = "Zq7secretcode";
  code.focused = true;
  code.selStart = code.selEnd = 4;
  Painted(Picture{}, PaintOf(code));
  FieldTextScroll(code);
  EXPECT_FALSE(PainterKeepsText("Zq7secretcode"));
  EXPECT_FALSE(PainterKeepsText("secret"));
  EXPECT_TRUE(PainterKeepsText("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"));
}

// Window frames: each paint matches a frame painted with nothing kept and a frame painted
// directly, whatever was painted before it, on whatever the surface showed, and only inside the
// context's clip.
TEST(PaintCache, WindowFramesAreTheOnesAskedFor) {
  struct Case {
    const char* name;
    int width, height;
    std::string title;
    bool titleBar;
    Picture picture;
    std::function<void(cairo_t*)> setUp;
  };
  const std::vector<Case> cases = {
      {"plain", 200, 120, "Accounting", true, {}, {}},
      {"other title", 200, 120, "Print", true, {}, {}},
      {"narrower", 150, 120, "Print", true, {}, {}},
      {"shorter than a title bar", 200, 12, "Print", true, {}, {}},
      {"no title bar", 200, 120, "Print", false, {}, {}},
      {"no title bar, other title", 200, 120, "Accounting", false, {}, {}},
      {"finer grid", 200, 120, "Print", true, Picture{200, 120, 2}, {}},
      {"over other pixels", 200, 120, "Print", true, Picture{200, 120, 1, 0x102030}, {}},
      {"clipped", 200, 120, "Print", true, Picture{200, 120, 1, 0x102030},
       [](cairo_t* cr) {
         cairo_rectangle(cr, 30, 5, 50, 40);
         cairo_clip(cr);
       }},
      {"moved", 200, 120, "Print", true, Picture{260, 160, 1, 0x102030}, [](cairo_t* cr) { cairo_translate(cr, 31, 17); }},
      {"half a pixel off", 200, 120, "Print", true, Picture{260, 160, 1, 0x102030},
       [](cairo_t* cr) { cairo_translate(cr, 10.5, 3.5); }},
      {"scaled", 100, 60, "Print", true, Picture{200, 120}, [](cairo_t* cr) { cairo_scale(cr, 2, 2); }},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      Paint paint = [&c](cairo_t* cr) {
        if (c.setUp) c.setUp(cr);
        int top = -1;
        PaintWindowFrame(cr, c.width, c.height, c.title, c.titleBar, &top);
        EXPECT_EQ(top, c.titleBar ? std::min(22, c.height) : 0);
      };
      // Painted inside a group, the frame is painted directly (never copied) and the group's
      // opaque pixels then land as they are.
      Paint direct = [&paint](cairo_t* cr) {
        cairo_push_group(cr);
        paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
      };
      const std::vector<unsigned char> pixels = Painted(c.picture, paint);
      EXPECT_TRUE(pixels == PaintedAfresh(c.picture, paint)) << c.name << ", round " << round;
      EXPECT_TRUE(pixels == Painted(c.picture, direct)) << c.name << ", round " << round;
    }
  }
}

// Bezels, popup bodies and knobs copied from kept pieces hold the pixels their painting makes.
// The reference is the same control painted directly: one pixel under it (its top left corner,
// which no piece paints over fully) set to another colour makes the painter paint it, and every
// other pixel must come out the same. Cases cover each piece and state, two colours under the
// control, a finer grid and a context moved by whole points.
TEST(PaintCache, KeptPiecesPaintWhatPaintingDoes) {
  struct Look {
    const char* name;
    PaintedControl control;
  };
  std::vector<Look> looks;
  const Rect b = MakeRect(11, 13, 33, 121);
  auto add = [&](const char* name, ControlKind kind, auto fill) {
    PaintedControl c = Control(kind, b);
    fill(c);
    looks.push_back({name, c});
  };
  add("button", ControlKind::PushButton, [](PaintedControl& c) { c.title = "Cancel"; });
  add("default button", ControlKind::PushButton, [](PaintedControl& c) { c.title = "Print", c.isDefaultButton = true; });
  add("small button", ControlKind::PushButton, [](PaintedControl& c) { c.bounds = MakeRect(11, 13, 19, 20); });
  add("popup", ControlKind::PopupButton, [](PaintedControl& c) { c.items = {"Off", "On"}, c.value = 2; });
  add("check box off", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "Mask"; });
  add("check box on", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "Mask", c.value = 1; });
  add("check box mixed", ControlKind::CheckBox, [](PaintedControl& c) { c.title = "Mask", c.value = 2; });
  add("radio off", ControlKind::RadioButton, [](PaintedControl& c) { c.title = "Prompt"; });
  add("radio on", ControlKind::RadioButton, [](PaintedControl& c) { c.title = "Prompt", c.value = 1; });
  add("short radio", ControlKind::RadioButton, [](PaintedControl& c) { c.bounds = MakeRect(11, 13, 20, 121), c.value = 1; });
  add("tab", ControlKind::Tab, [](PaintedControl& c) {
    c.bounds = MakeRect(11, 13, 90, 180), c.items = {"General", "Advanced"}, c.value = 2;
  });
  struct Ground {
    Picture picture;
    double dx, dy;
  };
  const Ground grounds[] = {
      {Picture{200, 120, 1, 0xececec}, 0, 0},
      {Picture{200, 120, 1, 0xe2e2e2}, 0, 0},
      {Picture{200, 120, 2, 0xececec}, 0, 0},
      {Picture{200, 120, 1, 0xececec}, 7, 3},
  };
  for (const Ground& g : grounds) {
    for (const Look& look : looks) {
      auto paint = [&](bool poison) {
        Surface s(g.picture.width, g.picture.height, g.picture.scale, g.picture.fill);
        cairo_translate(s.cr(), g.dx, g.dy);
        if (poison) {
          cairo_save(s.cr());
          cairo_rectangle(s.cr(), look.control.bounds.left, look.control.bounds.top, 1, 1);
          cairo_set_source_rgb(s.cr(), 1, 0, 1);
          cairo_fill(s.cr());
          cairo_restore(s.cr());
        }
        PaintControl(s.cr(), look.control);
        return s.pixels();
      };
      paint(false);  // kept now
      const std::vector<unsigned char> copied = paint(false), painted = paint(true);
      ASSERT_EQ(copied.size(), painted.size());
      const size_t stride = copied.size() / static_cast<size_t>(g.picture.height * g.picture.scale);
      size_t differing = 0;
      for (size_t i = 0; i < copied.size(); i += 4) {
        const size_t x = (i % stride) / 4, y = i / stride;
        const size_t px = static_cast<size_t>((look.control.bounds.left + g.dx) * g.picture.scale);
        const size_t py = static_cast<size_t>((look.control.bounds.top + g.dy) * g.picture.scale);
        const bool poisoned = x >= px && x < px + static_cast<size_t>(g.picture.scale) && y >= py &&
                              y < py + static_cast<size_t>(g.picture.scale);
        if (!poisoned && std::memcmp(&copied[i], &painted[i], 4) != 0) ++differing;
      }
      EXPECT_EQ(differing, 0u) << look.name << " over #" << std::hex << g.picture.fill << std::dec << " at scale "
                               << g.picture.scale << ", moved " << g.dx << "," << g.dy;
    }
  }
  EXPECT_GT(PainterKeptPieces(), 0u);
  // Many sizes: the kept pieces stay bounded.
  PaintedControl push = Control(ControlKind::PushButton, b);
  for (int w = 20; w < 200; ++w) {
    push.bounds = MakeRect(10, 10, 30, static_cast<SInt16>(10 + w));
    Painted(Picture{}, PaintOf(push));
  }
  EXPECT_LE(PainterKeptPieces(), 64u);
}

// A paint while a thread ends, after its caches have gone (a thread-local object made before them
// is destroyed after them), is painted directly and rightly.
struct PaintsWhenDestroyed {
  std::vector<unsigned char>* out = nullptr;
  Paint paint;
  ~PaintsWhenDestroyed() {
    if (out) *out = Painted(Picture{}, paint);
  }
};

TEST(PaintCache, PaintsAfterTheThreadsCachesHaveGone) {
  PaintedControl push = Control(ControlKind::PushButton, MakeRect(10, 10, 30, 110));
  push.title = "Print";
  PaintedControl radio = Control(ControlKind::RadioButton, MakeRect(40, 10, 60, 110));
  radio.title = "Prompt", radio.value = 1;
  Paint paint = [&](cairo_t* cr) {
    PaintWindowFrame(cr, 200, 120, "Accounting", true, nullptr);
    PaintControl(cr, push);
    PaintControl(cr, radio);
  };
  std::vector<unsigned char> late;
  std::thread([&] {
    static thread_local PaintsWhenDestroyed last;
    last.out = &late;
    last.paint = paint;
    Painted(Picture{}, paint);  // the caches are made after `last`, so they go before it
  }).join();
  EXPECT_TRUE(late == Painted(Picture{}, paint));
}

}  // namespace
