// screen-region DUMP X Y W H OUT.png [REFERENCE.png [REF_X REF_Y]]
//
// Cuts the rectangle X, Y, W by H out of an X window dump (what `xwd` read back from the X
// server; a PNG picture is taken too), writes it as OUT.png (to look at, and kept when a test
// fails) and, given a reference picture, compares the two pixel for pixel: with the whole
// reference, or with its W by H rectangle at REF_X, REF_Y (the content below a scripted
// render's painted title bar, say). Exit status: 0 when the pixels are the same (or no
// reference was given), 1 when they differ (how many, and where, on standard error), 2 for bad
// arguments or unreadable files.
#include "XwdImage.h"

#include <PlatformBase/FileRead.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr, "usage: screen-region DUMP X Y W H OUT.png [REFERENCE.png [REF_X REF_Y]]\n");
  return 2;
}

bool parseCoordinate(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 32767) return false;
  out = static_cast<int>(v);
  return true;
}

// Feeds cairo's PNG reader from bytes in memory.
struct PngSource {
  const std::vector<unsigned char>* bytes;
  size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (source->bytes->size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->bytes->data() + source->at, length);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The reference picture as an ARGB32 surface, or nullptr with a reason on standard error.
cairo_surface_t* loadReference(const char* path) {
  std::vector<unsigned char> bytes;
  if (int status = PlatformBase::ReadRegularFile(path, PlatformBase::kImageMaxBytes, bytes)) {
    std::fprintf(stderr, "screen-region: %s: %s\n", path, PlatformBase::FileStatusText(status, PlatformBase::kImageMaxBytes).c_str());
    return nullptr;
  }
  PngSource source{&bytes};
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readPng, &source);
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "screen-region: %s: not a PNG picture\n", path);
    cairo_surface_destroy(png);
    return nullptr;
  }
  // Drawn onto an ARGB32 surface, whatever the PNG's own format was.
  const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  cairo_surface_flush(argb);
  return argb;
}

uint32_t pixelOf(cairo_surface_t* s, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
  uint32_t p = 0;
  std::memcpy(&p, row + static_cast<size_t>(x) * 4, sizeof p);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8 && argc != 10) return usage();
  int x = 0, y = 0, w = 0, h = 0, refX = 0, refY = 0;
  if (!parseCoordinate(argv[2], x) || !parseCoordinate(argv[3], y) || !parseCoordinate(argv[4], w) ||
      !parseCoordinate(argv[5], h) || w == 0 || h == 0)
    return usage();
  const bool refRegion = argc == 10;
  if (refRegion && (!parseCoordinate(argv[8], refX) || !parseCoordinate(argv[9], refY))) return usage();

  std::vector<unsigned char> dump;
  if (int status = PlatformBase::ReadRegularFile(argv[1], windowtest::kXwdMaxBytes, dump)) {
    std::fprintf(stderr, "screen-region: %s: %s\n", argv[1], PlatformBase::FileStatusText(status, windowtest::kXwdMaxBytes).c_str());
    return 2;
  }
  windowtest::XwdImage screen;
  std::string why;
  static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (dump.size() >= 8 && std::memcmp(dump.data(), kPngSignature, 8) == 0) {
    // A picture the host wrote (its window snapshot): its pixels as the dump's.
    cairo_surface_t* picture = loadReference(argv[1]);
    if (!picture) return 2;
    screen.width = cairo_image_surface_get_width(picture);
    screen.height = cairo_image_surface_get_height(picture);
    screen.pixels.resize(static_cast<size_t>(screen.width) * screen.height);
    for (int row = 0; row < screen.height; ++row)
      for (int col = 0; col < screen.width; ++col)
        screen.pixels[static_cast<size_t>(row) * screen.width + col] = pixelOf(picture, col, row) & 0xFFFFFFu;
    cairo_surface_destroy(picture);
  } else if (!windowtest::DecodeXwd(dump.data(), dump.size(), screen, why)) {
    std::fprintf(stderr, "screen-region: %s: %s\n", argv[1], why.c_str());
    return 2;
  }
  if (x + w > screen.width || y + h > screen.height) {
    std::fprintf(stderr, "screen-region: %d,%d %dx%d lies outside the %dx%d dump\n", x, y, w, h, screen.width, screen.height);
    return 2;
  }

  cairo_surface_t* cut = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(cut) != CAIRO_STATUS_SUCCESS) return 2;
  cairo_surface_flush(cut);
  for (int row = 0; row < h; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(cut) + static_cast<size_t>(row) * cairo_image_surface_get_stride(cut));
    for (int col = 0; col < w; ++col) out[col] = 0xFF000000u | screen.at(x + col, y + row);
  }
  cairo_surface_mark_dirty(cut);
  if (cairo_surface_write_to_png(cut, argv[6]) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "screen-region: cannot write %s\n", argv[6]);
    cairo_surface_destroy(cut);
    return 2;
  }
  if (argc == 7) {
    cairo_surface_destroy(cut);
    return 0;
  }

  cairo_surface_t* reference = loadReference(argv[7]);
  if (!reference) {
    cairo_surface_destroy(cut);
    return 2;
  }
  int result = 0;
  const int refW = cairo_image_surface_get_width(reference), refH = cairo_image_surface_get_height(reference);
  if (refRegion ? refX + w > refW || refY + h > refH : refW != w || refH != h) {
    std::fprintf(stderr, "screen-region: the screen's %dx%d against a %dx%d reference%s\n", w, h, refW, refH,
                 refRegion ? " at that place" : "");
    result = 1;
  } else {
    long differing = 0;
    int left = w, top = h, right = -1, bottom = -1;
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        if (pixelOf(cut, col, row) == pixelOf(reference, refX + col, refY + row)) continue;
        ++differing;
        left = std::min(left, col), top = std::min(top, row);
        right = std::max(right, col), bottom = std::max(bottom, row);
      }
    }
    if (differing > 0) {
      std::fprintf(stderr, "screen-region: %ld pixels differ from the reference, within x %d..%d, y %d..%d\n", differing, left,
                   right, top, bottom);
      result = 1;
    }
  }
  cairo_surface_destroy(reference);
  cairo_surface_destroy(cut);
  return result;
}
