// Image services over real files: GIF and PNG importers, ImageIO sources and images, icon
// families, and how each answers corrupt, truncated and oversized input.
#include "toolbox/DrawingTestSupport.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Drawing.h>
#include <Toolbox/Files.h>
#include <Toolbox/Images.h>
#include <Toolbox/MacMemory.h>

#include <gtest/gtest.h>

#include <cstring>

#include "Port.h"

using drawtest::GifSpec;
using drawtest::IsBackground;
using drawtest::Near;
using drawtest::PixelAt;
using drawtest::Rgba;
using drawtest::TempFolder;

using drawtest::MakeRect;

namespace {

// Goes from path to FSRef to FSSpec, so something must exist at the path. A failed step marks the
// test as failed but still returns, and the caller gets whatever the spec holds by then.
FSSpec SpecFor(const std::string& path) {
  FSRef ref;
  FSSpec fileSpec{};
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
  EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &fileSpec, nullptr), noErr);
  return fileSpec;
}

// An FSSpec that names a path whether or not anything is there.
FSSpec SpecNaming(const std::string& path) {
  FSSpec fileSpec{};
  // Copies at most one byte less than the field holds. The spec was zeroed first, so the last byte
  // stays NUL and a long path is cut, not left unterminated.
  std::strncpy(reinterpret_cast<char*>(fileSpec.path), path.c_str(), sizeof fileSpec.path - 1);
  return fileSpec;
}

// A 4x3 GIF: red, green, blue, and the transparent index 3 in the last column.
GifSpec FourByThree() {
  GifSpec g;
  g.width = 4;
  g.height = 3;
  g.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  g.pixels = {0, 1, 2, 3,  //
              1, 2, 0, 3,  //
              2, 0, 1, 3};
  // Palette entry 3 is white, so a drawn transparent pixel would differ from the port's background
  // and be noticed.
  g.transparent = 3;
  return g;
}

// The expected colours of indices 0 to 2. Index 3 is left out because it must not be drawn.
const Rgba kPalette[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};

// A 2x2 PNG: opaque red, opaque green, half-transparent blue, fully transparent.
std::vector<Rgba> PngPixels() { return {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {9, 9, 9, 0}}; }

// A scratch folder with the fixtures, and an offscreen port to draw into.
class Images : public ::testing::Test {
 protected:
  // The files are written before each test, so a test may overwrite or add files without affecting
  // the next one.
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    ASSERT_TRUE(drawtest::WriteGif(gifPath(), FourByThree()));
    ASSERT_TRUE(drawtest::WritePng(pngPath(), 2, 2, PngPixels()));
    // MakeRect takes top, left, bottom, right, so this port is 80 wide and 60 high. The at()
    // helper takes x first, the other way round.
    Rect bounds = MakeRect(0, 0, 60, 80);
    ASSERT_EQ(NewGWorld(&port_, 32, &bounds, nullptr, nullptr, 0), noErr);
  }
  void TearDown() override {
    // The current port is cleared before port_ is disposed, so that it does not go on naming a
    // port that is gone.
    SetPort(nullptr);
    DisposeGWorld(port_);
  }

  std::string gifPath() const { return folder_.file("Accounting-On.gif"); }
  std::string pngPath() const { return folder_.file("picture.png"); }
  Rgba at(int x, int y) { return PixelAt(port_->surface, x, y); }

  // Opens an importer for path, or fails the test.
  GraphicsImportComponent open(const std::string& path) {
    FSSpec fileSpec = SpecFor(path);
    ComponentInstance gi = nullptr;
    EXPECT_EQ(GetGraphicsImporterForFileWithFlags(&fileSpec, &gi, kDontUseValidateToFindGraphicsImporter), noErr) << path;
    return gi;
  }

  TempFolder folder_;
  GWorldPtr port_ = nullptr;
};

TEST_F(Images, GifKeepsPaletteColoursAndItsTransparentIndex) {
  GraphicsImportComponent gi = open(gifPath());
  ASSERT_NE(gi, nullptr);
  Rect natural;
  ASSERT_EQ(GraphicsImportGetNaturalBounds(gi, &natural), noErr);
  EXPECT_EQ(natural.left, 0);
  EXPECT_EQ(natural.top, 0);
  EXPECT_EQ(natural.right, 4);
  EXPECT_EQ(natural.bottom, 3);

  // Four wide and three high, the natural size, so each GIF pixel lands on exactly one port pixel
  // and no scaling blurs the colours.
  Rect dest = MakeRect(10, 20, 13, 24);
  ASSERT_EQ(GraphicsImportSetGWorld(gi, port_, nullptr), noErr);
  ASSERT_EQ(GraphicsImportSetDestRect(gi, &dest), noErr);
  ASSERT_EQ(GraphicsImportDraw(gi), noErr);
  GifSpec g = FourByThree();
  for (int y = 0; y < 3; ++y) {
    // Stops before the transparent last column, which is checked against the background after the
    // inner loop.
    for (int x = 0; x < 3; ++x) {
      // Rows are four indices long. For x = 2, y = 1 this reads pixels[6], which is 0, so red is
      // expected at (22, 11).
      const Rgba& want = kPalette[g.pixels[static_cast<size_t>(y * 4 + x)]];
      EXPECT_TRUE(Near(at(20 + x, 10 + y), want.r, want.g, want.b)) << x << "," << y;
    }
    EXPECT_TRUE(IsBackground(at(23, 10 + y))) << "transparent index drawn at row " << y;
  }
  // One pixel to the left of the destination and one below it: nothing may spill over its edges.
  EXPECT_TRUE(IsBackground(at(19, 10)));
  EXPECT_TRUE(IsBackground(at(20, 13)));
  EXPECT_EQ(CloseComponent(gi), noErr);
}

TEST_F(Images, ImporterStretchesToTheDestinationAndDrawsIntoTheCurrentPort) {
  GraphicsImportComponent gi = open(gifPath());
  ASSERT_NE(gi, nullptr);
  Rect dest = MakeRect(0, 0, 30, 40);  // ten times the natural size
  // Each source pixel becomes a 10 by 10 block, so the middle of pixel (x, y) is at (10x + 5, 10y
  // + 5), and the points below are chosen that way.
  GraphicsImportSetDestRect(gi, &dest);
  SetPort(port_);  // no port set on the importer: the current one is used
  ASSERT_EQ(GraphicsImportDraw(gi), noErr);
  // Smooth scaling blends a little of the neighbours into the middle of each block.
  EXPECT_TRUE(Near(at(5, 5), 255, 0, 0, 30));    // pixel (0,0)
  EXPECT_TRUE(Near(at(15, 5), 0, 255, 0, 30));   // pixel (1,0)
  // Source index 2 * 4 + 2 = 10 holds palette index 1, which is green.
  EXPECT_TRUE(Near(at(25, 25), 0, 255, 0, 30));  // pixel (2,2)
  EXPECT_TRUE(IsBackground(at(35, 15)));     // transparent column
  Rect got;
  GraphicsImportGetDestRect(gi, &got);
  EXPECT_EQ(got.right, 40);
  CloseComponent(gi);
}

TEST_F(Images, ImporterRefusesToDrawWithoutALivePort) {
  GraphicsImportComponent gi = open(gifPath());
  ASSERT_NE(gi, nullptr);
  // The importer was given no port of its own and now there is no current one either, so nothing
  // is left to draw into.
  SetPort(nullptr);
  EXPECT_EQ(GraphicsImportDraw(gi), paramErr);

  Rect bounds = MakeRect(0, 0, 10, 10);
  GWorldPtr gone = nullptr;
  ASSERT_EQ(NewGWorld(&gone, 32, &bounds, nullptr, nullptr, 0), noErr);
  // The port is set while alive and disposed afterwards. Drawing must then answer paramErr, and so
  // must setting the same stale pointer again.
  ASSERT_EQ(GraphicsImportSetGWorld(gi, gone, nullptr), noErr);
  DisposeGWorld(gone);
  EXPECT_EQ(GraphicsImportDraw(gi), paramErr);
  EXPECT_EQ(GraphicsImportSetGWorld(gi, gone, nullptr), paramErr);

  EXPECT_EQ(GraphicsImportDraw(nullptr), paramErr);
  EXPECT_EQ(GraphicsImportGetNaturalBounds(nullptr, &bounds), paramErr);
  EXPECT_EQ(CloseComponent(nullptr), paramErr);
  CloseComponent(gi);
}

TEST_F(Images, InterlacedAndOffsetFramesLandInTheirRows) {
  GifSpec g;
  // The canvas is 6 by 11, but the frame is 4 by 9 at offset (1, 1), so it covers columns 1 to 4
  // and rows 1 to 9.
  g.width = 6;
  g.height = 11;
  g.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // An interlaced GIF stores its rows in four passes. For nine rows the order is 0, 8, then 4,
  // then 2, 6, then 1, 3, 5, 7, so every pass has at least one row.
  g.interlace = true;
  g.frameLeft = 1;
  g.frameTop = 1;
  g.frameWidth = 4;
  g.frameHeight = 9;
  // Colours change from row to row with a period of three. If rows were drawn in stored order, row
  // 8 would appear as row 1 with index 3 where index 2 is expected.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 4; ++x) g.pixels.push_back(static_cast<unsigned char>(1 + y % 3));
  // Differs from the global palette in the indices used, so the colours show which of the two was
  // applied.
  g.localPalette = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  std::string path = folder_.file("interlaced.gif");
  ASSERT_TRUE(drawtest::WriteGif(path, g));

  GraphicsImportComponent gi = open(path);
  ASSERT_NE(gi, nullptr);
  Rect natural;
  GraphicsImportGetNaturalBounds(gi, &natural);
  EXPECT_EQ(natural.right, 6);
  EXPECT_EQ(natural.bottom, 11);
  // No destination is set here, so the picture is expected at its natural place, with the canvas
  // corner at (0, 0).
  GraphicsImportSetGWorld(gi, port_, nullptr);
  GraphicsImportDraw(gi);
  for (int y = 0; y < 9; ++y) {
    // For y = 4 this gives 10 + 30 * 1 = 40, that is the colour (40, 50, 60) of local entry 2.
    const int want = 10 + 30 * (y % 3);  // the local palette, not the global one
    EXPECT_TRUE(Near(at(2, 1 + y), want, want + 10, want + 20)) << "row " << y;
  }
  // Outside the frame the canvas is transparent.
  EXPECT_TRUE(IsBackground(at(0, 0)));
  // Column 5 lies to the right of the frame, and row 10 in the next check lies below it.
  EXPECT_TRUE(IsBackground(at(5, 5)));
  EXPECT_TRUE(IsBackground(at(2, 10)));
  CloseComponent(gi);
}

TEST_F(Images, PngAlphaBlendsWithTheBackground) {
  GraphicsImportComponent gi = open(pngPath());
  ASSERT_NE(gi, nullptr);
  Rect natural;
  GraphicsImportGetNaturalBounds(gi, &natural);
  EXPECT_EQ(natural.right, 2);
  EXPECT_EQ(natural.bottom, 2);
  Rect dest = MakeRect(4, 4, 6, 6);
  GraphicsImportSetDestRect(gi, &dest);
  GraphicsImportSetGWorld(gi, port_, nullptr);
  ASSERT_EQ(GraphicsImportDraw(gi), noErr);
  EXPECT_TRUE(Near(at(4, 4), 255, 0, 0));
  EXPECT_TRUE(Near(at(5, 4), 0, 255, 0));
  // Half blue over #ececec.
  const int mix = drawtest::kBackground * 127 / 255;
  // With a background of 0xec, or 236, the mix is 236 * 127 / 255 = 117, and blue adds 128 to give
  // 245. The tolerance of 3 allows for different rounding in the blend.
  EXPECT_TRUE(Near(at(4, 5), mix, mix, mix + 128, 3));
  // The source pixel has alpha 0 and the colour (9, 9, 9), which must not show through.
  EXPECT_TRUE(IsBackground(at(5, 5)));
  CloseComponent(gi);
}

// ---- Failures --------------------------------------------------------------------------------

struct BadFile {
  const char* name;
  std::vector<unsigned char> bytes;
  OSErr importerStatus;
  CGImageSourceStatus sourceStatus;
};

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t keep) {
  // The smaller of the two sizes is taken, so a cut can only shorten the data and never pads it
  // with zeros.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

std::vector<unsigned char> Flip(std::vector<unsigned char> bytes, size_t at) {
  // An exclusive or with a nonzero value changes the byte whatever it held. A position past the
  // end leaves the data as it was.
  if (at < bytes.size()) bytes[at] ^= 0x5a;
  return bytes;
}

// A GIF whose logical screen claims 60000 x 60000 pixels.
std::vector<unsigned char> HugeGif(std::vector<unsigned char> gif) {
  // A GIF keeps its screen width in bytes 6 and 7 and its height in bytes 8 and 9, low byte first:
  // 60 ea is 0xea60, or 60000. The input must have at least ten bytes.
  gif[6] = gif[8] = 0x60;
  gif[7] = gif[9] = 0xea;
  return gif;
}

// A PNG header claiming 100000 x 100000 pixels (the CRC is fixed up so that only the size is wrong).
std::vector<unsigned char> HugePng(std::vector<unsigned char> png) {
  // Width and height, high byte first: 0x000186a0 is 100000.
  const unsigned char size[8] = {0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0};
  // The width starts at offset 16, after the 8-byte signature and the 4-byte length and 4-byte
  // type of the header chunk.
  std::memcpy(png.data() + 16, size, 8);
  UInt32 crc = 0xffffffffu;  // the PNG chunk CRC over type and data
  // Bytes 12 to 28 are the 4-byte chunk type and its 13 bytes of data. The length field before
  // them is not part of the checksum, which itself sits at 29 to 32.
  for (size_t i = 12; i < 29; ++i) {
    crc ^= png[i];
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  // PNG stores the checksum high byte first.
  png[29] = static_cast<unsigned char>(crc >> 24);
  png[30] = static_cast<unsigned char>(crc >> 16);
  png[31] = static_cast<unsigned char>(crc >> 8);
  png[32] = static_cast<unsigned char>(crc);
  return png;
}

class BadImages : public Images {
 protected:
  std::vector<BadFile> cases() {
    // Each bad input starts from a fixture file, so apart from the empty and text rows a row
    // differs from a good picture only by its cut or change.
    std::vector<unsigned char> gif = drawtest::ReadBytes(gifPath());
    std::vector<unsigned char> png = drawtest::ReadBytes(pngPath());
    // Offsets follow the formats. 13 + 12 keeps the GIF header and its four 3-byte palette entries
    // but no image. Cutting 20 bytes off the PNG removes the 12-byte end chunk and 8 bytes before
    // it. Byte 29 is the first of the header checksum. Missing data is reported as an unexpected
    // end, wrong data as invalid.
    std::vector<BadFile> all = {
        {"empty", {}, cantFindHandler, kCGImageStatusUnknownType},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, cantFindHandler, kCGImageStatusUnknownType},
        {"gif signature only", Cut(gif, 6), codecBadDataErr, kCGImageStatusUnexpectedEOF},
        {"gif without its image", Cut(gif, 13 + 12), codecBadDataErr, kCGImageStatusUnexpectedEOF},
        {"gif cut in its pixels", Cut(gif, gif.size() - 4), codecBadDataErr, kCGImageStatusUnexpectedEOF},
        {"gif huge screen", HugeGif(gif), codecSizeErr, kCGImageStatusInvalidData},
        {"png signature only", Cut(png, 8), codecBadDataErr, kCGImageStatusUnexpectedEOF},
        {"png cut in its header", Cut(png, 20), codecBadDataErr, kCGImageStatusUnexpectedEOF},
        {"png cut in its pixels", Cut(png, png.size() - 20), codecBadDataErr, kCGImageStatusUnexpectedEOF},
        {"png header checksum wrong", Flip(png, 29), codecBadDataErr, kCGImageStatusInvalidData},
        {"png huge", HugePng(png), codecSizeErr, kCGImageStatusInvalidData},
    };
    return all;
  }
};

TEST_F(BadImages, ImporterGivesAStatusAndNoImporter) {
  for (const BadFile& bad : cases()) {
    // PNG, text and empty inputs get the same .gif name, so the expected status has to come from
    // the content and not from the extension.
    std::string path = folder_.file("bad.gif");
    drawtest::WriteBytes(path, bad.bytes);
    FSSpec fileSpec = SpecFor(path);
    // Starts as a non-null pointer that is not an importer, so the check for nullptr proves that
    // the failing call cleared it.
    ComponentInstance gi = reinterpret_cast<ComponentInstance>(&fileSpec);
    EXPECT_EQ(GetGraphicsImporterForFileWithFlags(&fileSpec, &gi, kDontUseValidateToFindGraphicsImporter), bad.importerStatus)
        << bad.name;
    EXPECT_EQ(gi, nullptr) << bad.name;
  }
}

TEST_F(BadImages, ImageSourceReportsWhyAndMakesNoImage) {
  for (const BadFile& bad : cases()) {
    CFRef<CFDataRef> data(CFDataCreate(nullptr, bad.bytes.data(), static_cast<CFIndex>(bad.bytes.size())));
    CFRef<CGImageSourceRef> source(CGImageSourceCreateWithData(data.get(), nullptr));
    // Bad data still yields a source object. The failure shows in its status, in a count of 0 and
    // in the missing image.
    ASSERT_TRUE(source) << bad.name;
    EXPECT_EQ(CGImageSourceGetStatus(source.get()), bad.sourceStatus) << bad.name;
    EXPECT_EQ(CGImageSourceGetCount(source.get()), 0u) << bad.name;
    EXPECT_EQ(CGImageSourceCreateImageAtIndex(source.get(), 0, nullptr), nullptr) << bad.name;
  }
}

TEST_F(Images, MissingFilesAndFoldersAreNoPictures) {
  ComponentInstance gi = nullptr;
  // SpecFor would fail here because the file does not exist, so the spec is filled in directly.
  FSSpec missing = SpecNaming(folder_.file("nothing.gif"));
  EXPECT_EQ(GetGraphicsImporterForFileWithFlags(&missing, &gi, 0), fnfErr);
  FSSpec folder = SpecFor(folder_.path());
  EXPECT_EQ(GetGraphicsImporterForFile(&folder, &gi), cantFindHandler);
  // A zeroed spec has an empty path, which counts as a bad parameter and not as a missing file.
  FSSpec unnamed{};
  EXPECT_EQ(GetGraphicsImporterForFile(&unnamed, &gi), paramErr);
  EXPECT_EQ(GetGraphicsImporterForFile(nullptr, &gi), paramErr);
  EXPECT_EQ(GetGraphicsImporterForFile(&missing, nullptr), paramErr);
  // The pointer began as nullptr, and none of the failing calls may have stored anything in it.
  EXPECT_EQ(gi, nullptr);

  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(folder_.file("nothing.gif").c_str()),
      static_cast<CFIndex>(folder_.file("nothing.gif").size()), false));
  // Unlike damaged data, a file that cannot be read gives no source at all.
  EXPECT_EQ(CGImageSourceCreateWithURL(url.get(), nullptr), nullptr);
  EXPECT_EQ(CGImageSourceCreateWithURL(nullptr, nullptr), nullptr);
}

// ---- ImageIO ---------------------------------------------------------------------------------

TEST_F(Images, ImageSourceFromAFileMakesOneImage) {
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(gifPath().c_str()),
                                                              static_cast<CFIndex>(gifPath().size()), false));
  ASSERT_TRUE(url);
  CFRef<CGImageSourceRef> source(CGImageSourceCreateWithURL(url.get(), nullptr));
  ASSERT_TRUE(source);
  EXPECT_EQ(CFGetTypeID(source.get()), CGImageSourceGetTypeID());
  EXPECT_EQ(CGImageSourceGetStatus(source.get()), kCGImageStatusComplete);
  EXPECT_EQ(CGImageSourceGetCount(source.get()), 1u);
  // There is one image, so index 1 is just past the end.
  EXPECT_EQ(CGImageSourceCreateImageAtIndex(source.get(), 1, nullptr), nullptr);

  // The caller owns this reference and holds it without a CFRef, so the retain and release calls
  // below can be counted by hand.
  CGImageRef image = CGImageSourceCreateImageAtIndex(source.get(), 0, nullptr);
  ASSERT_NE(image, nullptr);
  source.reset();  // the image outlives its source
  EXPECT_EQ(CFGetTypeID(image), CGImageGetTypeID());
  EXPECT_NE(CGImageGetTypeID(), CGImageSourceGetTypeID());
  EXPECT_EQ(CGImageGetWidth(image), 4u);
  EXPECT_EQ(CGImageGetHeight(image), 3u);
  // The source is already released, so the one remaining reference is the test's own.
  EXPECT_EQ(CFGetRetainCount(image), 1);
  EXPECT_EQ(CGImageRetain(image), image);
  EXPECT_EQ(CFGetRetainCount(image), 2);
  CGImageRelease(image);

  Rect dest = MakeRect(2, 2, 5, 6);
  ASSERT_EQ(TBDrawCGImage(port_, &dest, image), noErr);
  EXPECT_TRUE(Near(at(2, 2), 255, 0, 0));
  // This is source pixel (2, 2), which is green; (5, 2) in the next check is the transparent pixel
  // (3, 0).
  EXPECT_TRUE(Near(at(4, 4), 0, 255, 0));
  EXPECT_TRUE(IsBackground(at(5, 2)));
  // With no current port either, a null port argument has nothing to fall back on.
  SetPort(nullptr);
  EXPECT_EQ(TBDrawCGImage(nullptr, &dest, image), paramErr);
  EXPECT_EQ(TBDrawCGImage(port_, nullptr, image), paramErr);
  CGImageRelease(image);
  // Releasing nullptr has to be harmless.
  CGImageRelease(nullptr);

  // A URL to a reference of another kind is no image.
  EXPECT_EQ(CGImageGetWidth(reinterpret_cast<CGImageRef>(const_cast<__CFURL*>(url.get()))), 0u);
  EXPECT_EQ(CGImageGetWidth(nullptr), 0u);
  EXPECT_EQ(CGImageSourceGetStatus(nullptr), kCGImageStatusInvalidData);
}

// ---- Icon Services ---------------------------------------------------------------------------

void Put32(std::vector<unsigned char>* out, UInt32 v) {
  // Writes the high byte first, the order that icon family files use: 300 is appended as 0, 0, 1,
  // 44.
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<unsigned char>(v >> shift));
}

// An icon family of the given members (type and body), with a correct header.
std::vector<unsigned char> IconFamily(const std::vector<std::pair<OSType, std::vector<unsigned char>>>& members) {
  // The members are collected first because the family header states the total length.
  std::vector<unsigned char> body;
  for (const auto& [type, data] : members) {
    Put32(&body, type);
    // A member's length includes its own 8-byte header, so a body of 40 bytes is recorded as 48.
    Put32(&body, static_cast<UInt32>(data.size() + 8));
    body.insert(body.end(), data.begin(), data.end());
  }
  std::vector<unsigned char> family;
  Put32(&family, PDE_FOUR_CHAR('i', 'c', 'n', 's'));
  // The total counts this header as well, so a family without members has a length of 8.
  Put32(&family, static_cast<UInt32>(body.size() + 8));
  family.insert(family.end(), body.begin(), body.end());
  return family;
}

class Icons : public Images {
 protected:
  void SetUp() override {
    // The base class has to run first: it makes the folder and the port that the lines below and
    // the tests use.
    Images::SetUp();
    // A red 16x16 and a blue 32x32 member: the larger one is used.
    std::string small = folder_.file("16.png"), large = folder_.file("32.png");
    ASSERT_TRUE(drawtest::WritePng(small, 16, 16, std::vector<Rgba>(256, Rgba{255, 0, 0, 255})));
    ASSERT_TRUE(drawtest::WritePng(large, 32, 32, std::vector<Rgba>(1024, Rgba{0, 0, 255, 255})));
    // The middle member is of the old bitmap kind that is not decoded. It has to be passed over so
    // that the larger PNG after it is still found.
    family_ = IconFamily({{PDE_FOUR_CHAR('i', 'c', 'p', '4'), drawtest::ReadBytes(small)},
                          {PDE_FOUR_CHAR('i', 's', '3', '2'), std::vector<unsigned char>(40, 0)},
                          {PDE_FOUR_CHAR('i', 'c', '0', '5'), drawtest::ReadBytes(large)}});
  }
  IconRef fromMemory(const std::vector<unsigned char>& bytes, OSStatus* status) {
    // A non-null start value lets callers prove that a failed call sets the icon to nullptr.
    IconRef icon = reinterpret_cast<IconRef>(1);
    *status = GetIconRefFromIconFamilyPtr(reinterpret_cast<const IconFamilyResource*>(bytes.data()),
                                          static_cast<Size>(bytes.size()), &icon);
    return icon;
  }
  std::vector<unsigned char> family_;
};

TEST_F(Icons, ReadIconFileFillsTheCallersHandle) {
  std::string path = folder_.file("printer.icns");
  drawtest::WriteBytes(path, family_);
  FSSpec fileSpec = SpecFor(path);
  // An empty handle that the call has to resize to the size of the file.
  IconFamilyHandle h = reinterpret_cast<IconFamilyHandle>(NewHandle(0));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(ReadIconFile(&fileSpec, &h), noErr);
  ASSERT_EQ(GetHandleSize(reinterpret_cast<Handle>(h)), static_cast<Size>(family_.size()));
  // The handle receives the file unchanged, including the family header.
  EXPECT_EQ(std::memcmp(*h, family_.data(), family_.size()), 0);

  // The call below gets the raw pointer *h, so the block is locked to keep it from moving
  // meanwhile.
  HLock(reinterpret_cast<Handle>(h));
  IconRef icon = nullptr;
  EXPECT_EQ(GetIconRefFromIconFamilyPtr(*h, GetHandleSize(reinterpret_cast<Handle>(h)), &icon), noErr);
  HUnlock(reinterpret_cast<Handle>(h));
  // Disposed before the icon is drawn, so the drawing also shows that the icon does not need the
  // handle's memory.
  DisposeHandle(reinterpret_cast<Handle>(h));
  ASSERT_NE(icon, nullptr);

  // Fitted and centred: a 32x32 icon in a 64x32 rectangle covers its middle square.
  SetPort(port_);
  // The rectangle is 64 wide and 32 high. The icon's side is 32, so it starts at column (64 - 32)
  // / 2 = 16 and covers columns 16 to 47 and rows 10 to 41.
  Rect r = MakeRect(10, 0, 42, 64);
  ASSERT_EQ(PlotIconRef(&r, kAlignAbsoluteCenter, kTransformNone, kIconServicesNormalUsageFlag, icon), noErr);
  // Blue shows that the 32x32 member was taken; the 16x16 one is red.
  EXPECT_TRUE(Near(at(32, 26), 0, 0, 255));
  EXPECT_TRUE(Near(at(17, 11), 0, 0, 255));
  EXPECT_TRUE(IsBackground(at(14, 26)));
  EXPECT_TRUE(IsBackground(at(50, 26)));
  // Creating the icon gave one reference and this adds a second, so two releases balance them.
  EXPECT_EQ(AcquireIconRef(icon), noErr);
  EXPECT_EQ(ReleaseIconRef(icon), noErr);
  EXPECT_EQ(ReleaseIconRef(icon), noErr);
  EXPECT_EQ(ReleaseIconRef(nullptr), paramErr);
}

TEST_F(Icons, ReadIconFileRefusesOtherFilesAndLeavesTheHandleAlone) {
  FSSpec gif = SpecFor(gifPath());
  // Three known bytes, so that any resizing or overwriting by a refused read would show.
  Handle h = NewHandle(3);
  std::memcpy(*h, "abc", 3);
  auto family = reinterpret_cast<IconFamilyHandle>(h);
  EXPECT_EQ(ReadIconFile(&gif, &family), noIconDataAvailableErr);
  EXPECT_EQ(family, reinterpret_cast<IconFamilyHandle>(h));
  EXPECT_EQ(GetHandleSize(h), 3);
  EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);
  FSSpec missing = SpecNaming(folder_.file("none.icns"));
  EXPECT_EQ(ReadIconFile(&missing, &family), fnfErr);
  DisposeHandle(h);

  // A NULL handle gets a new one.
  std::string path = folder_.file("printer.icns");
  drawtest::WriteBytes(path, family_);
  FSSpec fileSpec = SpecFor(path);
  // The call allocates this handle, and the caller has to dispose of it.
  IconFamilyHandle made = nullptr;
  ASSERT_EQ(ReadIconFile(&fileSpec, &made), noErr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(made)), static_cast<Size>(family_.size()));
  DisposeHandle(reinterpret_cast<Handle>(made));
}

TEST_F(Icons, DamagedOrUnsupportedFamiliesGiveAStatusAndNoIcon) {
  std::vector<unsigned char> declaredTooLong = family_;
  // Bytes 4 to 7 hold the family's total length, high byte first, so this claims about 2 GB for a
  // small buffer.
  declaredTooLong[4] = 0x7f;
  std::vector<unsigned char> memberTooLong = family_;
  // The first member's type is at bytes 8 to 11 and its length at 12 to 15.
  memberTooLong[12] = 0x7f;  // the first member claims 2 GB
  // The family and member lengths are right here; only the picture inside is cut. The status
  // therefore comes from decoding the PNG and not from reading the family.
  std::vector<unsigned char> badPng = IconFamily({{PDE_FOUR_CHAR('i', 'c', '0', '7'), Cut(drawtest::ReadBytes(pngPath()), 30)}});
  // The statuses tell three cases apart: a sound family with nothing that can be decoded, data
  // that holds no usable family, and a member whose picture is damaged.
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    OSStatus status;
  } cases[] = {
      {"old bitmaps only", IconFamily({{PDE_FOUR_CHAR('i', 's', '3', '2'), std::vector<unsigned char>(64, 1)}}), unimpErr},
      {"no members", IconFamily({}), noIconDataAvailableErr},
      {"not a family", drawtest::ReadBytes(gifPath()), noIconDataAvailableErr},
      {"declared longer than the data", declaredTooLong, noIconDataAvailableErr},
      {"member longer than the family", memberTooLong, noIconDataAvailableErr},
      {"truncated png member", badPng, codecBadDataErr},
  };
  for (const Case& c : cases) {
    OSStatus status = noErr;
    IconRef icon = fromMemory(c.bytes, &status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(icon, nullptr) << c.name;
  }
  IconRef icon = nullptr;
  EXPECT_EQ(GetIconRefFromIconFamilyPtr(nullptr, 100, &icon), paramErr);
  // Four bytes cannot even hold the 8-byte family header, which is answered as a bad parameter and
  // not as missing icon data.
  EXPECT_EQ(GetIconRefFromIconFamilyPtr(reinterpret_cast<const IconFamilyResource*>(family_.data()), 4, &icon), paramErr);
}

}  // namespace
