// Fuzzes the property list reader and the strings table reader of bundles.
//
// The first byte picks the target. Even: the bytes are read as a property list with one of the
// three mutability options; whatever reads is written back as XML, and that XML must read back
// as an equal object. The same bytes are read as a print ticket: a ticket that loads must save,
// and what it saves must load and save to the same bytes. Odd: the bytes become a bundle's English Localizable.strings and a few
// keys are looked up.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// NaN is the one value that does not equal itself after a round trip.
bool holdsNaN(CFTypeRef object) {
  CFTypeID type = CFGetTypeID(object);
  if (type == CFNumberGetTypeID()) {
    Float64 value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberFloat64Type, &value);
    return std::isnan(value);
  }
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      if (holdsNaN(CFArrayGetValueAtIndex(array, i))) return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, nullptr, values.data());
    for (const void* value : values)
      if (holdsNaN(value)) return true;
  }
  return false;
}

void fuzzPropertyList(const uint8_t* data, size_t size, CFOptionFlags option) {
  CFRef<CFDataRef> bytes(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
  CFRef<CFStringRef> error;
  CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(nullptr, bytes.get(), option, error.out()));
  if (!plist) {
    if (!error) std::abort();  // every failure says why
    return;
  }
  if (error) std::abort();
  CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, plist.get()));
  if (!xml) return;  // e.g. a string with a control character, which XML cannot carry
  CFRef<CFPropertyListRef> again(CFPropertyListCreateFromXMLData(nullptr, xml.get(), option, error.out()));
  if (!again) std::abort();
  if (!holdsNaN(plist.get()) && !CFEqual(plist.get(), again.get())) std::abort();
}

// A ticket that loads is one that Print can save, and saving is stable.
void fuzzTicket(const uint8_t* data, size_t size) {
  CFRef<CFDataRef> bytes(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
  CFRef<CFStringRef> error;
  PMTicketRef loaded = nullptr;
  OSStatus status = PMTicketCreateFromXMLDataWithError(nullptr, bytes.get(), &loaded, error.out());
  CFRef<PMTicketRef> ticket(loaded);
  if (status != noErr) {
    if (ticket || !error) std::abort();  // refused whole, and says why
    return;
  }
  if (!ticket || error) std::abort();
  CFRef<CFDataRef> xml;
  if (PMTicketCreateXMLData(ticket.get(), xml.out()) != noErr || !xml) std::abort();
  CFRef<PMTicketRef> again;
  if (PMTicketCreateFromXMLData(nullptr, xml.get(), again.out()) != noErr) std::abort();
  CFRef<CFDataRef> xmlAgain;
  if (PMTicketCreateXMLData(again.get(), xmlAgain.out()) != noErr || !CFEqual(xml.get(), xmlAgain.get())) std::abort();
}

// A bundle folder of this process whose strings table the fuzzer rewrites.
const std::string& bundleFolder() {
  static const std::string folder = [] {
    std::string path = (std::filesystem::temp_directory_path() / ("plist_fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path + "/Fuzz.bundle/Contents/Resources/English.lproj");
    std::FILE* info = std::fopen((path + "/Fuzz.bundle/Contents/Info.plist").c_str(), "w");
    std::fputs("<plist><dict><key>CFBundleIdentifier</key><string>fuzz</string></dict></plist>", info);
    std::fclose(info);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("plist_fuzz-" + std::to_string(getpid())), ignored);
    });
    return path + "/Fuzz.bundle";
  }();
  return folder;
}

void fuzzStringsTable(const uint8_t* data, size_t size) {
  const std::string& folder = bundleFolder();
  std::FILE* table = std::fopen((folder + "/Contents/Resources/English.lproj/Localizable.strings").c_str(), "wb");
  if (!table) return;
  std::fwrite(data, 1, size, table);
  std::fclose(table);
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(folder.data()),
                                                               static_cast<CFIndex>(folder.size()), true));
  CFRef<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  if (!bundle) std::abort();
  for (CFStringRef key : {CFSTR("a"), CFSTR("key"), CFSTR("Accounting")}) {
    CFRef<CFStringRef> text(CFBundleCopyLocalizedString(bundle.get(), key, CFSTR("STRING NOT FOUND"), nullptr));
    if (!text) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  setenv("LANG", "en_US.UTF-8", 1);
  if (data[0] & 1)
    fuzzStringsTable(data + 1, size - 1);
  else {
    fuzzPropertyList(data + 1, size - 1, (data[0] >> 1) % 3);
    fuzzTicket(data + 1, size - 1);
  }
  return 0;
}
