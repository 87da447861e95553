// The bundle's pictures, strings table and help book as the assembled Accounting.plugin holds
// them.
#include "resources/ResourcesTestSupport.h"

#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using restest::AccountingBundleDir;
using restest::Localized;
using restest::OpenAccountingBundle;
using restest::Utf8;

std::string Resources() { return AccountingBundleDir() + "/Contents/Resources"; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each picture opens through the graphics importer at its size and, drawn over the window grey,
// shows its colours in the middle and leaves the corners transparent (the badges are round, the
// stop sign an octagon).
TEST(BundleResources, PicturesDecodeAndDrawOverTheWindowBackground) {
  struct Case {
    const char* file;
    int size;
  };
  const Case cases[] = {{"Accounting-On.gif", 32}, {"Accounting-Off.gif", 32}, {"ErrorIcon.gif", 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = Resources() + "/" + c.file;
    FSRef ref;
    FSSpec fileSpec{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &fileSpec, nullptr), noErr);
    ComponentInstance gi = nullptr;
    ASSERT_EQ(GetGraphicsImporterForFile(&fileSpec, &gi), noErr);
    Rect natural{};
    ASSERT_EQ(GraphicsImportGetNaturalBounds(gi, &natural), noErr);
    EXPECT_EQ(natural.right - natural.left, c.size);
    EXPECT_EQ(natural.bottom - natural.top, c.size);

    CloseComponent(gi);

    // Drawn by a control's draw handler into a window of the picture's size, then written out.
    Rect bounds{100, 100, static_cast<SInt16>(100 + c.size), static_cast<SInt16>(100 + c.size)};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
    Rect inside{0, 0, static_cast<SInt16>(c.size), static_cast<SInt16>(c.size)};
    ControlRef well = nullptr;
    ASSERT_EQ(CreateUserPaneControl(window, &inside, 0, &well), noErr);
    restest::Picture picture{path};
    EventHandlerUPP upp = NewEventHandlerUPP(restest::DrawPictureEventHandler);
    EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    ASSERT_EQ(InstallEventHandler(GetControlEventTarget(well), upp, 1, &draw, &picture, nullptr), noErr);
    std::string png = ::testing::TempDir() + "/picture.png";
    EXPECT_EQ(TBWriteWindowPNG(window, png.c_str()), noErr);
    DisposeWindow(window);
    DisposeEventHandlerUPP(upp);

    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    auto pixel = [&](int x, int y) {
      const unsigned char* p = data + y * stride + x * 4;
      return std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]);
    };
    const std::string grey = "236,236,236";
    EXPECT_EQ(pixel(0, 0), grey);
    EXPECT_EQ(pixel(c.size - 1, c.size - 1), grey);
    EXPECT_NE(pixel(c.size / 4, c.size / 2), grey) << "nothing drawn inside the shape";
    cairo_surface_destroy(surface);
  }
}

// Every key the pane, the prompt and the alerts ask for has a worded text: none reads as its key
// written as an identifier, and none is left out (which would show the fallback).
TEST(BundleResources, StringsTableWordsEveryMessageForUsers) {
  CFRef<CFBundleRef> bundle = OpenAccountingBundle();
  ASSERT_TRUE(bundle);
  for (const char* key : {"No Accounting Message", "Bad Default Codes Message", "Cancel Alert", "Aux Info Note",
                          "Prompt For Color Alert", "Header", "OK Command", "Cancel Command"}) {
    std::string text = Utf8(Localized(bundle.get(), key).get());
    EXPECT_NE(text, key) << "the text of \"" << key << "\" is still its key";
    EXPECT_FALSE(text.empty()) << key;
  }
  EXPECT_EQ(Utf8(Localized(bundle.get(), "OK Command").get()), "OK");
  EXPECT_EQ(Utf8(Localized(bundle.get(), "Cancel Command").get()), "Cancel");
}

// The help viewer opens "Mac_topics/M_accounting_dialog.htm" inside the book that Info.plist
// names; its folder lives in the development language's .lproj. Every page's links lead to a
// file of the book.
TEST(BundleResources, HelpBookHoldsThePageTheDialogsOpen) {
  CFRef<CFBundleRef> bundle = OpenAccountingBundle();
  ASSERT_TRUE(bundle);
  auto info = [&](CFStringRef key) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle.get(), key);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? Utf8(static_cast<CFStringRef>(value)) : std::string();
  };
  std::string folder = info(CFSTR("CFBundleHelpBookFolder"));
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(info(CFSTR("CFBundleHelpBookName")).empty());
  std::filesystem::path book = std::filesystem::path(Resources()) / (info(kCFBundleDevelopmentRegionKey) + ".lproj") / folder;
  ASSERT_TRUE(std::filesystem::is_regular_file(book / "Mac_topics/M_accounting_dialog.htm")) << book;

  const std::regex link("(?:href|src)=\"([^\"#:]+)(#[^\"]*)?\"");
  int pages = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(book)) {
    if (entry.path().extension() != ".htm" && entry.path().extension() != ".html") continue;
    ++pages;
    std::string html = ReadAll(entry.path().string());
    EXPECT_NE(html.find("<title>"), std::string::npos) << entry.path();
    EXPECT_NE(html.find("</html>"), std::string::npos) << entry.path() << " is cut short";
    for (std::sregex_iterator m(html.begin(), html.end(), link), end; m != end; ++m) {
      std::filesystem::path target = entry.path().parent_path() / (*m)[1].str();
      EXPECT_TRUE(std::filesystem::exists(target)) << entry.path() << " links to a missing " << (*m)[1].str();
    }
  }
  EXPECT_GE(pages, 1);
}

}  // namespace
