// Reading property lists: XML through our own reader (CFPropertyListReadXML.cpp), binary data
// through libplist, its nodes made into objects.
//
// Dates have no object type here: they are read as CFNumbers holding Float64 seconds since
// 2001-01-01 00:00:00 UTC (the platform's reference date).
#include "CFPropertyListInternal.h"

#include "CFArrayInternal.h"
#include "CFDictionaryInternal.h"
#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRef.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kNotAPlist = "Not a property list";

// --- libplist nodes to objects --------------------------------------------------------------

// Owns a buffer that a libplist getter allocated with malloc.
struct MallocFree {
  void operator()(void* p) const { std::free(p); }
};
using MallocOwner = std::unique_ptr<char, MallocFree>;

// The reference date 2001-01-01 of dates, in seconds since it.
CFNumberRef createDateNumber(int32_t seconds, int32_t microseconds) {
  Float64 value = static_cast<Float64>(seconds) + static_cast<Float64>(microseconds) / 1e6;
  return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
}

CFTypeRef createFromNode(plist_t node, CFOptionFlags mutability, int depth, std::string& reason);

// Objects made for a container's children, released unless a container took them over.
struct ChildObjects {
  std::vector<const void*> items;
  ChildObjects() = default;
  ChildObjects(const ChildObjects&) = delete;
  ChildObjects& operator=(const ChildObjects&) = delete;
  ~ChildObjects() {
    for (const void* item : items) CFRelease(item);
  }
};

// An array or dictionary of the node's children, mutable when asked. The children are made
// first and handed over to the container whole, so it is allocated once at its final size.
CFTypeRef createContainer(plist_t node, bool isDictionary, CFOptionFlags mutability, int depth, std::string& reason) {
  if (depth >= kCFPropertyListMaxDepth) {
    reason = "nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels";
    return nullptr;
  }
  bool mutableContainer = mutability != kCFPropertyListImmutable;
  ChildObjects values;
  if (!isDictionary) {
    values.items.reserve(plist_array_get_size(node));
    plist_array_iter iter = nullptr;
    plist_array_new_iter(node, &iter);
    std::unique_ptr<void, MallocFree> iterOwner(iter);
    for (;;) {
      plist_t item = nullptr;
      plist_array_next_item(node, iter, &item);
      if (!item) break;
      CFTypeRef value = createFromNode(item, mutability, depth + 1, reason);
      if (!value) return nullptr;
      values.items.push_back(value);
    }
    return CFArrayCreateTakingObjects(values.items, mutableContainer);
  }
  ChildObjects keys;
  keys.items.reserve(plist_dict_get_size(node));
  values.items.reserve(plist_dict_get_size(node));
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(node, &iter);
  std::unique_ptr<void, MallocFree> iterOwner(iter);
  for (;;) {
    char* rawKey = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, iter, &rawKey, &item);
    MallocOwner key(rawKey);
    if (!item) break;
    CFStringRef keyString = CFStringCreateFromUTF8(key ? std::string_view(key.get()) : std::string_view());
    if (!keyString) {
      reason = "dictionary key is not valid UTF-8";
      return nullptr;
    }
    keys.items.push_back(keyString);
    CFTypeRef value = createFromNode(item, mutability, depth + 1, reason);
    if (!value) return nullptr;
    values.items.push_back(value);
  }
  return CFDictionaryCreateTakingObjects(keys.items, values.items, mutableContainer);
}

// The object for one libplist node; NULL with a reason for what cannot be represented.
CFTypeRef createFromNode(plist_t node, CFOptionFlags mutability, int depth, std::string& reason) {
  if (!node) {
    reason = "missing value";
    return nullptr;
  }
  bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return CFRetain(value ? kCFBooleanTrue : kCFBooleanFalse);
    }
    case PLIST_UINT: {
      // libplist keeps every integer in 64 bits; negative ones are stored in two's complement.
      uint64_t raw = 0;
      plist_get_uint_val(node, &raw);
      SInt64 value = static_cast<SInt64>(raw);
      return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    }
    case PLIST_REAL: {
      Float64 value = 0;
      plist_get_real_val(node, &value);
      return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
    }
    case PLIST_DATE: {
      int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return createDateNumber(seconds, microseconds);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      // The node's own text where libplist lends it, a copy of it otherwise.
      uint64_t length = 0;
      const char* lent = plist_get_string_ptr(node, &length);
      MallocOwner copy;
      if (!lent) {
        char* raw = nullptr;
        plist_get_string_val(node, &raw);
        copy.reset(raw);
        lent = raw;
        length = raw ? std::strlen(raw) : 0;
      }
      std::string_view text = lent ? std::string_view(lent, static_cast<size_t>(length)) : std::string_view();
      CFStringRef string = mutableLeaves ? CFStringCreateMutableFromUTF8(text) : CFStringCreateFromUTF8(text);
      if (!string) reason = "string is not valid UTF-8";
      return string;
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      MallocOwner bytes(raw);
      if (length > INT32_MAX) {
        reason = "data too large";
        return nullptr;
      }
      const auto* p = reinterpret_cast<const UInt8*>(bytes.get());
      if (!mutableLeaves) return CFDataCreate(nullptr, p, static_cast<CFIndex>(length));
      CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
      if (data && length > 0) CFDataAppendBytes(data, p, static_cast<CFIndex>(length));
      return data;
    }
    case PLIST_ARRAY:
      return createContainer(node, false, mutability, depth, reason);
    case PLIST_DICT:
      return createContainer(node, true, mutability, depth, reason);
    case PLIST_UID: {
      // Keyed-archive references read as { "CF$UID" = n }, the way the platform shows them.
      uint64_t raw = 0;
      plist_get_uid_val(node, &raw);
      SInt64 value = static_cast<SInt64>(raw);
      CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
      if (!number) return nullptr;
      const void* keys[] = {CFSTR("CF$UID")};
      const void* values[] = {number.get()};
      return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    }
    default:
      reason = "unknown value type";
      return nullptr;
  }
}

}  // namespace

// Decodes text that may be UTF-16 (with a byte order mark, or recognisable by its zero bytes)
// or UTF-8 (with or without a mark). False when the bytes are not valid in that encoding.
bool CFPropertyListDecodeText(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const UInt8*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return CFStringDecodeBytes(p + 2, n - 2, kCFStringEncodingUTF16BE, false, out);
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return CFStringDecodeBytes(p + 2, n - 2, kCFStringEncodingUTF16LE, false, out);
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return PlatformBase::Utf8ToUtf16(bytes.substr(3), out);
  if (n >= 2 && n % 2 == 0 && p[0] == 0 && p[1] != 0) return CFStringDecodeBytes(p, n, kCFStringEncodingUTF16BE, false, out);
  if (n >= 2 && n % 2 == 0 && p[0] != 0 && p[1] == 0) return CFStringDecodeBytes(p, n, kCFStringEncodingUTF16LE, false, out);
  return PlatformBase::Utf8ToUtf16(bytes, out);
}

// Reads a property list from bytes: binary, or XML in UTF-8 or UTF-16.
CFPropertyListRef CFPropertyListCreateFromBytes(std::string_view bytes, CFOptionFlags mutability, std::string& reason) {
  if (bytes.empty()) {
    reason = "the data is empty";
    return nullptr;
  }
  if (bytes.size() > UINT32_MAX) {
    reason = "the data is too large";
    return nullptr;
  }
  bool binary = bytes.starts_with(kCFBinaryPropertyListMagic);
  // A copy of the text, which holds the list's strings: wiped when it goes.
  std::string converted;
  PlatformBase::WipeAtExit wipeConverted(converted);
  if (!binary) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    bool utf16 = bytes.size() >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE) ||
                                       (p[0] == 0 && p[1] == '<') || (p[0] == '<' && p[1] == 0));
    if (utf16) {
      std::u16string units;
      PlatformBase::WipeAtExit wipeUnits(units);
      if (!CFPropertyListDecodeText(bytes, units) || !PlatformBase::Utf16ToUtf8(units, converted)) {
        reason = "the text is not valid UTF-16";
        return nullptr;
      }
      bytes = converted;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
      bytes.remove_prefix(3);
    }
    return CFPropertyListCreateFromXML(bytes, mutability, reason);
  }
  if (!CFPropertyListScanBinary(bytes, reason)) return nullptr;
  plist_t root = nullptr;
  plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  PlistOwner owner(root);
  if (!root) {
    reason = "malformed binary property list";
    return nullptr;
  }
  return createFromNode(root, mutability, 0, reason);
}

// Reads XML or binary property list data; NULL and a reason in errorString on failure.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString) {
  if (errorString) *errorString = nullptr;
  std::string reason;
  CFPropertyListRef result = PlatformBase::Guarded<CFPropertyListRef>(nullptr, [&]() -> CFPropertyListRef {
    if (!CFIsType(xmlData, kCFRuntimeIDData)) {
      reason = "no data";
      return nullptr;
    }
    CFIndex length = CFDataGetLength(xmlData);
    std::string_view bytes(length > 0 ? reinterpret_cast<const char*>(CFDataGetBytePtr(xmlData)) : "",
                           length > 0 ? static_cast<size_t>(length) : 0);
    return CFPropertyListCreateFromBytes(bytes, mutabilityOption, reason);
  });
  if (!result && errorString) {
    *errorString = PlatformBase::Guarded<CFStringRef>(nullptr, [&] {
      std::string text(kNotAPlist);
      if (!reason.empty()) text += ": " + reason;
      CFStringRef message = CFStringCreateFromUTF8(text);
      return message ? message : static_cast<CFStringRef>(CFRetain(CFSTR("Not a property list")));
    });
  }
  return result;
}
