// Fuzzes the watermark store's reader: the bytes become the store file, and the list (into a
// data browser), a few entries and a font blob are read from it. Whatever the file holds, a
// loaded record's strings end within their buffers and its glyph count never reaches past its
// glyph array (every code is read, so the sanitizer sees an overrun).
#include <CoreFoundation/CoreFoundation.h>
#include <Support/WatermarkStore.h>
#include <Toolbox/Toolbox.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const CFStringRef kFile = CFSTR("fuzz.plist");
std::string gPath;
WindowRef gWindow = nullptr;
ControlRef gBrowser = nullptr;

OSStatus textOfName(ControlRef, DataBrowserItemID item, DataBrowserPropertyID, DataBrowserItemDataRef data, Boolean) {
  return SetDataBrowserItemDataText(data, reinterpret_cast<CFStringRef>(item));
}

// A machine-wide support folder of the fuzzer's own and one browser, made once.
bool setUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pde-store-fuzz-XXXXXX").string();
  char* folder = ::mkdtemp(pattern.data());
  if (!folder) return false;
  ::setenv("PDE_LOCAL_SUPPORT_DIR", folder, 1);
  std::filesystem::create_directories(std::string(folder) + "/Sarvi");
  gPath = std::string(folder) + "/Sarvi/fuzz.plist";
  Rect bounds{0, 0, 100, 100};
  if (CreateNewWindow(kDocumentWindowClass, 0, &bounds, &gWindow) != noErr) return false;
  Rect r{10, 10, 90, 90};
  if (CreateDataBrowserControl(gWindow, &r, kDataBrowserListView, &gBrowser) != noErr) return false;
  DataBrowserCallbacks callbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.u.v1.itemDataCallback = textOfName;
  return SetDataBrowserCallbacks(gBrowser, &callbacks) == noErr;
}

void checkRecord(const WatermarkRecord& r) {
  if (!std::memchr(r.textString, 0, sizeof r.textString) || !std::memchr(r.filename, 0, sizeof r.filename) ||
      !std::memchr(r.filePath, 0, sizeof r.filePath) || !std::memchr(r.fontName, 0, sizeof r.fontName))
    std::abort();
  if (r.glyphCount < 0 || (r.glyphCount > 0 && !r.glyphs)) std::abort();
  volatile unsigned sum = 0;
  for (SInt32 i = 0; i < r.glyphCount; ++i) sum = sum + r.glyphs[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setUp();
  if (!ready) std::abort();
  if (FILE* f = std::fopen(gPath.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }

  CFArrayRef list = nullptr;
  RemoveDataBrowserItems(gBrowser, kDataBrowserNoItem, 0, nullptr, 0);
  if (loadWatermarkList(kFile, gBrowser, &list)) {
    if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) std::abort();
    CFRelease(list);
  }
  auto* record = static_cast<WatermarkRecord*>(std::calloc(1, sizeof(WatermarkRecord)));
  for (CFStringRef name : {CFSTR("W"), CFSTR("Draft"), CFSTR("logo.gif"), CFSTR("WatermarkListEntries")}) {
    loadWatermarkData(kFile, name, record);
    checkRecord(*record);
  }
  std::free(record->glyphs);
  std::free(record);
  CFMutableDataRef blob = CFDataCreateMutable(nullptr, 0);
  loadFontData(kFile, CFSTR("Font"), blob);
  CFRelease(blob);
  return 0;
}
