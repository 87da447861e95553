// Raster ports: ARGB32 cairo surfaces, one per window, the register of live ports and PNG output.
#include "Port.h"

#include "DrawingInternal.h"
#include "PngEncode.h"

#include <PlatformBase/AtomicFile.h>
#include <PlatformBase/Guard.h>

#include <Toolbox/Repaint.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// cairo refuses image surfaces beyond this side length.
constexpr int kMaxPortSide = 32767;

// The ports alive now. Pointers handed out by the public calls are checked against it so that a
// port kept past its window's end is refused instead of used.
std::unordered_set<const OpaqueGrafPtr*>& livePorts() {
  static std::unordered_set<const OpaqueGrafPtr*> ports;
  return ports;
}

OpaqueGrafPtr* gCurrentPort = nullptr;

// pixman's view of an ARGB32 image surface's pixels; nullptr for any other surface.
pixman_image_t* pixmanViewOf(cairo_surface_t* surface) {
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return nullptr;
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
                                  cairo_image_surface_get_height(surface),
                                  reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                                  cairo_image_surface_get_stride(surface));
}

const cairo_user_data_key_t kPictureViewKey{};

void unrefView(void* view) { pixman_image_unref(static_cast<pixman_image_t*>(view)); }

// The picture's pixman view, made on its first direct draw and kept with the picture, so that a
// cached picture is wrapped once; nullptr when the picture cannot be drawn directly.
pixman_image_t* pictureView(cairo_surface_t* picture) {
  if (void* view = cairo_surface_get_user_data(picture, &kPictureViewKey)) return static_cast<pixman_image_t*>(view);
  pixman_image_t* view = pixmanViewOf(picture);
  if (!view) return nullptr;
  if (cairo_surface_set_user_data(picture, &kPictureViewKey, view, unrefView) != CAIRO_STATUS_SUCCESS) {
    pixman_image_unref(view);
    return nullptr;
  }
  return view;
}

const cairo_user_data_key_t kFlatPictureKey{};

// The picture already composited over the window background, made on the first draw onto a
// plain area and kept with the picture: redrawing a cached picture over a fresh erase is then a
// copy of the same pixels the composite would make. Pictures are not changed after decoding, so
// the copy stays true. nullptr when it cannot be made.
pixman_image_t* flatPicture(cairo_surface_t* picture, pixman_image_t* source) {
  if (void* flat = cairo_surface_get_user_data(picture, &kFlatPictureKey)) return static_cast<pixman_image_t*>(flat);
  int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
  pixman_image_t* flat = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, nullptr, 0);
  if (!flat) return nullptr;
  pixman_fill(pixman_image_get_data(flat), pixman_image_get_stride(flat) / static_cast<int>(sizeof(uint32_t)), 32, 0, 0,
              w, h, kWindowBackgroundPixel);
  pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, flat, 0, 0, 0, 0, 0, 0, w, h);
  if (cairo_surface_set_user_data(picture, &kFlatPictureKey, flat, unrefView) != CAIRO_STATUS_SUCCESS) {
    pixman_image_unref(flat);
    return nullptr;
  }
  return flat;
}

// Fills the rectangle (surface coordinates in points, on the surface) with the window background,
// straight into the pixels: a whole-pixel fill needs none of a cairo context's path and clip
// machinery. The surface must have been flushed.
void fillPixels(OpaqueGrafPtr* port, int x, int y, int width, int height) {
  // Whole points are whole device pixels at any scale.
  const int s = port->scale;
  pixman_fill(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(port->surface)),
              cairo_image_surface_get_stride(port->surface) / static_cast<int>(sizeof(uint32_t)), 32, x * s, y * s,
              width * s, height * s, kWindowBackgroundPixel);
  cairo_surface_mark_dirty_rectangle(port->surface, x * s, y * s, width * s, height * s);
}

// The port no longer knows of a plain area. A fill still held back must have been written.
void forgetPlain(OpaqueGrafPtr* port) { port->plainWidth = port->plainHeight = 0; }

// A picture's wells: the picture composited over the window background inside a larger area of
// it, what an erase of the area and the picture's draw at (left, top) in it make. Kept with the
// picture, so that redrawing the same control over a fresh erase is one copy. A few are kept, for
// a picture shown in wells of several sizes; the oldest makes way.
constexpr int kKeptWells = 4;

struct KeptWell {
  int width = 0, height = 0, left = 0, top = 0;
  pixman_image_t* pixels = nullptr;
};

struct KeptWells {
  KeptWell wells[kKeptWells];
  int next = 0;  // the slot the next new well takes
  ~KeptWells() {
    for (KeptWell& w : wells)
      if (w.pixels) pixman_image_unref(w.pixels);
  }
};

const cairo_user_data_key_t kKeptWellsKey{};

void deleteWells(void* wells) { delete static_cast<KeptWells*>(wells); }

// A well only pays when the picture covers a quarter of it or more (an icon in its well): a wide
// erase with a small picture in it stays a fill and a copy of the flattened picture, without a
// kept composite as big as the erase.
bool worthAWell(int wellWidth, int wellHeight, int pictureWidth, int pictureHeight) {
  return static_cast<long long>(wellWidth) * wellHeight <= 4LL * pictureWidth * pictureHeight;
}

// Copies the whole of a kept well (ARGB32, width x height) onto the port's pixels at (x, y), a row
// at a time: same-format rows need no composite, and memcpy copies them faster than pixman_blt.
// The rectangle lies on the port.
void copyPixels(pixman_image_t* from, pixman_image_t* to, int x, int y, int width, int height) {
  const auto* source = reinterpret_cast<const unsigned char*>(pixman_image_get_data(from));
  auto* target = reinterpret_cast<unsigned char*>(pixman_image_get_data(to));
  const size_t sourceStride = static_cast<size_t>(pixman_image_get_stride(from));
  const size_t targetStride = static_cast<size_t>(pixman_image_get_stride(to));
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  target += static_cast<size_t>(y) * targetStride + static_cast<size_t>(x) * sizeof(uint32_t);
  for (int row = 0; row < height; ++row, source += sourceStride, target += targetStride) std::memcpy(target, source, rowBytes);
}

// The picture's well of the size with the picture at (left, top) inside it, made on first use;
// nullptr when it cannot be made. The picture lies wholly inside the well.
pixman_image_t* keptWell(cairo_surface_t* picture, pixman_image_t* source, int width, int height, int left, int top) {
  auto* kept = static_cast<KeptWells*>(cairo_surface_get_user_data(picture, &kKeptWellsKey));
  if (kept) {
    for (const KeptWell& w : kept->wells)
      if (w.pixels && w.width == width && w.height == height && w.left == left && w.top == top) return w.pixels;
  } else {
    kept = new (std::nothrow) KeptWells;
    if (!kept) return nullptr;
    if (cairo_surface_set_user_data(picture, &kKeptWellsKey, kept, deleteWells) != CAIRO_STATUS_SUCCESS) {
      delete kept;
      return nullptr;
    }
  }
  pixman_image_t* well = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, nullptr, 0);
  if (!well) return nullptr;
  pixman_fill(pixman_image_get_data(well), pixman_image_get_stride(well) / static_cast<int>(sizeof(uint32_t)), 32, 0, 0,
              width, height, kWindowBackgroundPixel);
  pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, well, 0, 0, 0, 0, left, top,
                           cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
  KeptWell& slot = kept->wells[kept->next];
  kept->next = (kept->next + 1) % kKeptWells;
  if (slot.pixels) pixman_image_unref(slot.pixels);
  slot = KeptWell{width, height, left, top, well};
  return well;
}

// True when the rectangle (surface coordinates, on the surface) lies in the port's plain area.
bool insidePlain(const OpaqueGrafPtr* port, int x, int y, int width, int height) {
  return port->plainWidth > 0 && port->plainHeight > 0 && x >= port->plainX && y >= port->plainY &&
         x + width <= port->plainX + port->plainWidth && y + height <= port->plainY + port->plainHeight;
}

// The part of a rectangle (surface coordinates) that lies on the port; false when none does.
// A partial repaint's clip cuts it further.
bool clipToPort(const OpaqueGrafPtr* port, int& x, int& y, int& width, int& height) {
  int right = std::min(x + width, port->width), bottom = std::min(y + height, port->height);
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (port->clipped) {
    right = std::min(right, port->clipX + port->clipWidth);
    bottom = std::min(bottom, port->clipY + port->clipHeight);
    x = std::max(x, port->clipX);
    y = std::max(y, port->clipY);
  }
  width = right - x;
  height = bottom - y;
  return width > 0 && height > 0;
}

// Adds the rectangle (surface coordinates) to what the port's owner has yet to take as written.
// Only the part that can change pixels counts: what lies on the port and inside a clip.
void noteWritten(OpaqueGrafPtr* port, int x, int y, int width, int height) {
  if (!clipToPort(port, x, y, width, height)) return;
  if (!port->written) {
    port->written = true;
    port->writtenLeft = x, port->writtenTop = y, port->writtenRight = x + width, port->writtenBottom = y + height;
    return;
  }
  port->writtenLeft = std::min(port->writtenLeft, x);
  port->writtenTop = std::min(port->writtenTop, y);
  port->writtenRight = std::max(port->writtenRight, x + width);
  port->writtenBottom = std::max(port->writtenBottom, y + height);
}

// A coordinate in pixels from a double, kept where int arithmetic on it cannot overflow.
int wholePixel(double v) { return static_cast<int>(std::clamp(v, -4.0 * kMaxPortSide, 4.0 * kMaxPortSide)); }

}  // namespace

// A new port of the size, filled with the window background; nullptr when it cannot be made.
OpaqueGrafPtr* PortCreate(int width, int height, int originTop, int scale) {
  if (scale < 1 || scale > kTBMaxRasterScale) return nullptr;
  if (width < 0 || height < 0 || width > kMaxPortSide / scale || height > kMaxPortSide / scale) return nullptr;
  // A window without area still gets one pixel, so that drawing into it is harmless.
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  if (originTop < 0) originTop = 0;
  if (originTop > height) originTop = height;

  auto* port = new (std::nothrow) OpaqueGrafPtr;
  if (!port) return nullptr;
  port->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  if (cairo_surface_status(port->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(port->surface);
    delete port;
    return nullptr;
  }
  // Every cairo context on the surface then draws in points at the finer grid.
  cairo_surface_set_device_scale(port->surface, scale, scale);
  port->width = width;
  port->height = height;
  port->originTop = originTop;
  port->scale = scale;
  port->pixels = pixmanViewOf(port->surface);
  if (!port->pixels) {
    cairo_surface_destroy(port->surface);
    delete port;
    return nullptr;
  }

  // The window background is held back as an erase is (PortFillBackground): the first use of the
  // pixels writes it (PortSettle). A window whose pixels nobody uses, one made from a nib only to
  // hand its controls over or one resized before its first drawing, never touches its memory.
  port->plainWidth = width;
  port->plainHeight = height;
  port->plainHeld = true;

  try {
    livePorts().insert(port);
  } catch (...) {
    pixman_image_unref(port->pixels);
    cairo_surface_destroy(port->surface);
    delete port;
    return nullptr;
  }
  return port;
}

// Frees the port and its pixels; it stops being the current port.
void PortDestroy(OpaqueGrafPtr* port) {
  if (!port) return;
  livePorts().erase(port);
  if (gCurrentPort == port) gCurrentPort = nullptr;
  if (port->pixels) pixman_image_unref(port->pixels);
  cairo_surface_destroy(port->surface);
  delete port;
}

// A cairo context whose (0,0) is the content area's top left, drawing anywhere on the surface.
cairo_t* PortCreateContext(OpaqueGrafPtr* port) {
  if (!port) return nullptr;
  return PortCreateContext(port, 0, 0, port->width, port->height);
}

// A cairo context whose (0,0) is the content area's top left, drawing only inside the area.
cairo_t* PortCreateContext(OpaqueGrafPtr* port, int x, int y, int width, int height) {
  if (!port || !port->surface) return nullptr;
  PortSettle(port);
  forgetPlain(port);
  cairo_t* cr = cairo_create(port->surface);
  if (port->clipped) {
    cairo_rectangle(cr, port->clipX, port->clipY, port->clipWidth, port->clipHeight);
    cairo_clip(cr);
  }
  cairo_rectangle(cr, x, y, std::max(width, 0), std::max(height, 0));
  cairo_clip(cr);
  noteWritten(port, x, y, width, height);
  cairo_translate(cr, 0, port->originTop);
  return cr;
}

bool PortTakeWritten(OpaqueGrafPtr* port, int* left, int* top, int* right, int* bottom) {
  if (!port || !port->written) return false;
  *left = port->writtenLeft, *top = port->writtenTop, *right = port->writtenRight, *bottom = port->writtenBottom;
  port->written = false;
  return true;
}

PortClipScope::PortClipScope(OpaqueGrafPtr* port, int x, int y, int width, int height) : port_(port) {
  port_->clipped = true;
  port_->clipX = x;
  port_->clipY = y;
  port_->clipWidth = std::max(width, 0);
  port_->clipHeight = std::max(height, 0);
}

PortClipScope::~PortClipScope() {
  if (PortIsLive(port_)) port_->clipped = false;
}

// Writes the port as a PNG by the platform's policy for replacing files (PlatformBase/
// AtomicFile.h): a failed write leaves no partial file and an existing file whole, and a device,
// FIFO or folder at path is refused.
bool PortWritePNG(OpaqueGrafPtr* port, const char* path) {
  if (!port || !port->surface || !path || !*path) {
    std::fprintf(stderr, "PortWritePNG: no port or no path\n");
    return false;
  }
  PortSettle(port);
  return toolbox::WriteSurfacePNGFile(port->surface, path);
}

bool PortIsLive(const OpaqueGrafPtr* port) { return port && livePorts().count(port) != 0; }

OpaqueGrafPtr* PortCurrent() { return gCurrentPort; }

void PortSetCurrent(OpaqueGrafPtr* port) { gCurrentPort = port; }

void PortSettle(OpaqueGrafPtr* port) {
  if (!port || !port->surface) return;
  cairo_surface_flush(port->surface);
  if (!port->plainHeld) return;
  port->plainHeld = false;
  fillPixels(port, port->plainX, port->plainY, port->plainWidth, port->plainHeight);
}

// Fills the rectangle with the window background. The fill is held back until the next drawing:
// a cached picture drawn inside it then writes both at once.
void PortFillBackground(OpaqueGrafPtr* port, int left, int top, int width, int height) {
  if (!port || !port->surface || width <= 0 || height <= 0) return;
  int x = left, y = top + port->originTop;
  if (!clipToPort(port, x, y, width, height)) return;
  // A held fill that this one covers would only be written over; any other is written now.
  if (port->plainHeld && (port->plainX < x || port->plainY < y || port->plainX + port->plainWidth > x + width ||
                          port->plainY + port->plainHeight > y + height))
    PortSettle(port);
  noteWritten(port, x, y, width, height);
  port->plainX = x;
  port->plainY = y;
  port->plainWidth = width;
  port->plainHeight = height;
  port->plainHeld = true;
}

// Draws the picture scaled into the rectangle, bilinear, over what the port shows.
void PortDrawSurface(OpaqueGrafPtr* port, cairo_surface_t* picture, double left, double top, double width, double height,
                     double alpha) {
  if (!port || !picture || width <= 0 || height <= 0) return;
  int pw = cairo_image_surface_get_width(picture);
  int ph = cairo_image_surface_get_height(picture);
  if (pw <= 0 || ph <= 0) return;
  // At the natural size on whole pixels and fully opaque, a bilinear sample lands on each pixel's
  // centre and the padding is never reached: the paint is a plain composite of the pixels, done
  // directly, without a context, a clip or a filter. At a finer device scale the picture is
  // sampled up by cairo instead.
  if (port->scale == 1 && width == pw && height == ph && alpha == 1.0 && left == std::floor(left) && top == std::floor(top) &&
      std::fabs(left) < kMaxPortSide && std::fabs(top) < kMaxPortSide && port->pixels) {
    if (pixman_image_t* source = pictureView(picture)) {
      int x = static_cast<int>(left), y = static_cast<int>(top) + port->originTop, w = pw, h = ph;
      const int unclippedX = x, unclippedY = y;
      if (!clipToPort(port, x, y, w, h)) return;
      // What the clip cut from the left and top is skipped in the picture too.
      const int sx = x - unclippedX, sy = y - unclippedY;
      cairo_surface_flush(picture);
      cairo_surface_flush(port->surface);
      // Wholly inside a held erase that it covers a good part of: the erase and the picture are
      // one copy of the well they make together.
      if (port->plainHeld && sx == 0 && sy == 0 && w == pw && h == ph && insidePlain(port, x, y, w, h) &&
          worthAWell(port->plainWidth, port->plainHeight, pw, ph)) {
        if (pixman_image_t* well =
                keptWell(picture, source, port->plainWidth, port->plainHeight, x - port->plainX, y - port->plainY)) {
          copyPixels(well, port->pixels, port->plainX, port->plainY, port->plainWidth, port->plainHeight);
          cairo_surface_mark_dirty_rectangle(port->surface, port->plainX, port->plainY, port->plainWidth, port->plainHeight);
          port->plainHeld = false;
          forgetPlain(port);
          noteWritten(port, x, y, w, h);
          return;
        }
      }
      PortSettle(port);
      // Over a plain area the result is the picture flattened onto the background, copied.
      pixman_image_t* flat = insidePlain(port, x, y, w, h) ? flatPicture(picture, source) : nullptr;
      forgetPlain(port);
      if (flat)
        pixman_image_composite32(PIXMAN_OP_SRC, flat, nullptr, port->pixels, sx, sy, 0, 0, x, y, w, h);
      else
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, port->pixels, sx, sy, 0, 0, x, y, w, h);
      cairo_surface_mark_dirty_rectangle(port->surface, x, y, w, h);
      noteWritten(port, x, y, w, h);
      return;
    }
  }
  // The whole pixels the scaled picture can touch.
  const int x0 = wholePixel(std::floor(left)), y0 = wholePixel(std::floor(top)) + port->originTop;
  const int x1 = wholePixel(std::ceil(left + width)), y1 = wholePixel(std::ceil(top + height)) + port->originTop;
  cairo_t* cr = PortCreateContext(port, x0, y0, x1 - x0, y1 - y0);
  if (!cr) return;
  cairo_translate(cr, left, top);
  cairo_scale(cr, width / pw, height / ph);
  cairo_set_source_surface(cr, picture, 0, 0);
  // Pad so that the edges of a stretched picture do not fade into transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, pw, ph);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_destroy(cr);
}
