// GIF and PNG decoding into premultiplied ARGB32 cairo surfaces, with size limits checked before
// any pixel memory is taken.
#include "ImageDecode.h"

#include <Toolbox/Images.h>

#include <gif_lib.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The side checks come first, so the product is only taken for sides of at most 8192, where it
// cannot overflow. Both limits are inclusive: 8192 x 2048 is exactly 16,777,216 pixels and passes,
// while 8192 x 2049 is refused although both sides fit.
bool sizeAllowed(long width, long height) {
  return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide && width * height <= kImageMaxPixels;
}

// A premultiplied native-endian ARGB32 pixel.
uint32_t premultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
  // With alpha 0 the colour is dropped, so every fully transparent pixel is the same zero word as
  // an untouched canvas pixel.
  if (a == 0) return 0;
  if (a != 255) {
    // Adding 127 rounds to the nearest value instead of down: r = 150 with a = 200 gives 30127 /
    // 255 = 118, where plain division gives 117.
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | uint32_t{b};
}

// A new transparent surface of the size, or nullptr.
cairo_surface_t* newCanvas(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports a failed creation through an error surface, not a null pointer, so the status
  // has to be tested.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Cairo wants a flush before its pixels are written directly; the decoders pair it with
  // cairo_surface_mark_dirty once they have finished writing.
  cairo_surface_flush(s);
  return s;
}

uint32_t* rowOf(cairo_surface_t* s, int y) {
  // The stride is in bytes, so the row offset is added to the byte pointer before the cast to
  // 32-bit pixels.
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s));
}

// ---- GIF -------------------------------------------------------------------------------------

struct MemoryReader {
  const unsigned char* data;
  size_t size;
  size_t pos;
  bool ranOut;
};

// giflib's read callback. At the end of the data it hands over what is left and returns the short
// count, from which giflib sees the failure; ranOut remembers the cause for gifFailure.
int readGifBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  if (length <= 0) return 0;
  size_t want = static_cast<size_t>(length);
  size_t n = std::min(want, r->size - r->pos);
  if (n < want) r->ranOut = true;
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// The failure a giflib error stands for.
ImageDecodeResult gifFailure(const MemoryReader& reader, int error) {
  // ranOut is tested first, because a short read can surface as some other giflib error and would
  // then be taken for damaged data.
  if (reader.ranOut || error == D_GIF_ERR_READ_FAILED) return ImageDecodeResult::Truncated;
  if (error == D_GIF_ERR_NOT_ENOUGH_MEM) return ImageDecodeResult::NoMemory;
  return ImageDecodeResult::BadData;
}

// Decodes the first frame record by record (not DGifSlurp), so that an animation's later frames
// are never read and each frame's size is checked before its pixels are taken.
ImageDecodeResult decodeGif(const unsigned char* data, size_t size, cairo_surface_t** picture) {
  MemoryReader reader{data, size, 0, false};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readGifBytes, &error);
  if (!gif) return gifFailure(reader, error);

  // The loop's exits that assign no result of their own report BadData.
  ImageDecodeResult result = ImageDecodeResult::BadData;
  cairo_surface_t* canvas = nullptr;
  GifByteType* line = nullptr;
  GraphicsControlBlock gcb{};
  // Zero is a valid palette index, so a zeroed block would make colour 0 transparent in files that
  // have no graphics control extension.
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;

  // The logical screen sets the canvas size, so it is checked before any record is read. A zero
  // side counts as damage, a side or area over the limits as TooLarge.
  if (!sizeAllowed(gif->SWidth, gif->SHeight)) {
    result = gif->SWidth <= 0 || gif->SHeight <= 0 ? ImageDecodeResult::BadData : ImageDecodeResult::TooLarge;
    DGifCloseFile(gif, &error);
    return result;
  }

  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      result = gifFailure(reader, gif->Error);
      break;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
        result = gifFailure(reader, gif->Error);
        break;
      }
      // ext[0] is the block's length and the data starts at ext + 1. The values stay in gcb until
      // the frame is drawn, unless a later control block replaces them.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      bool failed = false;
      // The remaining sub-blocks are read to the end, where ext becomes null, even for extensions
      // of no interest. Otherwise the next record type would be read from the middle of this one.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
          failed = true;
          break;
        }
      }
      if (failed) {
        result = gifFailure(reader, gif->Error);
        break;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) {  // the trailer came before any picture
      result = reader.ranOut ? ImageDecodeResult::Truncated : ImageDecodeResult::BadData;
      break;
    }

    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      result = gifFailure(reader, gif->Error);
      break;
    }
    const GifImageDesc& desc = gif->Image;
    // A frame's own palette takes precedence over the palette of the whole file.
    const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colors || !colors->Colors || colors->ColorCount <= 0) break;  // no palette: bad data
    // The frame has its own size, independent of the screen checked above. It sets the length of
    // the line buffer and the number of rows to decode.
    if (!sizeAllowed(desc.Width, desc.Height)) {
      result = desc.Width <= 0 || desc.Height <= 0 ? ImageDecodeResult::BadData : ImageDecodeResult::TooLarge;
      break;
    }
    // The canvas has the size of the screen but the line buffer the width of the frame, so pixels
    // need the offset and the bounds tests below.
    canvas = newCanvas(gif->SWidth, gif->SHeight);
    line = static_cast<GifByteType*>(std::malloc(static_cast<size_t>(desc.Width)));
    if (!canvas || !line) {
      result = ImageDecodeResult::NoMemory;
      break;
    }

    // Rows in file order; interlaced frames come in four passes.
    static const int kPassStart[4] = {0, 4, 2, 1};
    // For an interlaced frame of 10 rows the passes cover rows 0 and 8, then 4, then 2 and 6, then
    // 1, 3, 5, 7 and 9, so each row is filled once.
    static const int kPassStep[4] = {8, 8, 4, 2};
    int passes = desc.Interlace ? 4 : 1;
    bool failed = false;
    for (int pass = 0; pass < passes && !failed; ++pass) {
      int start = desc.Interlace ? kPassStart[pass] : 0;
      int step = desc.Interlace ? kPassStep[pass] : 1;
      for (int y = start; y < desc.Height; y += step) {
        // The line is read even when its row falls outside the screen, because the compressed rows
        // can only be decoded in sequence.
        if (DGifGetLine(gif, line, desc.Width) == GIF_ERROR) {
          failed = true;
          break;
        }
        // The frame may stick out of the logical screen; what lies outside is dropped.
        long cy = static_cast<long>(desc.Top) + y;
        if (cy < 0 || cy >= gif->SHeight) continue;
        uint32_t* out = rowOf(canvas, static_cast<int>(cy));
        for (int x = 0; x < desc.Width; ++x) {
          long cx = static_cast<long>(desc.Left) + x;
          if (cx < 0 || cx >= gif->SWidth) continue;
          int index = line[x];
          // Skipped pixels keep the canvas's transparent zero. An index past the palette's end is
          // treated the same way, which also keeps the lookup below within the palette.
          if (index == gcb.TransparentColor || index >= colors->ColorCount) continue;
          const GifColorType& c = colors->Colors[index];
          out[cx] = premultiplied(c.Red, c.Green, c.Blue, 255);
        }
      }
    }
    // A frame that breaks off is a failure as a whole; the rows already drawn are discarded with
    // the canvas.
    if (failed) {
      result = gifFailure(reader, gif->Error);
      break;
    }
    result = ImageDecodeResult::Ok;
    break;
  }

  // Shared exit for everything that leaves the loop. line and canvas may still be null here, which
  // free accepts and the test below covers.
  std::free(line);
  DGifCloseFile(gif, &error);
  if (result != ImageDecodeResult::Ok) {
    if (canvas) cairo_surface_destroy(canvas);
    return result;
  }
  // Ownership of the canvas passes to the caller only on success; on failure *picture is left as
  // it was.
  cairo_surface_mark_dirty(canvas);
  *picture = canvas;
  return result;
}

// ---- PNG -------------------------------------------------------------------------------------

// What the libpng callbacks share with the decoder. Everything that must survive a longjmp lives
// here, outside the frame that calls setjmp.
struct PngJob {
  MemoryReader reader;
  // A libpng error with no more precise cause is reported as this default.
  ImageDecodeResult failure = ImageDecodeResult::BadData;
  // decodePng frees pixels and rows, whether runPng succeeds or not.
  unsigned char* pixels = nullptr;  // RGBA rows, width * 4 bytes each
  png_bytep* rows = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
};

// libpng's read callback has to deliver the full length or not return. On a shortage it records
// Truncated and then leaves through png_error.
void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  MemoryReader& r = job->reader;
  // Comparing with what is left, instead of adding length to pos, avoids an overflow for a huge
  // length.
  if (length > r.size - r.pos) {
    r.ranOut = true;
    job->failure = ImageDecodeResult::Truncated;
    png_error(png, "truncated");
  }
  std::memcpy(out, r.data + r.pos, length);
  r.pos += length;
}

// libpng's messages are not shown: the caller reports the failure as a status.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// An empty handler lets decoding go on after a warning and replaces libpng's default, which prints
// to stderr.
void pngWarning(png_structp, png_const_charp) {}

// Runs libpng over the bytes; on success job->pixels holds RGBA rows. Plain C data only between
// setjmp and the end, as longjmp skips destructors.
bool runPng(PngJob* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, pngError, pngWarning);
  if (!png) {
    job->failure = ImageDecodeResult::NoMemory;
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    job->failure = ImageDecodeResult::NoMemory;
    return false;
  }
  // Every png_error from here on lands in this branch, with job->failure already holding the
  // cause. Only libpng's structures are released here; the buffers stay in job for decodePng.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, job, readPngBytes);
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  // Caps the memory for a single chunk at 8 MiB, since ancillary chunks can ask for a lot even
  // when the picture is small.
  png_set_chunk_malloc_max(png, 8u * 1024 * 1024);
  png_read_info(png, info);

  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  // The limits given to libpng cover only the sides. A picture of 8192 x 8192 passes those but has
  // 67,108,864 pixels, four times the allowed area.
  if (!sizeAllowed(width, height)) {
    job->failure = ImageDecodeResult::TooLarge;
    // Does not return: it jumps to the setjmp branch above, which cleans up.
    png_error(png, "too large");
  }
  int colorType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  // Everything becomes 8-bit RGBA.
  png_set_expand(png);
  if (depth == 16) png_set_strip_16(png);
  // png_set_expand widens low-depth gray to 8 bits but leaves it one channel, so gray needs this
  // step to become RGB.
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // An opaque fourth byte is added only when there is no alpha channel and no tRNS chunk, as
  // png_set_expand already turns tRNS into alpha.
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  }
  // Lets png_read_image run all the passes of an interlaced picture. Like the other
  // transformations it must be requested before png_read_update_info, which fixes the output
  // layout.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The buffer below assumes exactly four bytes per pixel, such as 400 for a width of 100; with
  // longer rows libpng would write past them.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    job->failure = ImageDecodeResult::BadData;
    png_error(png, "unexpected row layout");
  }

  job->pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height * 4));
  job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!job->pixels || !job->rows) {
    job->failure = ImageDecodeResult::NoMemory;
    png_error(png, "out of memory");
  }
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->pixels + static_cast<size_t>(y) * width * 4;
  // From here an error means damaged data, unless readPngBytes changes the cause to Truncated
  // first.
  job->failure = ImageDecodeResult::BadData;
  png_read_image(png, job->rows);
  job->width = width;
  job->height = height;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

ImageDecodeResult decodePng(const unsigned char* data, size_t size, cairo_surface_t** picture) {
  // The size in the header is checked first, so that an oversized picture is told apart from a
  // damaged one.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    auto be32 = [](const unsigned char* p) {
      return (long{p[0]} << 24) | (long{p[1]} << 16) | (long{p[2]} << 8) | long{p[3]};
    };
    long width = be32(data + 16), height = be32(data + 20);
    if (width > 0 && height > 0 && !sizeAllowed(width, height)) return ImageDecodeResult::TooLarge;
  }
  PngJob job;
  job.reader = MemoryReader{data, size, 0, false};
  bool ok = runPng(&job);
  // The row pointers only served libpng; the pixels are still needed for the conversion.
  std::free(job.rows);
  if (!ok) {
    std::free(job.pixels);
    return job.failure;
  }
  cairo_surface_t* canvas = newCanvas(static_cast<int>(job.width), static_cast<int>(job.height));
  if (!canvas) {
    std::free(job.pixels);
    return ImageDecodeResult::NoMemory;
  }
  for (png_uint_32 y = 0; y < job.height; ++y) {
    const unsigned char* in = job.pixels + static_cast<size_t>(y) * job.width * 4;
    uint32_t* out = rowOf(canvas, static_cast<int>(y));
    // libpng delivers bytes in R, G, B, A order with straight alpha, while cairo wants
    // native-endian premultiplied words, so each pixel is converted.
    for (png_uint_32 x = 0; x < job.width; ++x, in += 4) out[x] = premultiplied(in[0], in[1], in[2], in[3]);
  }
  std::free(job.pixels);
  cairo_surface_mark_dirty(canvas);
  *picture = canvas;
  return ImageDecodeResult::Ok;
}

bool looksLikeGif(const unsigned char* data, size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

}  // namespace

bool ImageLooksLikePNG(const unsigned char* data, size_t size) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// Picks the decoder by the data's signature.
ImageDecodeResult ImageDecode(const unsigned char* data, size_t size, cairo_surface_t** picture) {
  if (!picture) return ImageDecodeResult::BadData;
  *picture = nullptr;
  // ImageIO relies on this answer for null data when it makes a source without a picture.
  if (!data) return ImageDecodeResult::UnknownType;
  if (looksLikeGif(data, size)) return decodeGif(data, size, picture);
  if (ImageLooksLikePNG(data, size)) return decodePng(data, size, picture);
  return ImageDecodeResult::UnknownType;
}

// The whole file, through the platform's reader of outside files: a regular file only, opened
// without blocking, within the size limit. Each failure keeps its precise cause.
ImageDecodeResult ImageReadFile(const std::string& path, std::vector<unsigned char>* bytes) {
  // The status is 0, a negated errno value or the reader's own code for something that is not a
  // regular file.
  int status = PlatformBase::ReadRegularFile(path, kImageMaxFileBytes, *bytes);
  switch (status) {
    case 0: return ImageDecodeResult::Ok;
    case -ENOENT:
    case -ENOTDIR: return ImageDecodeResult::NotFound;
    case -EACCES:
    case -EPERM: return ImageDecodeResult::NoAccess;
    case -EISDIR:
    case PlatformBase::kNotRegularFile: return ImageDecodeResult::UnknownType;
    case -EFBIG: return ImageDecodeResult::TooLarge;
    case -ENOMEM: return ImageDecodeResult::NoMemory;
    default: return ImageDecodeResult::ReadError;
  }
}

// picture must not be null, as it is cleared before the file is read; a failed read therefore
// leaves it null too.
ImageDecodeResult ImageDecodeFile(const std::string& path, cairo_surface_t** picture) {
  *picture = nullptr;
  std::vector<unsigned char> bytes;
  ImageDecodeResult read = ImageReadFile(path, &bytes);
  if (read != ImageDecodeResult::Ok) return read;
  return ImageDecode(bytes.data(), bytes.size(), picture);
}

OSErr ImageStatusFor(ImageDecodeResult result) {
  switch (result) {
    case ImageDecodeResult::Ok: return noErr;
    case ImageDecodeResult::UnknownType: return cantFindHandler;
    case ImageDecodeResult::BadData:
    case ImageDecodeResult::Truncated: return codecBadDataErr;
    case ImageDecodeResult::TooLarge: return codecSizeErr;
    case ImageDecodeResult::NoMemory: return memFullErr;
    case ImageDecodeResult::NotFound: return fnfErr;
    case ImageDecodeResult::NoAccess: return permErr;
    case ImageDecodeResult::ReadError: return ioErr;
  }
  // Reached only for a value outside the enumeration, as the switch returns for every enumerator.
  return codecBadDataErr;
}
