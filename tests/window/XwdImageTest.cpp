// The reader of X window dumps that the window test compares the screen with: true-colour
// pixels in either byte order and with padded rows come out as 0xRRGGBB, and anything that is
// not a whole dump of that kind is refused with a reason.
#include "XwdImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using windowtest::DecodeXwd;
using windowtest::XwdImage;

// Header fields by index, as the format numbers them.
enum { kHeaderSize = 0, kVersion = 1, kFormat = 2, kWidth = 4, kHeight = 5, kByteOrder = 7, kBits = 11, kRowBytes = 12,
       kVisual = 13, kRedMask = 14, kColours = 19 };

// The parts are kept apart and joined only by bytes(), with nothing checking that they agree, so a
// test can make the header claim something the rest of the dump doesn't hold.
struct Dump {
  // 25 words of four bytes make the fixed 100-byte part of the header; the name comes on top of
  // that.
  std::vector<uint32_t> header = std::vector<uint32_t>(25, 0);
  std::string name = "win";
  // Colour entries really written, independent of header[kColours]; a test that wants a consistent
  // dump has to set both.
  size_t colours = 0;
  std::vector<unsigned char> pixels;

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out;
    // Header words go out most significant byte first whatever header[kByteOrder] says, since that
    // field governs the pixels alone: 7 becomes 00 00 00 07.
    for (uint32_t v : header)
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
    out.insert(out.end(), name.begin(), name.end());
    // Each colour entry takes 12 bytes, so two of them put 24 zero bytes between the name and the
    // first pixel.
    out.insert(out.end(), colours * 12, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
};

// width x height pixels of bits (24 or 32) each, rows padded to rowBytes; pixel (x, y) is
// 0x10 * x, 0x20 * y, 0x30 in red, green and blue.
Dump MakeDump(int width, int height, int bits, bool mostSignificantFirst, uint32_t rowBytes) {
  Dump d;
  // The header size counts the name too: 100 + 3 for "win" gives 103.
  d.header[kHeaderSize] = 100 + static_cast<uint32_t>(d.name.size());
  d.header[kVersion] = 7;
  d.header[kFormat] = 2;
  d.header[3] = 24;
  d.header[kWidth] = static_cast<uint32_t>(width);
  d.header[kHeight] = static_cast<uint32_t>(height);
  d.header[kByteOrder] = mostSignificantFirst ? 1 : 0;
  d.header[kBits] = static_cast<uint32_t>(bits);
  d.header[kRowBytes] = rowBytes;
  d.header[kVisual] = 4;
  // The green and blue masks sit in the two words right after the red one, at 15 and 16.
  d.header[kRedMask] = 0xFF0000, d.header[kRedMask + 1] = 0xFF00, d.header[kRedMask + 2] = 0xFF;
  const int bytesPerPixel = bits / 8;
  for (int y = 0; y < height; ++y) {
    std::vector<unsigned char> row;
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = static_cast<uint32_t>(0x10 * x) << 16 | static_cast<uint32_t>(0x20 * y) << 8 | 0x30;
      for (int b = 0; b < bytesPerPixel; ++b) {
        // For 24 bits the shifts run 16, 8, 0 with the most significant byte first and 0, 8, 16
        // otherwise; at 32 bits the extra top byte is zero.
        int shift = mostSignificantFirst ? 8 * (bytesPerPixel - 1 - b) : 8 * b;
        row.push_back(static_cast<unsigned char>(pixel >> shift));
      }
    }
    // The filler is not zero, so a reader that takes padding for pixels gets visibly wrong
    // colours. A rowBytes below width * bytesPerPixel would cut pixels off here.
    row.resize(rowBytes, 0xEE);
    d.pixels.insert(d.pixels.end(), row.begin(), row.end());
  }
  return d;
}

TEST(XwdImage, ReadsTrueColourPixelsInEitherByteOrder) {
  struct Case {
    const char* name;
    int bits;
    bool mostSignificantFirst;
    uint32_t rowBytes;
  } const cases[] = {
      {"32 bits, least significant byte first (Xvfb)", 32, false, 12},
      {"32 bits, most significant byte first, padded rows", 32, true, 16},
      {"24 bits, most significant byte first, padded rows", 24, true, 12},
      {"24 bits, least significant byte first", 24, false, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dump d = MakeDump(3, 2, c.bits, c.mostSignificantFirst, c.rowBytes);
    // The reader must step over these entries to find the pixels, so they are both written and
    // declared.
    d.colours = 2;
    d.header[kColours] = 2;
    std::vector<unsigned char> bytes = d.bytes();
    XwdImage image;
    std::string why;
    ASSERT_TRUE(DecodeXwd(bytes.data(), bytes.size(), image, why)) << why;
    ASSERT_EQ(3, image.width);
    ASSERT_EQ(2, image.height);
    EXPECT_EQ(0x000030u, image.at(0, 0));
    // Pixel (2, 1) is 0x20 red, 0x20 green, 0x30 blue. Being in the second row, it also depends on
    // the row length being honoured; reversed bytes would give 0x302020.
    EXPECT_EQ(0x202030u, image.at(2, 1));
  }
}

TEST(XwdImage, RefusesWhatIsNotAWholeTrueColourDump) {
  struct Case {
    const char* name;
    // Runs on a sound dump before it is turned into bytes, so each case differs from a readable
    // one by its own change only.
    std::function<void(Dump&)> spoil;
  } const cases[] = {
      {"another version", [](Dump& d) { d.header[kVersion] = 6; }},
      {"an XY pixmap", [](Dump& d) { d.header[kFormat] = 1; }},
      {"a palette visual", [](Dump& d) { d.header[kVisual] = 3; }},
      {"16-bit pixels", [](Dump& d) { d.header[kBits] = 16; }},
      {"no width", [](Dump& d) { d.header[kWidth] = 0; }},
      {"an impossible height", [](Dump& d) { d.header[kHeight] = 0x80000000u; }},
      {"a mask with a gap", [](Dump& d) { d.header[kRedMask] = 0xF0F000; }},
      {"no blue mask", [](Dump& d) { d.header[kRedMask + 2] = 0; }},
      {"rows shorter than their pixels", [](Dump& d) { d.header[kRowBytes] = 11; }},
      {"a header shorter than its fields", [](Dump& d) { d.header[kHeaderSize] = 99; }},
      {"a header past the end", [](Dump& d) { d.header[kHeaderSize] = 0xFFFFFFF0u; }},
      {"colours past the end", [](Dump& d) { d.header[kColours] = 0x40000000u; }},
      {"the last pixel missing", [](Dump& d) { d.pixels.pop_back(); }},
      {"nothing but half a header", [](Dump& d) { d.header.resize(12); d.name.clear(); d.pixels.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three 4-byte pixels fill the 12-byte rows exactly, so a row length of 11 is already too
    // short and dropping one byte already cuts the last pixel.
    Dump d = MakeDump(3, 2, 32, false, 12);
    c.spoil(d);
    std::vector<unsigned char> bytes = d.bytes();
    XwdImage image;
    std::string why;
    EXPECT_FALSE(DecodeXwd(bytes.data(), bytes.size(), image, why));
    EXPECT_FALSE(why.empty());
    // A refusal must not leave partly decoded pixels behind in the image.
    EXPECT_TRUE(image.pixels.empty());
  }
  XwdImage image;
  std::string why;
  EXPECT_FALSE(DecodeXwd(nullptr, 0, image, why));
}

}  // namespace
