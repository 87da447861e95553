// Fuzzes the property list reader and the strings table reader of bundles.
//
// The first byte picks the target. Even: the bytes are read as a property list with one of the
// three mutability options; whatever reads is written back as XML (or the format check agrees
// that it cannot be), that XML must read back as the same tree (reals to the bit, the sign of
// zero too), libxml2, a reader that follows XML to the letter, must find it well-formed and read
// the same strings from it, and libplist must read the same tree from it. The same bytes are
// read as a print ticket: a ticket that loads must save, and what it saves must be XML that
// loads and saves to the same bytes. Odd: the bytes become a bundle's English
// Localizable.strings and a few keys are looked up.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include "common/XMLTexts.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::string utf8(CFStringRef string) {
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::vector<char> buffer(static_cast<size_t>(size));
  if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8)) std::abort();
  return buffer.data();
}

std::vector<const void*> keysOf(CFDictionaryRef dict) {
  std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dict)));
  if (!keys.empty()) CFDictionaryGetKeysAndValues(dict, keys.data(), nullptr);
  return keys;
}

// The same tree: CFEqual, but reals to the bit (NaN equal to NaN), so that a lost sign of zero
// or a changed last digit shows.
bool same(CFTypeRef a, CFTypeRef b) {
  if (!a || !b || CFGetTypeID(a) != CFGetTypeID(b)) return false;
  CFTypeID type = CFGetTypeID(a);
  if (type == CFNumberGetTypeID()) {
    auto x = static_cast<CFNumberRef>(a), y = static_cast<CFNumberRef>(b);
    if (CFNumberIsFloatType(x) != CFNumberIsFloatType(y)) return false;
    if (!CFNumberIsFloatType(x)) return CFEqual(x, y);
    Float64 u = 0, v = 0;
    CFNumberGetValue(x, kCFNumberFloat64Type, &u);
    CFNumberGetValue(y, kCFNumberFloat64Type, &v);
    return (std::isnan(u) && std::isnan(v)) || std::memcmp(&u, &v, sizeof u) == 0;
  }
  if (type == CFArrayGetTypeID()) {
    auto x = static_cast<CFArrayRef>(a), y = static_cast<CFArrayRef>(b);
    if (CFArrayGetCount(x) != CFArrayGetCount(y)) return false;
    for (CFIndex i = 0; i < CFArrayGetCount(x); ++i)
      if (!same(CFArrayGetValueAtIndex(x, i), CFArrayGetValueAtIndex(y, i))) return false;
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto x = static_cast<CFDictionaryRef>(a), y = static_cast<CFDictionaryRef>(b);
    if (CFDictionaryGetCount(x) != CFDictionaryGetCount(y)) return false;
    for (const void* key : keysOf(x))
      if (!same(CFDictionaryGetValue(x, key), CFDictionaryGetValue(y, key))) return false;
    return true;
  }
  return CFEqual(a, b);
}

// The same tree as libplist's reading of it. Numbers: libplist keeps integers in 64 bits
// (reads them as unsigned) and reals as doubles, NaN equal to NaN. A top-level { CF$UID = n }
// is a UID node there.
bool sameAsLibplist(CFTypeRef a, plist_t node) {
  if (!a || !node) return false;
  CFTypeID type = CFGetTypeID(a);
  plist_type kind = plist_get_node_type(node);
  if (kind == PLIST_UID) {
    uint64_t uid = 0;
    plist_get_uid_val(node, &uid);
    if (type != CFDictionaryGetTypeID() || CFDictionaryGetCount(static_cast<CFDictionaryRef>(a)) != 1) return false;
    CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(a), CFSTR("CF$UID"));
    SInt64 n = 0;
    return value && CFGetTypeID(value) == CFNumberGetTypeID() &&
           CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &n) && static_cast<uint64_t>(n) == uid;
  }
  if (type == CFStringGetTypeID()) {
    if (kind != PLIST_STRING && kind != PLIST_KEY) return false;
    char* text = nullptr;
    plist_get_string_val(node, &text);
    bool equal = text && utf8(static_cast<CFStringRef>(a)) == text;
    std::free(text);
    return equal;
  }
  if (type == CFBooleanGetTypeID()) {
    uint8_t value = 2;
    if (kind == PLIST_BOOLEAN) plist_get_bool_val(node, &value);
    return value == (a == kCFBooleanTrue ? 1 : 0);
  }
  if (type == CFNumberGetTypeID()) {
    auto number = static_cast<CFNumberRef>(a);
    if (CFNumberIsFloatType(number)) {
      Float64 u = 0;
      double v = 0;
      CFNumberGetValue(number, kCFNumberFloat64Type, &u);
      if (kind != PLIST_REAL) return false;
      plist_get_real_val(node, &v);
      return (std::isnan(u) && std::isnan(v)) || std::memcmp(&u, &v, sizeof u) == 0;
    }
    SInt64 u = 0;
    uint64_t v = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &u);
    if (kind != PLIST_UINT) return false;
    plist_get_uint_val(node, &v);
    return static_cast<uint64_t>(u) == v;
  }
  if (type == CFDataGetTypeID()) {
    if (kind != PLIST_DATA) return false;
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    auto data = static_cast<CFDataRef>(a);
    bool equal = length == static_cast<uint64_t>(CFDataGetLength(data)) &&
                 (length == 0 || std::memcmp(bytes, CFDataGetBytePtr(data), length) == 0);
    std::free(bytes);
    return equal;
  }
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(a);
    if (kind != PLIST_ARRAY || plist_array_get_size(node) != static_cast<uint32_t>(CFArrayGetCount(array))) return false;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      if (!sameAsLibplist(CFArrayGetValueAtIndex(array, i), plist_array_get_item(node, static_cast<uint32_t>(i)))) return false;
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(a);
    if (kind != PLIST_DICT || plist_dict_get_size(node) != static_cast<uint32_t>(CFDictionaryGetCount(dict))) return false;
    for (const void* key : keysOf(dict)) {
      plist_t item = plist_dict_get_item(node, utf8(static_cast<CFStringRef>(key)).c_str());
      if (!sameAsLibplist(CFDictionaryGetValue(dict, key), item)) return false;
    }
    return true;
  }
  return false;
}

// Every string of the tree, keys too, in UTF-8.
void collectStrings(CFTypeRef object, std::vector<std::string>& out) {
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) out.push_back(utf8(static_cast<CFStringRef>(object)));
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) collectStrings(CFArrayGetValueAtIndex(array, i), out);
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    for (const void* key : keysOf(dict)) {
      out.push_back(utf8(static_cast<CFStringRef>(key)));
      collectStrings(CFDictionaryGetValue(dict, key), out);
    }
  }
}

std::string_view bytesOf(CFDataRef data) {
  return {reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data))};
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
  // Not written exactly when the check finds something XML cannot carry (a control character).
  if (static_cast<bool>(xml) != static_cast<bool>(CFPropertyListIsValid(plist.get(), kCFPropertyListXMLFormat_v1_0)))
    std::abort();
  if (!xml) return;
  CFRef<CFPropertyListRef> again(CFPropertyListCreateFromXMLData(nullptr, xml.get(), option, error.out()));
  if (!again || !same(plist.get(), again.get())) std::abort();
  std::vector<std::string> strings;
  collectStrings(plist.get(), strings);
  std::sort(strings.begin(), strings.end());
  std::optional<std::vector<std::string>> read = testxml::KeyAndStringTexts(bytesOf(xml.get()));
  if (!read || *read != strings) std::abort();
  // The text written is what libplist reads without loss (exact numbers, no dates): the tree it
  // reads from it is the one our reader read.
  plist_t peer = nullptr;
  plist_from_xml(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), static_cast<uint32_t>(CFDataGetLength(xml.get())), &peer);
  bool agrees = sameAsLibplist(again.get(), peer);
  plist_free(peer);
  if (!agrees) std::abort();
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
  if (!testxml::KeyAndStringTexts(bytesOf(xml.get()))) std::abort();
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
