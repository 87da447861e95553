// PNG output of a port's pixels through libpng, tuned for speed: the pictures a run writes are
// read back by programs, not kept small, so zlib runs at its fastest level with one cheap row
// filter. The pixels are those cairo's own writer gives: straight (not premultiplied) RGBA, or
// RGB when every pixel is opaque.
#pragma once

#include <PlatformBase/AtomicFile.h>

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <string>

namespace toolbox {

// Where the encoded bytes go; returns 0, or a status that stops the encoding and is returned.
using PngByteSink = int (*)(void* closure, const unsigned char* bytes, std::size_t length);

// What EncodeSurfacePNG returns when the image itself could not be encoded. Positive, so that it
// never reads as a sink's negative errno.
constexpr int kPngEncodeFailed = 1;

// Premultiplied native-endian ARGB32 pixels, rows stride bytes apart.
struct PngPixels {
  const unsigned char* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Encodes ARGB32 pixels, as EncodeSurfacePNG does.
int EncodePixelsPNG(const PngPixels& pixels, PngByteSink sink, void* closure, std::string& error);

// Encodes an ARGB32 image surface. Returns 0; the sink's status when a write failed; or
// kPngEncodeFailed with the reason in error (not an ARGB32 image surface, an empty one, libpng
// refused it).
int EncodeSurfacePNG(cairo_surface_t* surface, PngByteSink sink, void* closure, std::string& error);

// Encodes ARGB32 pixels into png (replacing what it held). Returns 0, or kPngEncodeFailed with
// the reason in error and png empty (libpng refused the image, or no memory for the bytes).
int EncodePixelsPNGToString(const PngPixels& pixels, std::string& png, std::string& error);

// What puts a PNG file's bytes into the file being written: returns 0, a file status, or
// kPngEncodeFailed with the reason in reason.
using PngFileFill = std::function<int(PlatformBase::AtomicFile& file, std::string& reason)>;

// Writes a PNG file at path through fill by the platform's policy for replacing files
// (PlatformBase/AtomicFile.h): a failed write leaves no partial file and an existing file whole,
// and a device, FIFO or folder at path is refused. A failure is told on standard error.
bool WritePNGFile(const char* path, PlatformBase::FolderSync folderSync, const PngFileFill& fill);

// Writes the pixels as a PNG file at path, as WritePNGFile writes. Touches nothing but the pixels
// and the file, so it may run on any thread.
bool WritePixelsPNGFile(const PngPixels& pixels, const char* path, PlatformBase::FolderSync folderSync);

// The same for an ARGB32 image surface.
bool WriteSurfacePNGFile(cairo_surface_t* surface, const char* path);

}  // namespace toolbox
