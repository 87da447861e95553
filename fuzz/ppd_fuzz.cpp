// Fuzzes PPD access: the bytes become the current printer's PPD file, opened through the print
// session as the PDEs open it (a gzip-compressed one unpacked within the PPD limit, the seeds
// hold some), and every option of the handle is read back: its default choice,
// each choice's text, and a menu filled with and without constraints. Whatever the file holds,
// nothing may read past a record's fields, and a filled menu holds no more items than the
// option has choices.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Support/PDEHooks.h>
#include <Support/PPDAccess.h>
#include <Toolbox/Toolbox.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

std::string gFile;
PMPrintSession gSession = nullptr;
MenuRef gMenu = nullptr;

// A file of the fuzzer's own, a session whose printer reads it, and one menu, made once.
bool setUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pde-ppd-fuzz-XXXXXX").string();
  char* folder = ::mkdtemp(pattern.data());
  if (!folder) return false;
  gFile = std::string(folder) + "/printer.ppd";
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(gFile.data()),
                                                              static_cast<CFIndex>(gFile.size()), false));
  CFRef<PMPrinter> printer;
  if (PMCreateSession(&gSession) != kPMNoError ||
      PMPrinterCreate(CFSTR("Fuzz"), nullptr, url.get(), printer.out()) != kPMNoError ||
      PMSessionSetCurrentPrinter(gSession, printer.get()) != kPMNoError)
    return false;
  SarviPDEInitialize(nullptr, nullptr, 0, nullptr, gSession);
  return CreateNewMenu(1, 0, &gMenu) == noErr;
}

CFRef<CFStringRef> decoded(const char* bytes, size_t limit, CFStringEncoding encoding) {
  size_t length = strnlen(bytes, limit);
  return CFRef<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes),
                                                    static_cast<CFIndex>(length), encoding, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setUp();
  if (!ready) std::abort();
  if (FILE* out = std::fopen(gFile.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  ppd_file_t* file = PPDGetCurrent();
  if (file) {
    CFStringEncoding encoding = PPDGetEncoding(file);
    for (int g = 0; g < file->num_groups; ++g) {
      for (int o = 0; o < file->groups[g].num_options; ++o) {
        const ppd_option_t& option = file->groups[g].options[o];
        CFRef<CFStringRef> keyword = decoded(option.keyword, sizeof option.keyword, encoding);
        if (!keyword) continue;
        CFRef<CFStringRef> choice(PPDCopyDefaultChoice(file, keyword.get()));
        for (int c = 0; c < option.num_choices; ++c) {
          CFRef<CFStringRef> name = decoded(option.choices[c].choice, sizeof option.choices[c].choice, encoding);
          CFRef<CFStringRef> text(name ? PPDCopyChoiceText(file, keyword.get(), name.get()) : nullptr);
        }
        // The menu holds at most the choices of the option the keyword finds, which for a
        // keyword stated in two groups is not always this one.
        const ppd_option_t* found = ppdFindOption(file, option.keyword);
        for (bool constrain : {false, true}) {
          UInt16 count = PPDPopulateMenuWithChoices(gMenu, file, keyword.get(), 0, constrain);
          if (count != CountMenuItems(gMenu) || !found || count > found->num_choices) std::abort();
        }
      }
    }
    float limits[4];
    GetMediaLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
  }
  PPDCloseCurrent();
  return 0;
}
