// Helpers for the drawing and image tests: a scratch folder, picture files written with giflib
// and cairo, rectangles, and pixel reading.
#pragma once

#include "testsupport/TempFolder.h"

#include <CoreFoundation/MacTypes.h>
#include <cairo.h>
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace drawtest {

using testsupport::TempFolder;

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a test GIF holds: a logical screen, a global palette and one frame of palette indices.
struct GifSpec {
  int width = 0;
  int height = 0;
  std::vector<GifColorType> palette;  // padded to a power of two on writing
  std::vector<unsigned char> pixels;  // frameWidth * frameHeight indices, row by row
  int transparent = -1;               // palette index drawn as transparent, -1 for none
  bool interlace = false;
  int frameLeft = 0, frameTop = 0, frameWidth = -1, frameHeight = -1;  // -1: the screen size
  std::vector<GifColorType> localPalette;  // when not empty, the frame's own palette
};

// A palette object of the colours, padded with black to a power of two.
inline ColorMapObject* MakeColorMap(std::vector<GifColorType> colors) {
  size_t size = 2;
  while (size < colors.size()) size *= 2;
  colors.resize(size, GifColorType{0, 0, 0});
  return GifMakeMapObject(static_cast<int>(size), colors.data());
}

// Writes the GIF with giflib; false when giflib refuses.
inline bool WriteGif(const std::string& path, const GifSpec& fileSpec) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  EGifSetGifVersion(gif, true);
  int fw = fileSpec.frameWidth < 0 ? fileSpec.width : fileSpec.frameWidth;
  int fh = fileSpec.frameHeight < 0 ? fileSpec.height : fileSpec.frameHeight;
  ColorMapObject* global = MakeColorMap(fileSpec.palette);
  ColorMapObject* local = fileSpec.localPalette.empty() ? nullptr : MakeColorMap(fileSpec.localPalette);
  bool ok = EGifPutScreenDesc(gif, fileSpec.width, fileSpec.height, 8, 0, global) == GIF_OK;
  if (ok && fileSpec.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = fileSpec.transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, fileSpec.frameLeft, fileSpec.frameTop, fw, fh, fileSpec.interlace, local) == GIF_OK;
  // Interlaced frames are stored in four passes of rows.
  std::vector<int> order;
  if (fileSpec.interlace) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < fh; y += step[p]) order.push_back(y);
  } else {
    for (int y = 0; y < fh; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> row(static_cast<size_t>(fw));
  for (int y : order) {
    if (!ok) break;
    for (int x = 0; x < fw; ++x) row[static_cast<size_t>(x)] = fileSpec.pixels[static_cast<size_t>(y * fw + x)];
    ok = EGifPutLine(gif, row.data(), fw) == GIF_OK;
  }
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(global);
  if (local) GifFreeMapObject(local);
  return ok;
}

struct Rgba {
  int r, g, b, a;
};

// Writes a PNG from straight (not premultiplied) RGBA pixels through cairo.
inline bool WritePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const Rgba& p = pixels[static_cast<size_t>(y * width + x)];
      uint32_t a = static_cast<uint32_t>(p.a);
      row[x] = (a << 24) | ((static_cast<uint32_t>(p.r) * a / 255) << 16) | ((static_cast<uint32_t>(p.g) * a / 255) << 8) |
               (static_cast<uint32_t>(p.b) * a / 255);
    }
  }
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// The straight colour of one pixel of an ARGB32 surface.
// A rectangle from its four edges.
inline Rect MakeRect(int top, int left, int bottom, int right) {
  Rect r;
  r.top = static_cast<SInt16>(top);
  r.left = static_cast<SInt16>(left);
  r.bottom = static_cast<SInt16>(bottom);
  r.right = static_cast<SInt16>(right);
  return r;
}

inline Rgba PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4);
  int a = static_cast<int>(v >> 24);
  auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + static_cast<uint32_t>(a) / 2) / static_cast<uint32_t>(a)); };
  return Rgba{un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
}

inline bool Near(const Rgba& p, int r, int g, int b, int tolerance = 2) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// The window background of every port.
constexpr int kBackground = 0xec;

inline bool IsBackground(const Rgba& p) { return Near(p, kBackground, kBackground, kBackground, 0) && p.a == 255; }

}  // namespace drawtest
