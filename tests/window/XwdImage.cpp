/*
 * Turns an X window dump held in memory into plain 0x00RRGGBB pixels. DecodeXwd loads the header's
 * fields into an array indexed by Field, then refuses unsupported kinds, sizes, masks and byte
 * counts before it reads a pixel. A Channel is built from each colour mask and then picks that
 * colour out of the pixels. The order matters: the pixel loops have no bounds checks and rely on
 * the ones made before them.
 */
#include "XwdImage.h"

namespace windowtest {

namespace {

// The dump's header: 25 unsigned 32-bit fields, most significant byte first, then the window's
// name up to header_size, then ncolors colour entries of 12 bytes, then the rows of pixels.
constexpr size_t kHeaderFields = 25;
constexpr size_t kHeaderBytes = kHeaderFields * 4;
constexpr size_t kColourEntryBytes = 12;
enum Field {
  kHeaderSize = 0,
  kFileVersion = 1,
  kPixmapFormat = 2,
  kWidth = 4,
  kHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kVisualClass = 13,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColourCount = 19,
};
constexpr uint32_t kVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4;
constexpr uint32_t kDirectColor = 5;
constexpr uint32_t kMostSignificantFirst = 1;
constexpr uint32_t kLargestSide = 32767;

uint32_t bigEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// One colour channel of a true-colour pixel: where its mask starts and how wide it is.
struct Channel {
  int shift = 0;
  int bits = 0;

  // False for an empty mask or one with a gap.
  bool set(uint32_t mask) {
    // A zero mask has to leave here, since the loop below would never meet a set bit.
    if (mask == 0) return false;
    while (!(mask & 1u)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1u) {
      mask >>= 1;
      ++bits;
    }
    // After the first run of ones is shifted out, anything left means a gap. 0x00FF0000 gives
    // shift 16, bits 8 and nothing left; 0x0F0F leaves 0x0F. The limit of 16 keeps the shift and
    // the product in value() within 32 bits.
    return mask == 0 && bits <= 16;
  }

  // The channel scaled to 8 bits.
  uint32_t value(uint32_t pixel) const {
    uint32_t max = (1u << bits) - 1u;
    uint32_t v = (pixel >> shift) & max;
    // Adding half of max rounds to the nearest step. For 5 bits, max is 31 and 16 becomes (4080 +
    // 15) / 31 = 132.
    return bits == 8 ? v : (v * 255u + max / 2u) / max;
  }
};

}  // namespace

bool DecodeXwd(const unsigned char* data, size_t size, XwdImage& out, std::string& why) {
  // Cleared before the first check, so each refusal below leaves it empty.
  out = XwdImage{};
  if (!data || size < kHeaderBytes) {
    why = "shorter than a window dump's header";
    return false;
  }
  uint32_t h[kHeaderFields];
  for (size_t i = 0; i < kHeaderFields; ++i) h[i] = bigEndian32(data + 4 * i);
  if (h[kFileVersion] != kVersion) {
    why = "not a version 7 window dump";
    return false;
  }
  if (h[kPixmapFormat] != kZPixmap || (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor)) {
    why = "not a true-colour ZPixmap dump";
    return false;
  }
  const uint32_t bitsPerPixel = h[kBitsPerPixel];
  if (bitsPerPixel != 24 && bitsPerPixel != 32) {
    why = "pixels of " + std::to_string(bitsPerPixel) + " bits (only 24 and 32 are read)";
    return false;
  }
  const uint32_t width = h[kWidth], height = h[kHeight];
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
    why = "no size or an impossible size";
    return false;
  }
  Channel red, green, blue;
  if (!red.set(h[kRedMask]) || !green.set(h[kGreenMask]) || !blue.set(h[kBlueMask])) {
    why = "colour masks that are empty, not contiguous or wider than 16 bits";
    return false;
  }
  // Sizes in 64 bits: no field can make them wrap.
  const uint64_t bytesPerPixel = bitsPerPixel / 8;
  const uint64_t rowBytes = h[kBytesPerLine];
  if (rowBytes < bytesPerPixel * width) {
    why = "rows shorter than their pixels";
    return false;
  }
  const uint64_t pixelsAt = static_cast<uint64_t>(h[kHeaderSize]) + static_cast<uint64_t>(h[kColourCount]) * kColourEntryBytes;
  // pixelsAt is compared with size first, so that size - pixelsAt cannot wrap below zero.
  if (h[kHeaderSize] < kHeaderBytes || pixelsAt > size || rowBytes * height > size - pixelsAt) {
    why = "cut short: the header promises more bytes than the file holds";
    return false;
  }

  const bool mostSignificantFirst = h[kByteOrder] == kMostSignificantFirst;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = data + pixelsAt + rowBytes * y;
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + bytesPerPixel * x;
      uint32_t pixel = 0;
      for (uint64_t b = 0; b < bytesPerPixel; ++b) {
        // Builds the pixel from its most significant byte down. Stored least significant first, 33
        // 22 11 00 is read backwards and gives 0x00112233.
        uint32_t byte = mostSignificantFirst ? p[b] : p[bytesPerPixel - 1 - b];
        pixel = pixel << 8 | byte;
      }
      out.pixels[static_cast<size_t>(y) * width + x] = red.value(pixel) << 16 | green.value(pixel) << 8 | blue.value(pixel);
    }
  }
  return true;
}

}  // namespace windowtest
