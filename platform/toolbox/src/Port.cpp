// Raster ports: ARGB32 cairo surfaces, one per window, the register of live ports and PNG output.
#include "Port.h"

#include "DrawingInternal.h"

#include <PlatformBase/AtomicFile.h>
#include <PlatformBase/Guard.h>

#include <cerrno>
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

// Where a PNG stream goes: an open file and the first error met.
struct PngSink {
  PlatformBase::AtomicFile* file = nullptr;
  int status = 0;
};

// cairo's write callback: all of the bytes to the file, or a write error.
cairo_status_t writePngBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PngSink*>(closure);
  sink->status = sink->file->Write(std::string_view(reinterpret_cast<const char*>(data), length));
  return sink->status == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// A new port of the size, filled with the window background; nullptr when it cannot be made.
OpaqueGrafPtr* PortCreate(int width, int height, int originTop) {
  if (width < 0 || height < 0 || width > kMaxPortSide || height > kMaxPortSide) return nullptr;
  // A window without area still gets one pixel, so that drawing into it is harmless.
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  if (originTop < 0) originTop = 0;
  if (originTop > height) originTop = height;

  auto* port = new (std::nothrow) OpaqueGrafPtr;
  if (!port) return nullptr;
  port->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(port->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(port->surface);
    delete port;
    return nullptr;
  }
  port->width = width;
  port->height = height;
  port->originTop = originTop;

  cairo_t* cr = cairo_create(port->surface);
  DrawingSetWindowBackground(cr);
  cairo_paint(cr);
  cairo_destroy(cr);

  try {
    livePorts().insert(port);
  } catch (...) {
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
  cairo_surface_destroy(port->surface);
  delete port;
}

// A cairo context whose (0,0) is the content area's top left.
cairo_t* PortCreateContext(OpaqueGrafPtr* port) {
  if (!port || !port->surface) return nullptr;
  cairo_t* cr = cairo_create(port->surface);
  cairo_translate(cr, 0, port->originTop);
  return cr;
}

// Writes the port as a PNG by the platform's policy for replacing files (PlatformBase/
// AtomicFile.h): a failed write leaves no partial file and an existing file whole, and a device,
// FIFO or folder at path is refused.
bool PortWritePNG(OpaqueGrafPtr* port, const char* path) {
  if (!port || !port->surface || !path || !*path) {
    std::fprintf(stderr, "PortWritePNG: no port or no path\n");
    return false;
  }
  return PlatformBase::Guarded<bool>(false, [&]() -> bool {
    PlatformBase::AtomicFile file;
    PngSink sink{&file, file.Open(path, PlatformBase::NewFileMode::FromUmask)};
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (sink.status == 0) {
      cairo_surface_flush(port->surface);
      status = cairo_surface_write_to_png_stream(port->surface, writePngBytes, &sink);
      if (status == CAIRO_STATUS_SUCCESS) sink.status = file.Commit();
    }
    if (sink.status == 0 && status == CAIRO_STATUS_SUCCESS) return true;
    std::string reason = sink.status ? PlatformBase::FileStatusText(sink.status) : cairo_status_to_string(status);
    std::fprintf(stderr, "PortWritePNG: cannot write %s: %s\n", path, reason.c_str());
    return false;
  });
}

bool PortIsLive(const OpaqueGrafPtr* port) { return port && livePorts().count(port) != 0; }

OpaqueGrafPtr* PortCurrent() { return gCurrentPort; }

void PortSetCurrent(OpaqueGrafPtr* port) { gCurrentPort = port; }

// Draws the picture scaled into the rectangle, bilinear, over what the port shows.
void PortDrawSurface(OpaqueGrafPtr* port, cairo_surface_t* picture, double left, double top, double width, double height,
                     double alpha) {
  if (!port || !picture || width <= 0 || height <= 0) return;
  int pw = cairo_image_surface_get_width(picture);
  int ph = cairo_image_surface_get_height(picture);
  if (pw <= 0 || ph <= 0) return;
  cairo_t* cr = PortCreateContext(port);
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
