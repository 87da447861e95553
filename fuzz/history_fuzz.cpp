// Fuzzes the input-history path: the bytes become the user's input-history file, and a popup is
// filled from a small map and the history under two keys, below a position taken from the
// first byte. Whatever the file holds, the popup must hold exactly as many items as the fill
// counted (the count never wraps), and its maximum must be that count.
#include <CoreFoundation/CoreFoundation.h>
#include <Support/SettingMaps.h>
#include <Toolbox/Toolbox.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const SettingMap kMap[] = {
    {CFSTR("One"), 1, 0, nullptr, false},
    {CFSTR("Default"), kPrinterDefaultTicketValue, 0, nullptr, false},
    {CFSTR("Three"), 3, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

std::string gFile;
WindowRef gWindow = nullptr;
ControlRef gPopup = nullptr;

// A Preferences folder of the fuzzer's own and one popup, made once.
bool setUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pde-history-fuzz-XXXXXX").string();
  char* folder = ::mkdtemp(pattern.data());
  if (!folder) return false;
  ::setenv("XDG_CONFIG_HOME", folder, 1);
  gFile = std::string(folder) + "/" + kInputHistoryFileName;
  Rect bounds{0, 0, 100, 100};
  if (CreateNewWindow(kDocumentWindowClass, 0, &bounds, &gWindow) != noErr) return false;
  Rect r{10, 10, 30, 90};
  return CreatePopupButtonControl(gWindow, &r, nullptr, 1, false, 0, 0, 0, &gPopup) == noErr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setUp();
  if (!ready) std::abort();
  SInt32 afterItem = size > 0 ? static_cast<SInt8>(data[0]) : 0;
  if (FILE* f = std::fopen(gFile.c_str(), "wb")) {
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  for (CFStringRef key : {CFSTR("Names"), CFSTR("")}) {
    UInt16 count = PopulatePopupButtonFromMapAndHistory(nullptr, gPopup, kMap, kNoJobContext, key, afterItem, 1, 2);
    MenuRef menu = GetControlPopupMenuHandle(gPopup);
    if (count < 3 || CountMenuItems(menu) != count || GetControl32BitMaximum(gPopup) != count)
      std::abort();
    SetPopupButtonToTicketValue(gPopup, kPrinterDefaultTicketValue);
    if (GetPopupButtonTicketValue(gPopup) != kPrinterDefaultTicketValue) std::abort();
  }
  return 0;
}
