// PNG output of ARGB32 surfaces through libpng (PngEncode.h).
#include "PngEncode.h"

#include <PlatformBase/Guard.h>

#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace toolbox {
namespace {

// zlib's fastest level and no row filter: a window's flat areas and text compress well enough
// with them, at a fraction of the time of the defaults' adaptive filtering. On pictures of the
// dialog the Sub filter made files 12 to 14 % larger than none, and costs a pass over each row.
constexpr int kCompressionLevel = 1;
constexpr int kRowFilter = PNG_FILTER_NONE;

// What the libpng callbacks share with the encoder. Only plain data: it survives a longjmp.
struct PngOutput {
  PngByteSink sink = nullptr;
  void* closure = nullptr;
  int sinkStatus = 0;
  char message[160] = {};
};

void pngError(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::snprintf(out->message, sizeof out->message, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  out->sinkStatus = out->sink(out->closure, bytes, length);
  if (out->sinkStatus != 0) png_error(png, "write failed");
}

void pngFlush(png_structp) {}

// One row of premultiplied native-endian ARGB32 as straight RGB or RGBA bytes, rounded as
// cairo's writer rounds.
void convertRow(const uint32_t* pixels, int width, bool opaque, unsigned char* row) {
  for (int x = 0; x < width; ++x) {
    const uint32_t p = pixels[x];
    const unsigned a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    if (opaque) {
      row[0] = static_cast<unsigned char>(r), row[1] = static_cast<unsigned char>(g), row[2] = static_cast<unsigned char>(b);
      row += 3;
      continue;
    }
    if (a == 0) {
      row[0] = row[1] = row[2] = row[3] = 0;
    } else {
      row[0] = static_cast<unsigned char>((r * 255 + a / 2) / a);
      row[1] = static_cast<unsigned char>((g * 255 + a / 2) / a);
      row[2] = static_cast<unsigned char>((b * 255 + a / 2) / a);
      row[3] = static_cast<unsigned char>(a);
    }
    row += 4;
  }
}

// Runs libpng over the pixels. No object with a destructor lives in this frame: libpng's errors
// leave it by longjmp.
bool encode(png_structp png, png_infop info, const unsigned char* data, int width, int height, int stride,
            bool opaque, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kRowFilter);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    convertRow(reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride), width, opaque, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

// The pixels of a row ANDed together: its alpha byte is full only when every pixel's is.
uint32_t rowAnd(const uint32_t* pixels, int width) {
  uint32_t all = 0xffffffffu;
  int x = 0;
#if defined(__SSE2__)
  // Four pixels a step: a window's picture is a megabyte, and a pixel at a time took longer than
  // the conversion of the rows.
  __m128i wide = _mm_set1_epi32(-1);
  for (; x + 4 <= width; x += 4) wide = _mm_and_si128(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x)));
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
  all = lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
  for (; x < width; ++x) all &= pixels[x];
  return all;
}

// Whether every pixel's alpha is full, as cairo's writer asks before it drops the alpha channel.
bool allOpaque(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    if ((rowAnd(pixels, width) >> 24) != 0xff) return false;
  }
  return true;
}

// Owns libpng's write and info structures.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// Writes encoded PNG bytes to the atomic file (the encoder's sink).
int writeToFile(void* closure, const unsigned char* data, std::size_t length) {
  return static_cast<PlatformBase::AtomicFile*>(closure)->Write(std::string_view(reinterpret_cast<const char*>(data), length));
}

// Whether the surface is an ARGB32 image; its pixels when it is.
bool surfacePixels(cairo_surface_t* surface, PngPixels& pixels) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return false;
  cairo_surface_flush(surface);
  pixels.data = cairo_image_surface_get_data(surface);
  pixels.width = cairo_image_surface_get_width(surface);
  pixels.height = cairo_image_surface_get_height(surface);
  pixels.stride = cairo_image_surface_get_stride(surface);
  return true;
}

}  // namespace

int EncodeSurfacePNG(cairo_surface_t* surface, PngByteSink sink, void* closure, std::string& error) {
  PngPixels pixels;
  if (!surfacePixels(surface, pixels)) {
    error = "not an ARGB32 image";
    return kPngEncodeFailed;
  }
  return EncodePixelsPNG(pixels, sink, closure, error);
}

int EncodePixelsPNG(const PngPixels& pixels, PngByteSink sink, void* closure, std::string& error) {
  const unsigned char* data = pixels.data;
  const int width = pixels.width, height = pixels.height, stride = pixels.stride;
  if (!sink) {
    error = "no place for the bytes";
    return kPngEncodeFailed;
  }
  if (!data || width <= 0 || height <= 0) {
    error = "an empty image";
    return kPngEncodeFailed;
  }
  const bool opaque = allOpaque(data, width, height, stride);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);

  PngOutput out;
  out.sink = sink;
  out.closure = closure;
  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, pngError, pngWarning);
  if (writer.png) writer.info = png_create_info_struct(writer.png);
  if (!writer.png || !writer.info) {
    error = "out of memory";
    return kPngEncodeFailed;
  }
  png_set_write_fn(writer.png, &out, pngWrite, pngFlush);
  if (encode(writer.png, writer.info, data, width, height, stride, opaque, row.data())) return 0;
  if (out.sinkStatus != 0) return out.sinkStatus;
  error = out.message;
  return kPngEncodeFailed;
}

bool WritePNGFile(const char* path, PlatformBase::FolderSync folderSync, const PngFileFill& fill) {
  if (!path || !*path) {
    std::fprintf(stderr, "PortWritePNG: no port or no path\n");
    return false;
  }
  return PlatformBase::Guarded<bool>(false, [&]() -> bool {
    PlatformBase::AtomicFile file;
    std::string reason;
    int status = file.Open(path, PlatformBase::NewFileMode::FromUmask);
    if (status == 0) {
      status = fill(file, reason);
      if (status == 0) status = file.Commit(folderSync);
    }
    if (status == 0) return true;
    if (status != kPngEncodeFailed) reason = PlatformBase::FileStatusText(status);
    std::fprintf(stderr, "PortWritePNG: cannot write %s: %s\n", path, reason.c_str());
    return false;
  });
}

namespace {

// Appends encoded bytes to a string; out of memory stops the encoding.
int appendToString(void* closure, const unsigned char* data, std::size_t length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return 0;
  } catch (const std::bad_alloc&) {
    return kPngEncodeFailed;
  }
}

}  // namespace

int EncodePixelsPNGToString(const PngPixels& pixels, std::string& png, std::string& error) {
  png.clear();
  int status = EncodePixelsPNG(pixels, appendToString, &png, error);
  if (status != 0) {
    if (error.empty()) error = "out of memory";
    png.clear();
    png.shrink_to_fit();
  }
  return status;
}

bool WritePixelsPNGFile(const PngPixels& pixels, const char* path, PlatformBase::FolderSync folderSync) {
  return WritePNGFile(path, folderSync, [&](PlatformBase::AtomicFile& file, std::string& reason) {
    return EncodePixelsPNG(pixels, writeToFile, &file, reason);
  });
}

bool WriteSurfacePNGFile(cairo_surface_t* surface, const char* path) {
  PngPixels pixels;
  if (!surfacePixels(surface, pixels)) {
    std::fprintf(stderr, "PortWritePNG: cannot write %s: not an ARGB32 image\n", path ? path : "");
    return false;
  }
  return WritePixelsPNGFile(pixels, path, PlatformBase::FolderSync::Now);
}

}  // namespace toolbox
