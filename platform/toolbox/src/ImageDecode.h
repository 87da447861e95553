// Decoding of picture files (GIF through giflib, PNG through libpng) into cairo surfaces.
//
// Every image service (importers, icons, ImageIO) decodes through here, so one set of limits and
// one error classification hold for all of them.
#pragma once

#include <CoreFoundation/MacTypes.h>
#include <PlatformBase/FileRead.h>

#include <cairo.h>

#include <cstddef>
#include <string>
#include <vector>

enum class ImageDecodeResult {
  Ok,
  UnknownType,  // neither a GIF nor a PNG
  BadData,      // the signature is right, the rest is not
  Truncated,    // the data ends before the picture does
  TooLarge,     // wider, taller or bigger than the limits below
  NoMemory,
  NotFound,     // file reading only
  NoAccess,     // file reading only
  ReadError     // file reading only
};

// Pictures larger than this are refused before any pixel memory is taken.
inline constexpr int kImageMaxSide = 8192;
inline constexpr long kImageMaxPixels = 16L * 1024 * 1024;
// Files larger than this are not read.
inline constexpr size_t kImageMaxFileBytes = PlatformBase::kImageMaxBytes;

// Decodes the bytes into a new ARGB32 (premultiplied) surface in *picture, which the caller
// destroys. A GIF gives its first frame on a transparent canvas of the logical screen size.
ImageDecodeResult ImageDecode(const unsigned char* data, size_t size, cairo_surface_t** picture);

// Reads a whole file into bytes, refusing folders, devices, FIFOs and sockets (UnknownType) and
// files over kImageMaxFileBytes (TooLarge).
ImageDecodeResult ImageReadFile(const std::string& path, std::vector<unsigned char>* bytes);

// Reads and decodes a picture file.
ImageDecodeResult ImageDecodeFile(const std::string& path, cairo_surface_t** picture);

// True when the bytes start with the PNG signature.
bool ImageLooksLikePNG(const unsigned char* data, size_t size);

// The image services' status for a result: noErr, fnfErr, permErr, ioErr, cantFindHandler,
// codecBadDataErr, codecSizeErr or memFullErr.
OSErr ImageStatusFor(ImageDecodeResult result);
