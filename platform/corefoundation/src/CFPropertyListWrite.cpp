// Writing property lists: objects made into libplist nodes and written as XML. Dates, read as
// numbers, are written back as reals.
#include "CFPropertyListInternal.h"

#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRef.h>

#include <PlatformBase/Wipe.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// --- Objects to libplist nodes --------------------------------------------------------------

// The string nodes made for one write. A string may be a secret (a ticket carries the job's
// accounting codes): their texts are wiped before the nodes are freed, which libplist does
// without clearing them.
using StringNodes = std::vector<plist_t>;

// A node and the string nodes made inside it (those listed from mark on). When it goes without
// being released (a child that cannot be written, the end of the write) the strings' texts are
// wiped and they leave the list before the node is freed with them.
class WipedNode {
 public:
  WipedNode(plist_t node, StringNodes& strings, size_t mark) : node_(node), strings_(strings), mark_(mark) {}
  WipedNode(plist_t node, StringNodes& strings) : WipedNode(node, strings, strings.size()) {}
  WipedNode(const WipedNode&) = delete;
  WipedNode& operator=(const WipedNode&) = delete;
  ~WipedNode() {
    if (!node_) return;
    for (size_t k = mark_; k < strings_.size(); ++k) {
      uint64_t length = 0;
      if (const char* text = plist_get_string_ptr(strings_[k], &length))
        PlatformBase::WipeBytes(const_cast<char*>(text), static_cast<size_t>(length));
    }
    strings_.resize(mark_);
    plist_free(node_);
  }
  plist_t get() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }
  // The node for its parent, which frees it (the strings stay listed for the parent's wipe).
  plist_t release() {
    plist_t node = node_;
    node_ = nullptr;
    return node;
  }

 private:
  plist_t node_;
  StringNodes& strings_;
  size_t mark_;
};

plist_t nodeFromObject(CFTypeRef object, int depth, StringNodes& strings) {
  if (!object || depth > kCFPropertyListMaxDepth) return nullptr;
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) {
    std::string text;
    PlatformBase::WipeAtExit wipe(text);
    if (!CFPropertyListXMLText(static_cast<CFStringRef>(object), text)) return nullptr;
    strings.reserve(strings.size() + 1);
    plist_t node = plist_new_string(text.c_str());
    if (node) strings.push_back(node);
    return node;
  }
  if (type == CFNumberGetTypeID()) {
    auto number = static_cast<CFNumberRef>(object);
    if (CFNumberIsFloatType(number)) {
      Float64 value = 0;
      CFNumberGetValue(number, kCFNumberFloat64Type, &value);
      return plist_new_real(value);
    }
    SInt64 value = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &value);
    return plist_new_uint(static_cast<uint64_t>(value));
  }
  if (type == CFBooleanGetTypeID()) return plist_new_bool(CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? 1 : 0);
  if (type == CFDataGetTypeID()) {
    auto data = static_cast<CFDataRef>(object);
    CFIndex length = CFDataGetLength(data);
    static const char kEmpty = 0;
    const char* bytes = length > 0 ? reinterpret_cast<const char*>(CFDataGetBytePtr(data)) : &kEmpty;
    return plist_new_data(bytes, static_cast<uint64_t>(length > 0 ? length : 0));
  }
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) return nullptr;
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    WipedNode node(plist_new_array(), strings);
    if (!node) return nullptr;
    CFIndex n = CFArrayGetCount(array);
    for (CFIndex k = 0; k < n; ++k) {
      plist_t item = nodeFromObject(CFArrayGetValueAtIndex(array, k), depth + 1, strings);
      if (!item) return nullptr;
      plist_array_append_item(node.get(), item);
    }
    return node.release();
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    // Keys in code point order, so that equal dictionaries give the same text.
    std::vector<std::pair<std::string, const void*>> entries;
    for (CFIndex k = 0; k < n; ++k) {
      std::string key;
      if (!CFIsType(keys[k], kCFRuntimeIDString) || !CFPropertyListXMLText(static_cast<CFStringRef>(keys[k]), key)) return nullptr;
      entries.emplace_back(std::move(key), values[k]);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    WipedNode node(plist_new_dict(), strings);
    if (!node) return nullptr;
    for (const auto& [key, value] : entries) {
      plist_t item = nodeFromObject(value, depth + 1, strings);
      if (!item) return nullptr;
      plist_dict_set_item(node.get(), key.c_str(), item);
    }
    return node.release();
  }
  return nullptr;
}

}  // namespace

// XML text of the property list; NULL for NULL, objects that are no property list, strings
// that XML cannot carry, and nesting beyond the limit.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList) {
  if (!propertyList) return nullptr;
  return PlatformBase::Guarded<CFDataRef>(nullptr, [&]() -> CFDataRef {
    StringNodes strings;
    // Every string node of the tree is listed from 0; they are wiped when the tree goes.
    WipedNode root(nodeFromObject(propertyList, 0, strings), strings, 0);
    if (!root) return nullptr;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml), static_cast<CFIndex>(length));
    // The text holds every string of the list: wiped before libplist frees it.
    PlatformBase::WipeBytes(xml, length);
    plist_to_xml_free(xml);
    return data;
  });
}
