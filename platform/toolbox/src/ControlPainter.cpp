// Painting of windows and controls in a restrained Aqua-like look, with cairo and pango.
//
// Every control paints inside its own bounds only (it is clipped to them); disabled and inactive
// controls paint at half opacity, which turns black text into 50% grey over the window.
#include "ControlPainter.h"

#include "DrawingInternal.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

// ---- Colours --------------------------------------------------------------------------------

struct Rgb {
  double r, g, b;
};

constexpr Rgb hex(unsigned v) { return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0}; }

constexpr Rgb kText = hex(0x000000);
constexpr Rgb kWhite = hex(0xffffff);
constexpr Rgb kFrame = hex(0x9a9a9a);        // button and field outlines
constexpr Rgb kFieldFrame = hex(0xa8a8a8);
constexpr Rgb kButtonTop = hex(0xffffff);
constexpr Rgb kButtonBottom = hex(0xeeeeee);
constexpr Rgb kBlueTop = hex(0x6cb0fb);     // default button, chosen tab, ticked boxes
constexpr Rgb kBlueBottom = hex(0x2a7ff2);
constexpr Rgb kBlueFrame = hex(0x2166c8);
constexpr Rgb kFocusRing = hex(0x5b9dee);
constexpr Rgb kSelection = hex(0x3875d7);    // the chosen row of a list
constexpr Rgb kTextHighlight = hex(0xb3d7ff);  // behind the selected text of a focused field
constexpr Rgb kStripe = hex(0xf1f5fa);       // every other row of a list
constexpr Rgb kGroupFill = hex(0xe2e2e2);
constexpr Rgb kGroupFrame = hex(0xb8b8b8);
constexpr Rgb kSeparator = hex(0xb4b4b4);
constexpr Rgb kScrollTrack = hex(0xf2f2f2);
constexpr Rgb kScrollThumb = hex(0xb9b9b9);
constexpr Rgb kTitleBarTop = hex(0xe9e9e9);
constexpr Rgb kTitleBarBottom = hex(0xcfcfcf);
constexpr Rgb kTitleBarLine = hex(0x9c9c9c);
constexpr Rgb kTitleText = hex(0x4d4d4d);

constexpr int kTitleBarHeight = 22;

void setColor(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// A vertical gradient from top to bottom colour over [y0, y1], set as the source.
void setVerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

// ---- Geometry --------------------------------------------------------------------------------

struct Box {
  double x, y, w, h;
};

Box boxOf(const Rect& r) {
  return {static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(std::max(0, r.right - r.left)),
          static_cast<double>(std::max(0, r.bottom - r.top))};
}

// A rounded rectangle path; the radius shrinks to fit small boxes.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  radius = std::max(0.0, std::min(radius, std::min(w, h) / 2));
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The box shrunk by d on every side (never below zero size).
Box inset(Box b, double d) { return {b.x + d, b.y + d, std::max(0.0, b.w - 2 * d), std::max(0.0, b.h - 2 * d)}; }

// ---- Text ------------------------------------------------------------------------------------

// A cairo context for measuring text without a window: a 1x1 image surface, so that the font
// options (and with them every glyph advance) are those of the window ports.
cairo_t* measuringContext() {
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = cairo_create(surface);
  return cr;
}

enum class Lines { One, Wrapped };

// A new layout on the context: DejaVu Sans (or the system sans) at fontSize pixels, either a
// single line (newlines shown as spaces, cut with an ellipsis at ellipsizeWidth pixels unless
// that is below 0) or wrapped at width pixels and aligned by alignment.
PangoLayout* newLayout(PangoContext* context, const std::string& text, double fontSize, bool bold, Lines lines, int width,
                       PangoAlignment alignment, int ellipsizeWidth) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family_static(font, "DejaVu Sans,Sans");
  pango_font_description_set_absolute_size(font, std::clamp(fontSize, 1.0, 512.0) * PANGO_SCALE);
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (lines == Lines::One) {
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (ellipsizeWidth >= 0) {
      pango_layout_set_width(layout, ellipsizeWidth * PANGO_SCALE);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  } else {
    if (width > 0) {
      pango_layout_set_width(layout, width * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (alignment != PANGO_ALIGN_LEFT) pango_layout_set_alignment(layout, alignment);
  }
  // pango wants valid UTF-8; anything else would show as nothing, so it is cleaned first.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  if (lines == Lines::One) {
    // On one line, line and paragraph breaks read as spaces (pango would show a symbol).
    for (gchar* p = valid; *p; ++p) {
      if (*p == '\n' || *p == '\r') *p = ' ';
    }
  }
  pango_layout_set_text(layout, valid, -1);
  g_free(valid);
  return layout;
}

// Layouts already shaped, by everything that decides them: text, size, weight, lines, wrap width,
// alignment and ellipsis width. Every paint of a control lays out the same texts again, and the
// shaping is most of a text's cost, so a layout is made once and shown on every paint after.
//
// A layout belongs to a pango context, and what the context takes from a cairo context (its
// transformation without the translation, and the target's and its own font options) decides the
// glyphs. The cache keeps one context of its own and brings it up to date from the cairo context
// whenever one of those differs from the last cairo context's; pango lays its layouts out afresh
// after every such update, so a layout shown on a differently transformed context is never one
// shaped for another. The update is skipped when nothing differs: pango counts every update as a
// change, even one that sets what was there, and would shape every kept layout again at its next
// use. Callers never change a layout they are given.
//
// Only what is shown is kept: a masked field hands over its bullets, never its characters. The
// cache is bounded (long texts are laid out each time and not kept; a full cache starts afresh),
// and one per thread, as pango contexts are.
class LayoutCache {
 public:
  static constexpr size_t kMaxEntries = 256;
  static constexpr size_t kMaxTextBytes = 4096;

  LayoutCache()
      : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())),
        surfaceOptions_(cairo_font_options_create()),
        contextOptions_(cairo_font_options_create()),
        seenSurfaceOptions_(cairo_font_options_create()),
        seenContextOptions_(cairo_font_options_create()) {}
  ~LayoutCache();
  LayoutCache(const LayoutCache&) = delete;
  LayoutCache& operator=(const LayoutCache&) = delete;

  // A reference to the layout, which the caller gives back with g_object_unref.
  PangoLayout* get(cairo_t* cr, const std::string& text, double fontSize, bool bold, Lines lines, int width,
                   PangoAlignment alignment, int ellipsizeWidth) {
    followContext(cr);
    if (lines == Lines::One) width = 0, alignment = PANGO_ALIGN_LEFT;
    if (lines == Lines::Wrapped) ellipsizeWidth = -1;
    if (text.size() > kMaxTextBytes) return newLayout(context_, text, fontSize, bold, lines, width, alignment, ellipsizeWidth);
    Key key{text, fontSize, bold, lines, width, alignment, ellipsizeWidth};
    auto it = layouts_.find(key);
    if (it != layouts_.end()) return static_cast<PangoLayout*>(g_object_ref(it->second));
    PangoLayout* layout = newLayout(context_, text, fontSize, bold, lines, width, alignment, ellipsizeWidth);
    if (layouts_.size() >= kMaxEntries) clear();
    try {
      layouts_.emplace(std::move(key), static_cast<PangoLayout*>(g_object_ref(layout)));
    } catch (...) {
      g_object_unref(layout);  // the cache's reference: not kept, laid out again next time
    }
    return layout;
  }

  size_t size() const { return layouts_.size(); }
  unsigned contextSerial() const { return pango_context_get_serial(context_); }

  bool holdsText(std::string_view text) const {
    for (const auto& entry : layouts_) {
      if (entry.first.text.find(text) != std::string::npos) return true;
      if (std::string_view(pango_layout_get_text(entry.second)).find(text) != std::string_view::npos) return true;
    }
    return false;
  }

  void clear() {
    for (auto& entry : layouts_) g_object_unref(entry.second);
    layouts_.clear();
  }

 private:
  struct Key {
    std::string text;
    double size;
    bool bold;
    Lines lines;
    int width;
    PangoAlignment alignment;
    int ellipsizeWidth;
    bool operator==(const Key& o) const {
      return bold == o.bold && lines == o.lines && width == o.width && alignment == o.alignment &&
             ellipsizeWidth == o.ellipsizeWidth && std::memcmp(&size, &o.size, sizeof size) == 0 && text == o.text;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      size_t h = std::hash<std::string>()(k.text);
      uint64_t bits = 0;
      std::memcpy(&bits, &k.size, sizeof bits);
      auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
      mix(std::hash<uint64_t>()(bits));
      mix(std::hash<int>()(k.width * 4 + (k.bold ? 1 : 0) + (k.lines == Lines::Wrapped ? 2 : 0)));
      mix(std::hash<int>()(k.ellipsizeWidth * 4 + static_cast<int>(k.alignment)));
      return h;
    }
  };
  // Brings the pango context up to date from cr when what it takes from cr differs from what it
  // took last time.
  void followContext(cairo_t* cr) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    matrix.x0 = matrix.y0 = 0;
    cairo_surface_get_font_options(cairo_get_target(cr), seenSurfaceOptions_);
    cairo_get_font_options(cr, seenContextOptions_);
    if (followed_ && std::memcmp(&matrix, &matrix_, sizeof matrix) == 0 &&
        cairo_font_options_equal(seenSurfaceOptions_, surfaceOptions_) &&
        cairo_font_options_equal(seenContextOptions_, contextOptions_))
      return;
    pango_cairo_update_context(cr, context_);
    matrix_ = matrix;
    std::swap(surfaceOptions_, seenSurfaceOptions_);
    std::swap(contextOptions_, seenContextOptions_);
    // An options object that could not be made is in error and equals nothing: the context is
    // then brought up to date every time, as it always was.
    followed_ = cairo_font_options_status(surfaceOptions_) == CAIRO_STATUS_SUCCESS &&
                cairo_font_options_status(contextOptions_) == CAIRO_STATUS_SUCCESS;
  }

  PangoContext* context_;
  std::unordered_map<Key, PangoLayout*, KeyHash> layouts_;
  // What the context was last brought up to date from (followContext), and room for the next.
  bool followed_ = false;
  cairo_matrix_t matrix_{};
  cairo_font_options_t* surfaceOptions_;
  cairo_font_options_t* contextOptions_;
  cairo_font_options_t* seenSurfaceOptions_;
  cairo_font_options_t* seenContextOptions_;
};

// Set when this thread's cache has gone (the thread, or the program, is ending): text painted
// after that is laid out each time.
thread_local bool tLayoutCacheGone = false;

LayoutCache::~LayoutCache() {
  tLayoutCacheGone = true;
  clear();
  g_object_unref(context_);
  for (cairo_font_options_t* options : {surfaceOptions_, contextOptions_, seenSurfaceOptions_, seenContextOptions_})
    cairo_font_options_destroy(options);
}

LayoutCache& layoutCache() {
  static thread_local LayoutCache cache;
  return cache;
}

// The one text layout of the painter (see newLayout), shaped for the cairo context; the caller
// unrefs it and changes nothing in it.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, double fontSize, bool bold, Lines lines, int width,
                        PangoAlignment alignment = PANGO_ALIGN_LEFT, int ellipsizeWidth = -1) {
  if (tLayoutCacheGone) {
    PangoContext* context = pango_cairo_create_context(cr);
    PangoLayout* layout = newLayout(context, text, fontSize, bold, lines, width, alignment, ellipsizeWidth);
    g_object_unref(context);
    return layout;
  }
  return layoutCache().get(cr, text, fontSize, bold, lines, width, alignment, ellipsizeWidth);
}

void layoutSize(PangoLayout* layout, int* w, int* h) { pango_layout_get_pixel_size(layout, w, h); }

// One line of text vertically centred in the box, starting at its left (or aligned by
// justification), cut with an ellipsis when it does not fit. Returns the drawn width.
double drawLine(cairo_t* cr, const std::string& text, double fontSize, bool bold, Box box, Rgb color, int justification = 0,
                bool ellipsize = true) {
  if (text.empty() || box.w <= 0) return 0;
  PangoLayout* layout = makeLayout(cr, text, fontSize, bold, Lines::One, 0);
  int tw = 0, th = 0;
  layoutSize(layout, &tw, &th);
  if (ellipsize && tw > box.w) {
    g_object_unref(layout);
    layout = makeLayout(cr, text, fontSize, bold, Lines::One, 0, PANGO_ALIGN_LEFT, static_cast<int>(box.w));
    layoutSize(layout, &tw, &th);
  }
  double x = box.x;
  if (justification == 1) x = box.x + std::floor((box.w - tw) / 2);
  if (justification == -1) x = box.x + box.w - tw;
  double y = box.y + std::floor((box.h - th) / 2);
  setColor(cr, color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return tw;
}

// Text wrapped within the box's width from its top, aligned by justification. Returns the height
// of the whole text (which may exceed the box; the caller clips).
int drawWrapped(cairo_t* cr, const std::string& text, double fontSize, bool bold, Box box, Rgb color, int justification) {
  if (text.empty() || box.w <= 0) return 0;
  PangoAlignment alignment = justification == 1 ? PANGO_ALIGN_CENTER : justification == -1 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  PangoLayout* layout = makeLayout(cr, text, fontSize, bold, Lines::Wrapped, static_cast<int>(box.w), alignment);
  int tw = 0, th = 0;
  layoutSize(layout, &tw, &th);
  setColor(cr, color);
  cairo_move_to(cr, box.x, box.y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return th;
}

int wrappedHeight(cairo_t* cr, const std::string& text, double fontSize, bool bold, int width) {
  if (text.empty() || width <= 0) return 0;
  PangoLayout* layout = makeLayout(cr, text, fontSize, bold, Lines::Wrapped, width);
  int tw = 0, th = 0;
  layoutSize(layout, &tw, &th);
  g_object_unref(layout);
  return th;
}

// One bullet per character (code point) of the text, so a masked field never shows its content.
std::string bullets(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c & 0xc0) != 0x80) out += "\u2022";
  }
  return out;
}

// The chosen item of a popup, tab or list (value is 1-based), or nullptr.
const std::string* chosenItem(const PaintedControl& c) {
  if (c.value < 1 || static_cast<size_t>(c.value) > c.items.size()) return nullptr;
  return &c.items[static_cast<size_t>(c.value) - 1];
}

// ---- Pieces painted once --------------------------------------------------------------------

// True when the context draws onto an image surface with no more than a whole-point translation,
// where a copy of a kept frame lands on the same pixels the painting would.
bool copiesExactly(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return false;
  if (cairo_get_group_target(cr) != target) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0) &&
         std::fabs(m.x0) < 65536 && std::fabs(m.y0) < 65536;
}

// The one colour (an opaque premultiplied ARGB32 pixel) of every pixel under the box, which lies
// on whole points, and the device scale; false when the pixels differ, are not opaque, or the box
// is not wholly on the context's surface.
bool uniformUnder(cairo_t* cr, Box box, uint32_t* colour, int* scale) {
  if (!copiesExactly(cr) || box.w < 1 || box.h < 1 || box.x != std::floor(box.x) || box.y != std::floor(box.y) ||
      box.w != std::floor(box.w) || box.h != std::floor(box.h))
    return false;
  cairo_surface_t* target = cairo_get_target(cr);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (sx != sy || sx != std::floor(sx) || sx < 1 || sx > 16) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const double s = sx;
  const double left = (box.x + m.x0) * s, top = (box.y + m.y0) * s, width = box.w * s, height = box.h * s;
  if (left < 0 || top < 0 || left + width > cairo_image_surface_get_width(target) ||
      top + height > cairo_image_surface_get_height(target))
    return false;
  cairo_surface_flush(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  if (!data) return false;
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(target));
  const int x0 = static_cast<int>(left), y0 = static_cast<int>(top), w = static_cast<int>(width), h = static_cast<int>(height);
  uint32_t first = 0;
  std::memcpy(&first, data + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * 4, 4);
  if ((first >> 24) != 0xff) return false;
  for (int y = y0; y < y0 + h; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride + static_cast<size_t>(x0) * 4;
    for (int x = 0; x < w; ++x) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
      if (pixel != first) return false;
    }
  }
  *colour = first;
  *scale = static_cast<int>(s);
  return true;
}

// What decides a piece's pixels: its shape and state as the painter names them, its size, the
// colour under it and the device scale.
struct PieceKey {
  int shape = 0;   // which piece (Piece below)
  int state = 0;   // the piece's own state bits
  double w = 0, h = 0, param = 0;
  uint32_t under = 0;
  int scale = 1;
  bool operator==(const PieceKey& o) const {
    return shape == o.shape && state == o.state && w == o.w && h == o.h && param == o.param && under == o.under &&
           scale == o.scale;
  }
};

enum Piece { kBezelPiece = 1, kKnobPiece, kPopupPiece };

// Pieces of controls' looks (bezels, knobs) painted once over the colour under them and copied on
// every paint after. A piece is painted on whole points over one opaque colour, so the copy holds
// the very pixels its painting would make there; a piece over anything else is painted as before.
// A bounded few are kept, the oldest making way, one set per thread like the layouts.
class KeptPieces {
 public:
  static constexpr size_t kMaxPieces = 64;

  KeptPieces() = default;
  KeptPieces(const KeptPieces&) = delete;
  KeptPieces& operator=(const KeptPieces&) = delete;
  ~KeptPieces();

  cairo_surface_t* find(const PieceKey& key) const {
    for (const Kept& k : pieces_)
      if (k.key == key) return k.pixels;
    return nullptr;
  }

  // Keeps the surface (taking its reference); false when it could not be kept.
  bool keep(const PieceKey& key, cairo_surface_t* pixels) {
    if (pieces_.size() < kMaxPieces) {
      try {
        pieces_.push_back(Kept{key, pixels});
      } catch (...) {
        return false;
      }
      return true;
    }
    Kept& slot = pieces_[next_];
    next_ = (next_ + 1) % kMaxPieces;
    cairo_surface_destroy(slot.pixels);
    slot = Kept{key, pixels};
    return true;
  }

  size_t size() const { return pieces_.size(); }

 private:
  struct Kept {
    PieceKey key;
    cairo_surface_t* pixels;
  };
  std::vector<Kept> pieces_;
  size_t next_ = 0;
};

// Set when this thread's kept pieces have gone (the thread, or the program, is ending): pieces
// painted after that are painted directly.
thread_local bool tKeptPiecesGone = false;

KeptPieces::~KeptPieces() {
  tKeptPiecesGone = true;
  for (Kept& k : pieces_) cairo_surface_destroy(k.pixels);
}

KeptPieces& keptPieces() {
  static thread_local KeptPieces pieces;
  return pieces;
}

// Paints a piece into the box with draw(cr, box): copied from a kept piece where that makes the
// same pixels, else painted.
template <class Draw>
void drawPiece(cairo_t* cr, Box box, PieceKey key, Draw draw) {
  if (tKeptPiecesGone || !uniformUnder(cr, box, &key.under, &key.scale)) {
    draw(cr, box);
    return;
  }
  key.w = box.w, key.h = box.h;
  cairo_surface_t* pixels = keptPieces().find(key);
  if (!pixels) {
    pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(box.w) * key.scale,
                                        static_cast<int>(box.h) * key.scale);
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pixels);
      draw(cr, box);
      return;
    }
    unsigned char* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    for (int y = 0; y < cairo_image_surface_get_height(pixels); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
      std::fill(row, row + cairo_image_surface_get_width(pixels), key.under);
    }
    cairo_surface_mark_dirty(pixels);
    cairo_surface_set_device_scale(pixels, key.scale, key.scale);
    cairo_t* pc = cairo_create(pixels);
    draw(pc, Box{0, 0, box.w, box.h});
    bool drawn = cairo_status(pc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(pc);
    cairo_surface_flush(pixels);
    if (!drawn || !keptPieces().keep(key, pixels)) {
      cairo_surface_destroy(pixels);
      draw(cr, box);
      return;
    }
  }
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, pixels, box.x, box.y);
  cairo_rectangle(cr, box.x, box.y, box.w, box.h);
  cairo_fill(cr);
  cairo_restore(cr);
}

// ---- Pieces shared by several kinds ------------------------------------------------------

// Fills the current path as a raised surface from top to bottom, white with a grey outline or
// blue when emphasised, and strokes its outline.
void fillRaised(cairo_t* cr, double top, double bottom, bool blue) {
  if (blue) {
    setVerticalGradient(cr, top, bottom, kBlueTop, kBlueBottom);
  } else {
    setVerticalGradient(cr, top, bottom, kButtonTop, kButtonBottom);
  }
  cairo_fill_preserve(cr);
  setColor(cr, blue ? kBlueFrame : kFrame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// A raised, rounded button body: white gradient with a grey outline, or blue when emphasised.
void paintBezel(cairo_t* cr, Box b, double radius, bool blue) {
  Box body = inset(b, 0.5);
  roundedRect(cr, body.x, body.y, body.w, body.h, radius);
  fillRaised(cr, b.y, b.y + b.h, blue);
}

void drawBezel(cairo_t* cr, Box b, double radius, bool blue) {
  PieceKey key;
  key.shape = kBezelPiece, key.state = blue ? 1 : 0, key.param = radius;
  drawPiece(cr, b, key, [radius, blue](cairo_t* pc, Box box) { paintBezel(pc, box, radius, blue); });
}

// A white text field with a grey frame; a blue focus ring inside the frame when focused.
void drawField(cairo_t* cr, Box b, bool focused) {
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  setColor(cr, kWhite);
  cairo_fill(cr);
  Box frame = inset(b, 0.5);
  cairo_rectangle(cr, frame.x, frame.y, frame.w, frame.h);
  setColor(cr, focused ? kFocusRing : kFieldFrame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (focused) {
    Box ring = inset(b, 2);
    cairo_rectangle(cr, ring.x, ring.y, ring.w, ring.h);
    cairo_set_source_rgba(cr, kFocusRing.r, kFocusRing.g, kFocusRing.b, 0.55);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
}

// Two white chevrons, one up and one down, centred on (cx, cy): the mark of a popup.
void drawDoubleArrow(cairo_t* cr, double cx, double cy, double size, Rgb color) {
  double half = size / 2;
  setColor(cr, color);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, cx - half, cy - 1.5);
  cairo_line_to(cr, cx, cy - 1.5 - half);
  cairo_line_to(cr, cx + half, cy - 1.5);
  cairo_move_to(cr, cx - half, cy + 1.5);
  cairo_line_to(cr, cx, cy + 1.5 + half);
  cairo_line_to(cr, cx + half, cy + 1.5);
  cairo_stroke(cr);
}

void drawDownArrow(cairo_t* cr, double cx, double cy, double size, Rgb color) {
  double half = size / 2;
  setColor(cr, color);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, cx - half, cy - half / 2);
  cairo_line_to(cr, cx, cy + half / 2);
  cairo_line_to(cr, cx + half, cy - half / 2);
  cairo_stroke(cr);
}

// ---- Field text ------------------------------------------------------------------------------

// The text a field kind shows: a password field one bullet per character.
std::string shownFieldText(const PaintedControl& c) {
  return c.kind == ControlKind::PasswordText ? bullets(c.text) : c.text;
}

// The byte offset in the shown text of a byte offset into control.text, kept inside the text and
// on a character's first byte.
int shownFieldOffset(const PaintedControl& c, int offset, std::string_view shown) {
  size_t at = static_cast<size_t>(std::clamp<long long>(offset, 0, static_cast<long long>(c.text.size())));
  if (c.kind == ControlKind::PasswordText) {
    // Each character before the offset is one three-byte bullet.
    size_t characters = 0;
    for (size_t i = 0; i < at; ++i) {
      if ((static_cast<unsigned char>(c.text[i]) & 0xc0) != 0x80) ++characters;
    }
    at = characters * 3;
  }
  at = std::min(at, shown.size());
  while (at > 0 && at < shown.size() && (static_cast<unsigned char>(shown[at]) & 0xc0) == 0x80) --at;
  return static_cast<int>(at);
}

// Where the text of a field kind goes: inside its frame and focus ring, and for a combo box
// left of its arrow button.
double comboButtonWidth(Box b) { return std::min(std::max(14.0, b.h), b.w / 2); }
Box comboFieldBox(Box b) { return Box{b.x, b.y, b.w - comboButtonWidth(b) + 1, b.h}; }

Box fieldTextArea(const PaintedControl& c) {
  Box b = boxOf(c.bounds);
  return inset(c.kind == ControlKind::ComboBox ? comboFieldBox(b) : b, 4);
}

// One line of a field's text laid out, with the caret and selection in layout coordinates.
struct FieldLine {
  struct Unref {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
  };
  std::unique_ptr<PangoLayout, Unref> layout;  // null for an empty line
  int width = 0;   // the text's width in pixels
  int height = 0;  // the line's height in pixels
  int selStart = 0, selEnd = 0;  // byte offsets into the layout's text
  int caretX = 0;  // pixels from the text's start to the caret (the selection's end)
  int anchorX = 0;  // the same for the selection's start

  FieldLine(cairo_t* cr, const PaintedControl& c) {
    const std::string shown = shownFieldText(c);
    if (shown.empty()) {
      // An empty line is as high as a line of text in the font, which a kept layout of a text
      // tells. No layout is made for it: pango would load a font set of its own for an empty
      // line (one for no language) only to say the same height.
      PangoLayout* sample = makeLayout(cr, "x", c.fontSize, c.bold, Lines::One, 0);
      layoutSize(sample, nullptr, &height);
      g_object_unref(sample);
    } else {
      layout.reset(makeLayout(cr, shown, c.fontSize, c.bold, Lines::One, 0));
      layoutSize(layout.get(), &width, &height);
    }
    if (height == 0) height = static_cast<int>(std::ceil(c.fontSize * 1.2));
    if (!layout) return;
    // The layout holds the shown text cleaned to valid UTF-8 (the same bytes for valid text).
    std::string_view laidOut = pango_layout_get_text(layout.get());
    selStart = shownFieldOffset(c, std::min(c.selStart, c.selEnd), laidOut);
    selEnd = shownFieldOffset(c, std::max(c.selStart, c.selEnd), laidOut);
    caretX = cursorX(selEnd);
    anchorX = selStart == selEnd ? caretX : cursorX(selStart);
  }

  // Pixels from the text's start to the cursor before the byte index (0 for an empty line).
  int cursorX(int index) const {
    if (!layout) return 0;
    PangoRectangle strong{};
    pango_layout_get_cursor_pos(layout.get(), index, &strong, nullptr);
    return static_cast<int>(std::floor(static_cast<double>(strong.x) / PANGO_SCALE));
  }
};

// The scroll that keeps the caret in a text area room pixels wide, moving as little as it can
// from the old scroll, and never past what the text's end (with the caret after it) needs. A
// selection that fits is shown whole.
int fieldScroll(const FieldLine& line, int old, double room, bool focused) {
  int pixels = static_cast<int>(std::floor(room));
  if (!focused || pixels <= 0) return 0;
  int most = std::max(0, line.width + 1 - pixels);
  int scroll = std::clamp(old, 0, most);
  if (line.caretX < scroll) scroll = line.caretX;
  if (line.caretX > scroll + pixels - 1) scroll = line.caretX - (pixels - 1);
  int left = std::min(line.anchorX, line.caretX), right = std::max(line.anchorX, line.caretX);
  if (right - left <= pixels - 1) {
    if (left < scroll) scroll = left;
    if (right > scroll + pixels - 1) scroll = right - (pixels - 1);
  }
  return std::clamp(scroll, 0, most);
}

// A single line of field text in the area, clipped to it. A focused field keeps its caret in
// view by scrolling the text and shows the caret, or the highlight of its selection. Text that
// is not scrolled is aligned by the field's justification.
void drawFieldText(cairo_t* cr, const PaintedControl& c, Box area) {
  if (area.w < 1 || area.h < 1) return;
  FieldLine line(cr, c);
  int scroll = fieldScroll(line, c.scroll, area.w, c.focused);
  double x = area.x - scroll;
  if (scroll == 0 && line.width <= area.w && c.justification == 1) x = area.x + std::floor((area.w - line.width) / 2);
  if (scroll == 0 && line.width <= area.w && c.justification == -1) x = area.x + area.w - line.width;
  double y = area.y + std::floor((area.h - line.height) / 2);

  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.w, area.h);
  cairo_clip(cr);
  if (c.focused && line.selStart != line.selEnd && line.layout) {
    // One highlight rectangle per run of the selection (two where right-to-left text splits it).
    int* ranges = nullptr;
    int count = 0;
    PangoLayoutLine* first = pango_layout_get_line_readonly(line.layout.get(), 0);
    if (first) pango_layout_line_get_x_ranges(first, line.selStart, line.selEnd, &ranges, &count);
    setColor(cr, kTextHighlight);
    for (int i = 0; i < count; ++i) {
      double left = x + static_cast<double>(ranges[2 * i]) / PANGO_SCALE;
      double right = x + static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE;
      cairo_rectangle(cr, std::floor(left), y, std::ceil(right) - std::floor(left), line.height);
    }
    cairo_fill(cr);
    g_free(ranges);
  }
  setColor(cr, kText);
  if (line.layout) {
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, line.layout.get());
  }
  if (c.focused && line.selStart == line.selEnd) {
    double caret = std::clamp(std::floor(x + line.caretX), area.x, area.x + area.w - 1);
    cairo_rectangle(cr, caret, y, 1, line.height);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// ---- The kinds -------------------------------------------------------------------------------

void paintStaticText(cairo_t* cr, const PaintedControl& c, Box b) {
  drawWrapped(cr, c.title, c.fontSize, c.bold, b, kText, c.justification);
}

void paintPushButton(cairo_t* cr, const PaintedControl& c, Box b) {
  // The default button is blue only while it can be pressed.
  bool blue = c.isDefaultButton && c.enabled && c.active;
  drawBezel(cr, b, std::min(5.0, b.h / 2), blue);
  drawLine(cr, c.title, c.fontSize, c.bold, inset(b, 4), blue ? kWhite : kText, 1);
}

// The square or circle of a check box or radio button and its title to the right.
void paintToggle(cairo_t* cr, const PaintedControl& c, Box b, bool round) {
  double side = std::min(14.0, b.h);
  double mark = std::floor(b.y + (b.h - side) / 2);
  const SInt32 value = c.value;
  PieceKey key;
  key.shape = kKnobPiece, key.state = (round ? 1 : 0) | (value == 0 ? 0 : value == 1 ? 2 : 4);
  drawPiece(cr, Box{b.x, mark, side, side}, key, [round, value](cairo_t* cr, Box piece) {
    const double side = piece.w;
    Box knob{piece.x + 0.5, piece.y + 0.5, side - 1, side - 1};
    bool on = value != 0;
    if (round) {
      cairo_arc(cr, knob.x + knob.w / 2, knob.y + knob.h / 2, knob.w / 2, 0, 2 * M_PI);
    } else {
      roundedRect(cr, knob.x, knob.y, knob.w, knob.h, 3);
    }
    fillRaised(cr, knob.y, knob.y + knob.h, on);

    double cx = knob.x + knob.w / 2, cy = knob.y + knob.h / 2;
    if (round && on) {
      cairo_arc(cr, cx, cy, std::max(1.5, side / 6), 0, 2 * M_PI);
      setColor(cr, kWhite);
      cairo_fill(cr);
    } else if (!round && value == 1) {
      setColor(cr, kWhite);
      cairo_set_line_width(cr, 2);
      cairo_move_to(cr, knob.x + knob.w * 0.22, cy + knob.h * 0.02);
      cairo_line_to(cr, knob.x + knob.w * 0.42, knob.y + knob.h * 0.75);
      cairo_line_to(cr, knob.x + knob.w * 0.80, knob.y + knob.h * 0.25);
      cairo_stroke(cr);
    } else if (!round && on) {  // mixed
      setColor(cr, kWhite);
      cairo_rectangle(cr, knob.x + knob.w * 0.25, cy - 1, knob.w * 0.5, 2);
      cairo_fill(cr);
    }
  });
  double titleX = b.x + side + 5;
  drawLine(cr, c.title, c.fontSize, c.bold, Box{titleX, b.y, b.x + b.w - titleX, b.h}, kText);
}

void paintPopup(cairo_t* cr, const PaintedControl& c, Box b) {
  double radius = std::min(5.0, b.h / 2);
  // The arrow segment at the right end: blue while the popup can be used.
  double seg = std::min(std::max(14.0, b.h - 2), b.w / 2);
  bool blue = c.enabled && c.active;
  PieceKey key;
  key.shape = kPopupPiece, key.state = blue ? 1 : 0;
  drawPiece(cr, b, key, [radius, seg, blue](cairo_t* cr, Box b) {
    paintBezel(cr, b, radius, false);
    Box arrows{b.x + b.w - seg, b.y, seg, b.h};
    cairo_save(cr);
    roundedRect(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1, radius);
    cairo_clip(cr);
    cairo_rectangle(cr, arrows.x, arrows.y, arrows.w, arrows.h);
    setVerticalGradient(cr, b.y, b.y + b.h, blue ? kBlueTop : hex(0xd8d8d8), blue ? kBlueBottom : hex(0xbdbdbd));
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_move_to(cr, arrows.x + 0.5, b.y + 1);
    cairo_line_to(cr, arrows.x + 0.5, b.y + b.h - 1);
    setColor(cr, blue ? kBlueFrame : kFrame);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1, radius);
    setColor(cr, kFrame);
    cairo_stroke(cr);
    drawDoubleArrow(cr, arrows.x + arrows.w / 2, b.y + b.h / 2, std::min(7.0, seg / 2), kWhite);
  });
  if (const std::string* item = chosenItem(c)) {
    double arrowsX = b.x + b.w - seg;
    drawLine(cr, *item, c.fontSize, c.bold, Box{b.x + 8, b.y, arrowsX - b.x - 12, b.h}, kText);
  }
}

void paintEditText(cairo_t* cr, const PaintedControl& c, Box b) {
  drawField(cr, b, c.focused);
  drawFieldText(cr, c, fieldTextArea(c));
}

void paintComboBox(cairo_t* cr, const PaintedControl& c, Box b) {
  double button = comboButtonWidth(b);
  drawField(cr, comboFieldBox(b), c.focused);
  Box arrow{b.x + b.w - button, b.y, button, b.h};
  bool blue = c.enabled && c.active;
  cairo_rectangle(cr, arrow.x + 0.5, arrow.y + 0.5, arrow.w - 1, arrow.h - 1);
  setVerticalGradient(cr, b.y, b.y + b.h, blue ? kBlueTop : hex(0xd8d8d8), blue ? kBlueBottom : hex(0xbdbdbd));
  cairo_fill_preserve(cr);
  setColor(cr, blue ? kBlueFrame : kFrame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  drawDownArrow(cr, arrow.x + arrow.w / 2, b.y + b.h / 2, std::min(8.0, button / 2), kWhite);
  drawFieldText(cr, c, fieldTextArea(c));
}

void paintImageWell(cairo_t* cr, const PaintedControl&, Box b) {
  Box frame = inset(b, 0.5);
  cairo_rectangle(cr, frame.x, frame.y, frame.w, frame.h);
  setColor(cr, hex(0xa6a6a6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Box inner = inset(b, 1.5);
  cairo_rectangle(cr, inner.x, inner.y, inner.w, inner.h);
  setColor(cr, hex(0xf8f8f8));
  cairo_stroke(cr);
}

void paintTab(cairo_t* cr, const PaintedControl& c, Box b) {
  double header = std::ceil(c.fontSize * 1.25) + 6;
  // The body: a darker rounded panel that starts half-way down the tab headers.
  double bodyTop = b.y + std::floor(header / 2);
  roundedRect(cr, b.x + 0.5, bodyTop + 0.5, b.w - 1, b.y + b.h - bodyTop - 1, 4);
  setColor(cr, kGroupFill);
  cairo_fill_preserve(cr);
  setColor(cr, kGroupFrame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (c.items.empty()) return;

  // The headers: one segmented strip, centred, each segment as wide as its title needs.
  std::vector<double> widths;
  double total = 0;
  for (const std::string& item : c.items) {
    PangoLayout* layout = makeLayout(cr, item, c.fontSize, c.bold, Lines::One, 0);
    int tw = 0, th = 0;
    layoutSize(layout, &tw, &th);
    g_object_unref(layout);
    widths.push_back(tw + 24.0);
    total += tw + 24.0;
  }
  double available = b.w - 2;
  if (total > available && total > 0) {
    for (double& w : widths) w = std::floor(w * available / total);
    total = 0;
    for (double w : widths) total += w;
  }
  double x = b.x + std::floor((b.w - total) / 2);
  Box strip{x, b.y, total, header};
  drawBezel(cr, strip, 5, false);
  for (size_t i = 0; i < widths.size(); ++i) {
    Box seg{x, b.y, widths[i], header};
    bool chosen = static_cast<size_t>(c.value) == i + 1;
    if (chosen) {
      cairo_save(cr);
      roundedRect(cr, strip.x + 0.5, strip.y + 0.5, strip.w - 1, strip.h - 1, 5);
      cairo_clip(cr);
      cairo_rectangle(cr, seg.x, seg.y, seg.w, seg.h);
      bool blue = c.enabled && c.active;
      setVerticalGradient(cr, seg.y, seg.y + seg.h, blue ? kBlueTop : hex(0xcfcfcf), blue ? kBlueBottom : hex(0xb0b0b0));
      cairo_fill(cr);
      cairo_restore(cr);
    }
    if (i > 0) {
      cairo_move_to(cr, x + 0.5, b.y + 1);
      cairo_line_to(cr, x + 0.5, b.y + header - 1);
      setColor(cr, kFrame);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    drawLine(cr, c.items[i], c.fontSize, c.bold, inset(seg, 3), chosen && c.enabled && c.active ? kWhite : kText, 1);
    x += widths[i];
  }
  roundedRect(cr, strip.x + 0.5, strip.y + 0.5, strip.w - 1, strip.h - 1, 5);
  setColor(cr, kFrame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void paintListView(cairo_t* cr, const PaintedControl& c, Box b) {
  drawField(cr, b, c.focused);
  Box rows = inset(b, c.focused ? 3 : 1);
  cairo_save(cr);
  cairo_rectangle(cr, rows.x, rows.y, rows.w, rows.h);
  cairo_clip(cr);
  double rowHeight = std::ceil(c.fontSize * 1.25) + 4;
  for (size_t i = 0; i < c.items.size(); ++i) {
    double y = rows.y + i * rowHeight;
    if (y >= rows.y + rows.h) break;
    bool chosen = static_cast<size_t>(c.value) == i + 1;
    if (chosen || i % 2 == 1) {
      cairo_rectangle(cr, rows.x, y, rows.w, rowHeight);
      setColor(cr, chosen ? kSelection : kStripe);
      cairo_fill(cr);
    }
    drawLine(cr, c.items[i], c.fontSize, c.bold, Box{rows.x + 6, y, rows.w - 12, rowHeight}, chosen ? kWhite : kText);
  }
  cairo_restore(cr);
}

void paintScrollingText(cairo_t* cr, const PaintedControl& c, Box b) {
  drawField(cr, b, c.focused);
  Box area = inset(b, 4);
  const std::string& text = c.text.empty() ? c.title : c.text;
  int full = wrappedHeight(cr, text, c.fontSize, c.bold, static_cast<int>(area.w));
  // Text taller than the view gets a scroll bar and wraps beside it.
  const double bar = 11;
  bool scrolls = full > area.h && area.w > 2 * bar;
  if (scrolls) area.w -= bar + 2;
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.w, area.h);
  cairo_clip(cr);
  drawWrapped(cr, text, c.fontSize, c.bold, area, kText, c.justification);
  cairo_restore(cr);
  if (scrolls) {
    Box inner = inset(b, 1);
    Box track{inner.x + inner.w - bar, inner.y, bar, inner.h};
    cairo_rectangle(cr, track.x, track.y, track.w, track.h);
    setColor(cr, kScrollTrack);
    cairo_fill(cr);
    int fullWrapped = wrappedHeight(cr, text, c.fontSize, c.bold, static_cast<int>(area.w));
    double thumb = std::max(12.0, track.h * area.h / std::max(1, fullWrapped));
    roundedRect(cr, track.x + 2, track.y + 2, track.w - 4, std::min(thumb, track.h - 4), 3.5);
    setColor(cr, kScrollThumb);
    cairo_fill(cr);
  }
}

void paintGroupBox(cairo_t* cr, const PaintedControl& c, Box b) {
  double top = b.y;
  if (!c.title.empty()) {
    PangoLayout* layout = makeLayout(cr, c.title, c.fontSize, c.bold, Lines::One, 0);
    int tw = 0, th = 0;
    layoutSize(layout, &tw, &th);
    g_object_unref(layout);
    drawLine(cr, c.title, c.fontSize, c.bold, Box{b.x + 6, b.y, b.w - 12, static_cast<double>(th)}, kText);
    top = b.y + th + 2;
  }
  if (b.y + b.h - top < 2) return;
  roundedRect(cr, b.x + 0.5, top + 0.5, b.w - 1, b.y + b.h - top - 1, 4);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.045);
  cairo_fill_preserve(cr);
  setColor(cr, kGroupFrame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void paintSeparator(cairo_t* cr, const PaintedControl&, Box b) {
  setColor(cr, kSeparator);
  if (b.w >= b.h) {
    cairo_rectangle(cr, b.x, std::floor(b.y + b.h / 2), b.w, 1);
  } else {
    cairo_rectangle(cr, std::floor(b.x + b.w / 2), b.y, 1, b.h);
  }
  cairo_fill(cr);
}

}  // namespace

// ---- The kinds' paint routines --------------------------------------------------------------

void PaintStaticText(cairo_t* cr, const PaintedControl& c) { paintStaticText(cr, c, boxOf(c.bounds)); }
void PaintPushButton(cairo_t* cr, const PaintedControl& c) { paintPushButton(cr, c, boxOf(c.bounds)); }
void PaintRadioButton(cairo_t* cr, const PaintedControl& c) { paintToggle(cr, c, boxOf(c.bounds), true); }
void PaintCheckBox(cairo_t* cr, const PaintedControl& c) { paintToggle(cr, c, boxOf(c.bounds), false); }
void PaintPopupButton(cairo_t* cr, const PaintedControl& c) { paintPopup(cr, c, boxOf(c.bounds)); }
void PaintEditText(cairo_t* cr, const PaintedControl& c) { paintEditText(cr, c, boxOf(c.bounds)); }
void PaintPasswordText(cairo_t* cr, const PaintedControl& c) { paintEditText(cr, c, boxOf(c.bounds)); }
void PaintImageWell(cairo_t* cr, const PaintedControl& c) { paintImageWell(cr, c, boxOf(c.bounds)); }
void PaintComboBox(cairo_t* cr, const PaintedControl& c) { paintComboBox(cr, c, boxOf(c.bounds)); }
void PaintTab(cairo_t* cr, const PaintedControl& c) { paintTab(cr, c, boxOf(c.bounds)); }
void PaintListView(cairo_t* cr, const PaintedControl& c) { paintListView(cr, c, boxOf(c.bounds)); }
void PaintScrollingText(cairo_t* cr, const PaintedControl& c) { paintScrollingText(cr, c, boxOf(c.bounds)); }
void PaintGroupBox(cairo_t* cr, const PaintedControl& c) { paintGroupBox(cr, c, boxOf(c.bounds)); }
void PaintSeparator(cairo_t* cr, const PaintedControl& c) { paintSeparator(cr, c, boxOf(c.bounds)); }

// Paints one control inside its bounds; disabled or inactive controls at half opacity.
void PaintControl(cairo_t* cr, const PaintedControl& control) {
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  Box b = boxOf(control.bounds);
  if (b.w <= 0 || b.h <= 0) return;
  bool dimmed = !control.enabled || !control.active;
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  cairo_clip(cr);
  if (dimmed) cairo_push_group(cr);
  try {
    if (ControlPaintRoutine paint = TBKindInfo(control.kind).paint) paint(cr, control);
  } catch (...) {
    // Out of memory while building text: the control stays as far as it got.
  }
  if (dimmed) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.5);
  }
  cairo_restore(cr);
  // A focused control that is no field (full keyboard access) gets a ring just outside its
  // bounds, within the margin that its damage is grown by; fields show their own focus look.
  if (control.focused && !TBIsEditKind(control.kind)) {
    cairo_save(cr);
    Box ring = inset(b, -2);
    roundedRect(cr, ring.x, ring.y, ring.w, ring.h, 4);
    cairo_set_source_rgba(cr, kFocusRing.r, kFocusRing.g, kFocusRing.b, 0.85);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

namespace {

// The window background and, when there is one, the title bar with its buttons and title, over
// [0, width) x [0, top) in user space.
void drawWindowFrame(cairo_t* cr, int width, int height, const std::string& title, int top) {
  cairo_save(cr);
  struct Restore {
    cairo_t* cr;
    ~Restore() { cairo_restore(cr); }
  } restore{cr};
  cairo_rectangle(cr, 0, 0, width, height);
  DrawingSetWindowBackground(cr);
  cairo_fill(cr);
  if (top > 0) {
    cairo_rectangle(cr, 0, 0, width, top);
    setVerticalGradient(cr, 0, top, kTitleBarTop, kTitleBarBottom);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, top - 1, width, 1);
    setColor(cr, kTitleBarLine);
    cairo_fill(cr);
    // The three window buttons at the left, as a user expects to see them.
    const Rgb lights[3] = {hex(0xfc605b), hex(0xfdbc40), hex(0x34c84a)};
    const Rgb rims[3] = {hex(0xdf4744), hex(0xde9f34), hex(0x27aa35)};
    for (int i = 0; i < 3; ++i) {
      double cx = 14.5 + 20 * i, cy = top / 2.0;
      cairo_arc(cr, cx, cy, 5.5, 0, 2 * M_PI);
      setColor(cr, lights[i]);
      cairo_fill_preserve(cr);
      setColor(cr, rims[i]);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    double left = 72;
    Box titleBox{left, 0, std::max(0.0, width - 2 * left), static_cast<double>(top - 1)};
    drawLine(cr, title, 13, false, titleBox, kTitleText, 1);
  }
}

// Title bars already painted, by width, height, device scale and title. A title bar is painted
// whole over an opaque background, so what it leaves on the pixels does not depend on what was
// there: painted once into a picture of its own, it is copied onto every repaint after, pixel
// for pixel. Below it a frame is the plain background, filled, never kept. A few are kept (a
// dialog, its sheets and prompts); the oldest makes way.
class KeptFrames {
 public:
  static constexpr int kKept = 4;
  static constexpr size_t kMaxTitleBytes = 1024;

  ~KeptFrames();

  // The picture of a title bar top points high at the target's device scale; nullptr for a window
  // without one (top 0) or when it cannot be made.
  cairo_surface_t* find(cairo_surface_t* target, int width, const std::string& title, int top) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (sx != std::floor(sx) || sy != std::floor(sy) || sx < 1 || sy < 1 || sx > 16 || sy > 16) return nullptr;
    if (title.size() > kMaxTitleBytes || top <= 0) return nullptr;
    for (const Frame& f : frames_) {
      if (f.picture && f.width == width && f.scaleX == sx && f.scaleY == sy && f.top == top && f.title == title)
        return f.picture;
    }
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * sx),
                                                          static_cast<int>(top * sy));
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(picture);
      return nullptr;
    }
    cairo_surface_set_device_scale(picture, sx, sy);
    cairo_t* cr = cairo_create(picture);
    bool drawn = false;
    std::string kept;
    try {
      drawWindowFrame(cr, width, top, title, top);
      drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      kept = title;
    } catch (...) {
      drawn = false;  // out of memory: the frame is painted directly
    }
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    if (!drawn) {
      cairo_surface_destroy(picture);
      return nullptr;
    }
    Frame& slot = frames_[next_];
    next_ = (next_ + 1) % kKept;
    if (slot.picture) cairo_surface_destroy(slot.picture);
    slot = Frame{width, sx, sy, top, std::move(kept), picture};
    return picture;
  }

 private:
  struct Frame {
    int width = 0;
    double scaleX = 1, scaleY = 1;
    int top = 0;
    std::string title;
    cairo_surface_t* picture = nullptr;
  };
  Frame frames_[kKept];
  int next_ = 0;
};

// Set when this thread's kept frames have gone: frames painted after that are painted directly.
thread_local bool tKeptFramesGone = false;

KeptFrames::~KeptFrames() {
  tKeptFramesGone = true;
  for (Frame& f : frames_)
    if (f.picture) cairo_surface_destroy(f.picture);
}

KeptFrames& keptFrames() {
  static thread_local KeptFrames frames;
  return frames;
}

}  // namespace

// Paints the window background and, when the window has one, the title bar with the title.
void PaintWindowFrame(cairo_t* cr, int width, int height, const std::string& title, bool hasTitleBar, int* contentTop) {
  int top = hasTitleBar ? std::min(kTitleBarHeight, std::max(0, height)) : 0;
  if (contentTop) *contentTop = top;
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS || width <= 0 || height <= 0) return;
  try {
    if (!tKeptFramesGone && copiesExactly(cr)) {
      cairo_surface_t* picture = keptFrames().find(cairo_get_target(cr), width, title, top);
      if (picture || top == 0) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (picture) {
          cairo_set_source_surface(cr, picture, 0, 0);
          cairo_rectangle(cr, 0, 0, width, top);
          cairo_fill(cr);
        }
        DrawingSetWindowBackground(cr);
        cairo_rectangle(cr, 0, top, width, height - top);
        cairo_fill(cr);
        cairo_restore(cr);
        return;
      }
    }
    drawWindowFrame(cr, width, height, title, top);
  } catch (...) {
    // Out of memory while laying out the title: the frame stays as far as it got.
  }
}

// The scroll that keeps the caret of an edit field in view, measured as the painter draws it.
int FieldTextScroll(const PaintedControl& control) {
  if (!TBIsEditKind(control.kind) || !control.focused) return 0;
  Box area = fieldTextArea(control);
  if (area.w < 1 || area.h < 1) return 0;
  FieldLine line(measuringContext(), control);
  return fieldScroll(line, control.scroll, area.w, control.focused);
}

namespace {

// Sizes already measured, by text, font size, weight and wrap width. A layout's size depends on
// nothing else (the font is fixed), and the same titles and texts are measured again every time
// a pane is built, so one pango layout per text is enough. The table is bounded: long texts are
// not kept, and a full table starts afresh.
class MeasuredSizes {
 public:
  static constexpr size_t kMaxEntries = 1024;
  static constexpr size_t kMaxTextBytes = 1024;

  bool find(const std::string& text, double size, bool bold, int wrapWidth, int* w, int* h) {
    if (text.size() > kMaxTextBytes) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sizes_.find(Key{text, size, bold, wrapWidth});
    if (it == sizes_.end()) return false;
    *w = it->second.first;
    *h = it->second.second;
    return true;
  }

  void keep(const std::string& text, double size, bool bold, int wrapWidth, int w, int h) {
    if (text.size() > kMaxTextBytes) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (sizes_.size() >= kMaxEntries) sizes_.clear();
    try {
      sizes_.emplace(Key{text, size, bold, wrapWidth}, std::make_pair(w, h));
    } catch (...) {
      // Out of memory: the size is measured again next time.
    }
  }

 private:
  struct Key {
    std::string text;
    double size;
    bool bold;
    int wrapWidth;  // 0: one line
    bool operator==(const Key& o) const {
      return bold == o.bold && wrapWidth == o.wrapWidth && std::memcmp(&size, &o.size, sizeof size) == 0 && text == o.text;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      size_t h = std::hash<std::string>()(k.text);
      uint64_t bits = 0;
      std::memcpy(&bits, &k.size, sizeof bits);
      h ^= std::hash<uint64_t>()(bits) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h ^= std::hash<int>()(k.wrapWidth * 2 + (k.bold ? 1 : 0)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      return h;
    }
  };
  std::mutex mutex_;
  std::unordered_map<Key, std::pair<int, int>, KeyHash> sizes_;
};

MeasuredSizes& measuredSizes() {
  static MeasuredSizes* sizes = new MeasuredSizes;  // kept to the end, for measurements made at exit
  return *sizes;
}

}  // namespace

// Measures text with the painter's own layout: one line, or wrapped at maxWidth.
void MeasureText(const std::string& utf8, double fontSize, bool bold, int maxWidth, int* width, int* height) {
  int w = 0, h = 0;
  const int wrapWidth = maxWidth > 0 ? maxWidth : 0;
  try {
    if (!measuredSizes().find(utf8, fontSize, bold, wrapWidth, &w, &h)) {
      PangoLayout* layout =
          makeLayout(measuringContext(), utf8, fontSize, bold, wrapWidth > 0 ? Lines::Wrapped : Lines::One, wrapWidth);
      layoutSize(layout, &w, &h);
      g_object_unref(layout);
      measuredSizes().keep(utf8, fontSize, bold, wrapWidth, w, h);
    }
  } catch (...) {
    w = h = 0;
  }
  if (width) *width = w;
  if (height) *height = h;
}

size_t PainterKeptPieces() { return tKeptPiecesGone ? 0 : keptPieces().size(); }

size_t PainterKeptLayouts() { return tLayoutCacheGone ? 0 : layoutCache().size(); }

unsigned PainterTextContextSerial() { return tLayoutCacheGone ? 0 : layoutCache().contextSerial(); }

bool PainterKeepsText(const std::string& text) { return !text.empty() && !tLayoutCacheGone && layoutCache().holdsText(text); }
