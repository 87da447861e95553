// Raster ports: creation, PNG output that never leaves a partial file, the current port,
// EraseRect and the direct drawing of pictures at their natural size.
#include "DrawingInternal.h"
#include "Port.h"
#include "toolbox/DrawingTestSupport.h"

#include <Toolbox/Drawing.h>
#include <Toolbox/MacWindows.h>
#include <Toolbox/Repaint.h>
#include <Toolbox/UserInput.h>

#include <gtest/gtest.h>

#include <cstring>
#include <png.h>
#include <functional>
#include <optional>
#include <filesystem>
#include <sys/stat.h>

using drawtest::IsBackground;
using drawtest::PixelAt;
using drawtest::Rgba;
using drawtest::TempFolder;

using drawtest::MakeRect;

namespace {

// Paints a rectangle of the port (content coordinates) in a solid colour.
void Fill(OpaqueGrafPtr* port, int x, int y, int w, int h, double r, double g, double b) {
  cairo_t* cr = PortCreateContext(port);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_fill(cr);
  cairo_destroy(cr);
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// A PNG file's pixels as libpng gives them: straight RGBA bytes, and whether the file had alpha.
struct DecodedPNG {
  bool ok = false;
  bool hasAlpha = false;
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

DecodedPNG DecodePNG(const std::string& path) {
  DecodedPNG out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width, out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  out.ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return out;
}

// A new port's background is held back as an erase is, so a port nobody draws into writes no
// pixel; whoever reads its pixels settles it first and finds the background.
TEST(Port, StartsAsWindowBackgroundWithContentBelowTheTitleBar) {
  OpaqueGrafPtr* port = PortCreate(50, 40, 22);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->width, 50);
  EXPECT_EQ(port->height, 40);
  EXPECT_TRUE(port->plainHeld);
  EXPECT_EQ(PixelAt(port->surface, 49, 39).a, 0);
  PortSettle(port);
  EXPECT_TRUE(IsBackground(PixelAt(port->surface, 49, 39)));
  Fill(port, 0, 0, 1, 1, 1, 0, 0);
  EXPECT_TRUE(drawtest::Near(PixelAt(port->surface, 0, 22), 255, 0, 0));
  EXPECT_TRUE(IsBackground(PixelAt(port->surface, 0, 21)));
  PortDestroy(port);
}

TEST(Port, RefusesImpossibleSizes) {
  struct Case {
    int width, height;
    bool made;
  } cases[] = {{-1, 10, false}, {10, -5, false}, {40000, 10, false}, {10, 32768, false}, {0, 0, true}, {32767, 1, true}};
  for (const Case& c : cases) {
    OpaqueGrafPtr* port = PortCreate(c.width, c.height, 0);
    EXPECT_EQ(port != nullptr, c.made) << c.width << "x" << c.height;
    PortDestroy(port);
  }
  PortDestroy(nullptr);
}

TEST(PortWritePNG, WritesAReadablePictureOverAnOldFile) {
  TempFolder folder;
  std::string path = folder.file("window.png");
  drawtest::WriteBytes(path, {'o', 'l', 'd'});
  OpaqueGrafPtr* port = PortCreate(30, 20, 0);
  ASSERT_NE(port, nullptr);
  Fill(port, 5, 6, 3, 2, 0, 0, 1);
  ASSERT_TRUE(PortWritePNG(port, path.c_str()));
  PortDestroy(port);

  cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 30);
  EXPECT_EQ(cairo_image_surface_get_height(back), 20);
  EXPECT_TRUE(drawtest::Near(PixelAt(back, 6, 7), 0, 0, 255));
  EXPECT_TRUE(IsBackground(PixelAt(back, 4, 7)));
  cairo_surface_destroy(back);
  EXPECT_EQ(Listing(folder.path()), std::vector<std::string>{"window.png"});

  // The file gets the permissions of any new file, not the temporary file's private ones.
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The pictures a run writes decode to exactly what cairo's own PNG writer gave for the same
// pixels: the same format (RGB for an opaque window, RGBA otherwise), the same size and the same
// bytes, translucent and fully transparent pixels included (straight alpha, rounded alike).
TEST(PortWritePNG, DecodesToWhatCairosWriterGives) {
  struct Case {
    const char* name;
    uint32_t pixels[4];  // premultiplied ARGB32, repeated over the port
    int oddX = -1, oddY = -1;  // one pixel that is odd instead, if any
    uint32_t odd = 0;
  } cases[] = {
      {"opaque", {0xff000000, 0xffffffff, 0xff123456, 0xff80ff01}},
      {"translucent", {0x80402010, 0x01010101, 0xfe7f3f00, 0x7f7f0000}},
      {"transparent and opaque", {0x00000000, 0xffabcdef, 0x00000000, 0xff000000}},
      {"a translucent pixel in every fourth", {0xffffffff, 0xffffffff, 0xffffffff, 0xc0603000}},
      // The rows are read four pixels at a time and the rest one by one: a lone pixel in either.
      {"one translucent pixel among the first of a row", {0xff102030, 0xff102030, 0xff102030, 0xff102030}, 5, 3, 0xfe7f3f00},
      {"one translucent pixel last in the last row", {0xff102030, 0xff102030, 0xff102030, 0xff102030}, 12, 6, 0xfe7f3f00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    OpaqueGrafPtr* port = PortCreate(13, 7, 0);
    ASSERT_NE(port, nullptr);
    // The pixels are written straight into the surface: its held background goes first, or the
    // write would fill it over them.
    PortSettle(port);
    unsigned char* data = cairo_image_surface_get_data(port->surface);
    const int stride = cairo_image_surface_get_stride(port->surface);
    const int width = cairo_image_surface_get_width(port->surface), height = cairo_image_surface_get_height(port->surface);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        reinterpret_cast<uint32_t*>(data + y * stride)[x] = (x == c.oddX && y == c.oddY) ? c.odd : c.pixels[(x + y) % 4];
    cairo_surface_mark_dirty(port->surface);
    const std::string ours = folder.file("ours.png"), theirs = folder.file("cairo.png");
    ASSERT_TRUE(PortWritePNG(port, ours.c_str()));
    ASSERT_EQ(cairo_surface_write_to_png(port->surface, theirs.c_str()), CAIRO_STATUS_SUCCESS);
    PortDestroy(port);

    const DecodedPNG a = DecodePNG(ours), b = DecodePNG(theirs);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.hasAlpha, b.hasAlpha);
    EXPECT_EQ(a.width, static_cast<unsigned>(width));
    EXPECT_EQ(a.height, static_cast<unsigned>(height));
    EXPECT_EQ(a.rgba, b.rgba);
  }
}

TEST(PortWritePNG, FailsCleanlyLeavingNothingBehind) {
  TempFolder folder;
  OpaqueGrafPtr* port = PortCreate(10, 10, 0);
  ASSERT_NE(port, nullptr);
  std::filesystem::create_directory(folder.file("taken.png"));
  ASSERT_EQ(::mkfifo(folder.file("pipe.png").c_str(), 0644), 0);

  // No such folder; a folder or a FIFO where the file should go; no path at all.
  EXPECT_FALSE(PortWritePNG(port, folder.file("missing/dir/out.png").c_str()));
  EXPECT_FALSE(PortWritePNG(port, folder.file("taken.png").c_str()));
  EXPECT_FALSE(PortWritePNG(port, folder.file("pipe.png").c_str()));
  EXPECT_FALSE(PortWritePNG(port, ""));
  EXPECT_FALSE(PortWritePNG(port, nullptr));
  EXPECT_FALSE(PortWritePNG(nullptr, folder.file("x.png").c_str()));
  EXPECT_EQ(Listing(folder.path()), (std::vector<std::string>{"pipe.png", "taken.png"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken.png")));
  EXPECT_TRUE(std::filesystem::is_fifo(folder.file("pipe.png")));
  PortDestroy(port);
}

// ---- The public QuickDraw calls (ports made through NewGWorld) -------------------------------

class CurrentPort : public ::testing::Test {
 protected:
  void SetUp() override {
    Rect bounds = MakeRect(0, 0, 40, 60);
    ASSERT_EQ(NewGWorld(&port_, 32, &bounds, nullptr, nullptr, 0), noErr);
    ASSERT_NE(port_, nullptr);
  }
  void TearDown() override {
    SetPort(nullptr);
    DisposeGWorld(port_);
  }
  GWorldPtr port_ = nullptr;
};

TEST_F(CurrentPort, SetGetAndSwap) {
  SetPort(port_);
  GrafPtr current = nullptr;
  GetPort(&current);
  EXPECT_EQ(current, port_);

  CGrafPtr old = nullptr;
  EXPECT_TRUE(QDSwapPort(nullptr, &old));
  EXPECT_EQ(old, port_);
  GetPort(&current);
  EXPECT_EQ(current, nullptr);
  EXPECT_FALSE(QDSwapPort(nullptr, &old));

  Rect r;
  GetPortBounds(port_, &r);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_EQ(r.right, 60);
  EXPECT_TRUE(IsValidPort(port_));
}

TEST_F(CurrentPort, ADisposedPortStopsBeingCurrentAndIsRefused) {
  Rect bounds = MakeRect(0, 0, 10, 10);
  GWorldPtr other = nullptr;
  ASSERT_EQ(NewGWorld(&other, 0, &bounds, nullptr, nullptr, 0), noErr);
  SetPort(other);
  DisposeGWorld(other);
  GrafPtr current = port_;
  GetPort(&current);
  EXPECT_EQ(current, nullptr);
  EXPECT_FALSE(IsValidPort(other));

  SetPort(port_);
  SetPort(other);  // refused: the current port stays
  GetPort(&current);
  EXPECT_EQ(current, port_);
  Rect r = MakeRect(1, 2, 3, 4);
  GetPortBounds(other, &r);
  EXPECT_EQ(r.right, 0);
}

TEST_F(CurrentPort, EraseRectFillsExactlyTheRectangleWithTheBackground) {
  Fill(port_, 0, 0, 60, 40, 0, 0, 0);
  SetPort(port_);
  Rect r = MakeRect(5, 10, 15, 30);
  EraseRect(&r);
  PortSettle(port_);  // the fill waits for the next drawing; a reader of the surface writes it
  EXPECT_TRUE(IsBackground(PixelAt(port_->surface, 10, 5)));
  EXPECT_TRUE(IsBackground(PixelAt(port_->surface, 29, 14)));
  EXPECT_TRUE(drawtest::Near(PixelAt(port_->surface, 9, 5), 0, 0, 0));
  EXPECT_TRUE(drawtest::Near(PixelAt(port_->surface, 30, 14), 0, 0, 0));
  EXPECT_TRUE(drawtest::Near(PixelAt(port_->surface, 10, 15), 0, 0, 0));

  // Empty and inside-out rectangles, NULL, and no current port change nothing.
  Fill(port_, 0, 0, 60, 40, 0, 0, 0);
  Rect empty = MakeRect(5, 10, 5, 30), inverted = MakeRect(15, 30, 5, 10);
  EraseRect(&empty);
  EraseRect(&inverted);
  EraseRect(nullptr);
  SetPort(nullptr);
  EraseRect(&r);
  EXPECT_TRUE(drawtest::Near(PixelAt(port_->surface, 12, 8), 0, 0, 0));
}

// A 12 x 12 picture with a gradient and partial alpha everywhere, so that every pixel shows
// what lay beneath it.
cairo_surface_t* TranslucentPicture() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 12, 12);
  cairo_t* cr = cairo_create(s);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 12, 12);
  cairo_pattern_add_color_stop_rgba(gradient, 0, 0.1, 0.3, 0.9, 0.9);
  cairo_pattern_add_color_stop_rgba(gradient, 1, 0.9, 0.7, 0.1, 0.3);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_pattern_destroy(gradient);
  cairo_destroy(cr);
  return s;
}

// What a port drawing is checked against: the same steps painted by cairo alone.
void CairoPaint(OpaqueGrafPtr* port, cairo_surface_t* picture, int x, int y) {
  cairo_t* cr = PortCreateContext(port);
  cairo_set_source_surface(cr, picture, x, y);
  cairo_paint(cr);
  cairo_destroy(cr);
}

bool SamePixels(OpaqueGrafPtr* a, OpaqueGrafPtr* b) {
  PortSettle(a);
  PortSettle(b);
  const unsigned char* pa = cairo_image_surface_get_data(a->surface);
  const unsigned char* pb = cairo_image_surface_get_data(b->surface);
  int stride = cairo_image_surface_get_stride(a->surface);
  for (int row = 0; row < a->height; ++row)
    if (std::memcmp(pa + row * stride, pb + row * stride, static_cast<size_t>(a->width) * 4) != 0) return false;
  return true;
}

// A picture drawn at its natural size over an erase, with or without something drawn between,
// gives exactly the pixels cairo's own paint gives, wherever it lands. The erase waits for the
// drawing after it, so every kind of next drawing is here: a picture filling most of the erase
// (one copy of a kept well), a picture partly outside it, other drawings, a second erase, a
// context handed out, a repaint's clip.
TEST(PortDrawSurface, NaturalSizeDrawsMatchCairoWhateverCameBefore) {
  enum class Between { Nothing, SolidFill, OtherPicture, SecondErase, SameErase, LargerErase, Context, PNG };
  struct Area {
    int x, y, w, h;
  };
  constexpr Area kWide{10, 10, 30, 30};  // too wide for a well: the picture is copied flattened
  constexpr Area kWell{10, 10, 20, 20};  // the picture fills most of it: erase and picture are one copy
  struct Case {
    const char* name;
    Area erase;
    Between between;
    int x, y;  // where the picture goes, content coordinates
    bool eraseEachPass = false;
    bool clipped = false;  // erase and draw inside a repaint's clip that cuts the well's top rows
  } const cases[] = {
      {"inside the erase", kWide, Between::Nothing, 14, 16},
      {"over a fill made after the erase", kWide, Between::SolidFill, 14, 16},
      {"over a picture drawn after the erase", kWide, Between::OtherPicture, 14, 16},
      {"across the edge of a later, smaller erase", kWide, Between::SecondErase, 14, 16},
      {"partly outside the erase", kWide, Between::Nothing, 32, 16},
      {"partly off the port", kWide, Between::Nothing, -5, -4},
      {"on the far edge of the port", kWide, Between::Nothing, 54, 30},
      {"in a well, erased again before each draw", kWell, Between::Nothing, 14, 14, true},
      {"in a well, against its corner", kWell, Between::Nothing, 18, 18, true},
      {"in a well, over a fill made after the erase", kWell, Between::SolidFill, 14, 14, true},
      {"in a well, over a picture drawn after the erase", kWell, Between::OtherPicture, 14, 14, true},
      {"in a well erased twice", kWell, Between::SameErase, 14, 14, true},
      {"in a well inside a larger second erase", kWell, Between::LargerErase, 14, 14, true},
      {"in a well with a context handed out between", kWell, Between::Context, 14, 14, true},
      {"in a well written to a PNG between", kWell, Between::PNG, 14, 14, true},
      {"in a well across a smaller second erase", kWell, Between::SecondErase, 14, 14, true},
      {"partly outside a well", kWell, Between::Nothing, 24, 14, true},
      {"in a well cut by the port's edge", {48, 28, 16, 16}, Between::Nothing, 48, 28, true},
      {"in a well cut by a repaint's clip", kWell, Between::Nothing, 14, 14, true, true},
  };
  TempFolder folder;
  cairo_surface_t* picture = TranslucentPicture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpaqueGrafPtr* port = PortCreate(60, 62, 22);
    OpaqueGrafPtr* reference = PortCreate(60, 62, 22);
    ASSERT_TRUE(port && reference);
    Fill(port, 0, 0, 60, 40, 0.2, 0.6, 0.2);
    Fill(reference, 0, 0, 60, 40, 0.2, 0.6, 0.2);
    auto erase = [&](const Area& a) {
      PortFillBackground(port, a.x, a.y, a.w, a.h);
      Fill(reference, a.x, a.y, a.w, a.h, kWindowBackgroundGrey, kWindowBackgroundGrey, kWindowBackgroundGrey);
    };
    // Twice: the second draw lands on what the first one made, or on a fresh erase that meets
    // the well kept from the first.
    for (int pass = 0; pass < 2; ++pass) {
      std::optional<PortClipScope> clip, referenceClip;
      if (c.clipped) {
        clip.emplace(port, 0, 22 + c.erase.y + 3, 60, 40);
        referenceClip.emplace(reference, 0, 22 + c.erase.y + 3, 60, 40);
      }
      if (pass == 0 || c.eraseEachPass) erase(c.erase);
      if (pass == 0 || c.eraseEachPass) switch (c.between) {
          case Between::Nothing:
            break;
          case Between::SolidFill:
            Fill(port, 12, 12, 10, 10, 0.8, 0.1, 0.1);
            Fill(reference, 12, 12, 10, 10, 0.8, 0.1, 0.1);
            break;
          case Between::OtherPicture:
            PortDrawSurface(port, picture, 18, 18, 12, 12, 1.0);
            CairoPaint(reference, picture, 18, 18);
            break;
          case Between::SecondErase:
            erase({20, 20, 8, 8});
            break;
          case Between::SameErase:
            erase(c.erase);
            break;
          case Between::LargerErase:
            erase({c.erase.x - 2, c.erase.y - 2, c.erase.w + 4, c.erase.h + 4});
            break;
          case Between::Context:
            cairo_destroy(PortCreateContext(port));
            break;
          case Between::PNG:
            ASSERT_TRUE(PortWritePNG(port, folder.file("between.png").c_str()));
            break;
        }
      PortDrawSurface(port, picture, c.x, c.y, 12, 12, 1.0);
      CairoPaint(reference, picture, c.x, c.y);
      clip.reset();
      referenceClip.reset();
      EXPECT_TRUE(SamePixels(port, reference)) << "pass " << pass;
    }
    PortDestroy(port);
    PortDestroy(reference);
  }
  cairo_surface_destroy(picture);
}

// An erase with no drawing after it shows to everyone who reads the window's pixels: the front
// end's view of them, a render to PNG, and a context handed out on the port.
TEST(Port, AnEraseWithNothingAfterItShowsToEveryReader) {
  struct Reader {
    const char* name;
    std::function<Rgba(WindowRef, const std::string& folder, int x, int y)> pixel;  // content coordinates
    bool repaints = false;  // paints the whole window first: the fill outside the erase goes too
  } const readers[] = {
      {"the window's pixels",
       [](WindowRef w, const std::string&, int x, int y) {
         TBWindowPixels p{};
         EXPECT_EQ(TBGetWindowPixels(w, &p), noErr);
         // Only read through the view.
         auto* data = static_cast<unsigned char*>(const_cast<void*>(p.data));
         cairo_surface_t* view = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32,
                                                                     p.width, p.height, p.stride);
         Rgba got = PixelAt(view, x, y + p.contentTop);
         cairo_surface_destroy(view);
         return got;
       }},
      {"a render to PNG",
       [](WindowRef w, const std::string& folder, int x, int y) {
         const std::string path = folder + "/window.png";
         EXPECT_EQ(TBWriteWindowPixelsPNG(w, path.c_str()), noErr);
         cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
         Rgba got = PixelAt(back, x, y + GetWindowPort(w)->originTop);
         cairo_surface_destroy(back);
         return got;
       }},
      {"a copy of the window's picture, written out",
       [](WindowRef w, const std::string& folder, int x, int y) {
         const std::string path = folder + "/picture.png";
         TBWindowPictureRef picture = nullptr;
         EXPECT_EQ(TBCopyWindowPicture(w, &picture), noErr);
         EXPECT_EQ(TBWritePicturePNG(picture, path.c_str(), 0), noErr);
         TBReleaseWindowPicture(picture);
         cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
         Rgba got = PixelAt(back, x, y + GetWindowPort(w)->originTop);
         cairo_surface_destroy(back);
         return got;
       },
       true},
      {"a context on the port",
       [](WindowRef w, const std::string&, int x, int y) {
         cairo_t* cr = PortCreateContext(GetWindowPort(w));
         Rgba got = PixelAt(cairo_get_target(cr), x, y + GetWindowPort(w)->originTop);
         cairo_destroy(cr);
         return got;
       }},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    TempFolder folder;
    Rect content = MakeRect(100, 100, 140, 160);
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &content, &window), noErr);
    Fill(GetWindowPort(window), 0, 0, 60, 40, 0, 0, 0);
    SetPortWindowPort(window);
    Rect r = MakeRect(5, 10, 15, 30);
    EraseRect(&r);
    EXPECT_TRUE(IsBackground(reader.pixel(window, folder.path(), 10, 5)));
    EXPECT_TRUE(IsBackground(reader.pixel(window, folder.path(), 29, 14)));
    if (!reader.repaints) {
      EXPECT_TRUE(drawtest::Near(reader.pixel(window, folder.path(), 30, 14), 0, 0, 0));
    }
    SetPort(nullptr);
    DisposeWindow(window);
  }
}

// Every way of drawing into a port counts the rectangle it may touch as written (surface
// coordinates: the title bar above the content is 22 pixels high here), cut to the port and to
// a repaint's clip, so that a window's front end can show what changed outside a repaint.
TEST(Port, EachDrawingCountsWhereItMayTouchAsWritten) {
  struct Written {
    int left, top, right, bottom;
    bool operator==(const Written&) const = default;
  };
  cairo_surface_t* picture = TranslucentPicture();
  struct Case {
    const char* name;
    std::function<void(OpaqueGrafPtr*)> draw;
    bool written;
    Written expected;
  } const cases[] = {
      {"an erase", [](OpaqueGrafPtr* p) { PortFillBackground(p, 5, 6, 10, 4); }, true, {5, 28, 15, 32}},
      {"a picture at its natural size", [&](OpaqueGrafPtr* p) { PortDrawSurface(p, picture, 3, 4, 12, 12, 1.0); }, true,
       {3, 26, 15, 38}},
      {"a picture scaled to a fractional place", [&](OpaqueGrafPtr* p) { PortDrawSurface(p, picture, 2.5, 3.25, 20, 10, 1.0); },
       true, {2, 25, 23, 36}},
      {"a context for an area", [](OpaqueGrafPtr* p) { cairo_destroy(PortCreateContext(p, 7, 30, 9, 9)); }, true, {7, 30, 16, 39}},
      {"a context for the whole port", [](OpaqueGrafPtr* p) { cairo_destroy(PortCreateContext(p)); }, true, {0, 0, 60, 62}},
      {"an erase partly off the port", [](OpaqueGrafPtr* p) { PortFillBackground(p, -5, 30, 20, 20); }, true, {0, 52, 15, 62}},
      {"an erase inside a repaint's clip",
       [](OpaqueGrafPtr* p) {
         PortClipScope clip(p, 10, 30, 5, 5);
         PortFillBackground(p, 0, 0, 40, 30);
       },
       true, {10, 30, 15, 35}},
      {"an erase wholly outside the port", [](OpaqueGrafPtr* p) { PortFillBackground(p, 70, 10, 5, 5); }, false, {}},
      {"two drawings", [](OpaqueGrafPtr* p) { PortFillBackground(p, 1, 1, 2, 2); PortFillBackground(p, 30, 20, 4, 4); }, true,
       {1, 23, 34, 46}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpaqueGrafPtr* port = PortCreate(60, 62, 22);
    ASSERT_NE(port, nullptr);
    Written got{};
    EXPECT_FALSE(PortTakeWritten(port, &got.left, &got.top, &got.right, &got.bottom)) << "a new port counts as written";
    c.draw(port);
    ASSERT_EQ(c.written, PortTakeWritten(port, &got.left, &got.top, &got.right, &got.bottom));
    if (c.written) {
      EXPECT_TRUE(got == c.expected) << got.left << "," << got.top << " " << got.right << "," << got.bottom;
    }
    EXPECT_FALSE(PortTakeWritten(port, &got.left, &got.top, &got.right, &got.bottom)) << "taking it does not forget it";
    PortDestroy(port);
  }
  cairo_surface_destroy(picture);
}

// A context for an area draws nothing outside it.
TEST(Port, AContextForAnAreaDrawsOnlyThere) {
  OpaqueGrafPtr* port = PortCreate(40, 40, 10);
  ASSERT_NE(port, nullptr);
  cairo_t* cr = PortCreateContext(port, 10, 20, 5, 5);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  EXPECT_TRUE(drawtest::Near(PixelAt(port->surface, 10, 20), 255, 0, 0));
  EXPECT_TRUE(drawtest::Near(PixelAt(port->surface, 14, 24), 255, 0, 0));
  EXPECT_TRUE(IsBackground(PixelAt(port->surface, 15, 24)));
  EXPECT_TRUE(IsBackground(PixelAt(port->surface, 10, 19)));
  PortDestroy(port);
}

TEST(NewGWorld, RefusesBadArguments) {
  GWorldPtr port = reinterpret_cast<GWorldPtr>(1);
  Rect good = MakeRect(0, 0, 10, 10), empty = MakeRect(0, 0, 0, 10), huge = MakeRect(-30000, -30000, 30000, 30000);
  EXPECT_EQ(NewGWorld(&port, 16, &good, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(NewGWorld(&port, 32, &empty, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(NewGWorld(&port, 32, nullptr, nullptr, nullptr, 0), paramErr);
  EXPECT_NE(NewGWorld(&port, 32, &huge, nullptr, nullptr, 0), noErr);
  EXPECT_EQ(NewGWorld(nullptr, 32, &good, nullptr, nullptr, 0), paramErr);
  DisposeGWorld(nullptr);
}

}  // namespace
