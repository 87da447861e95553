// Property lists as trees of objects: deep copies and the check of what a format can carry.
// Reading is in CFPropertyListRead.cpp, writing in CFPropertyListWrite.cpp.
#include "CFPropertyListInternal.h"

#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// --- Copies and checks ----------------------------------------------------------------------

CFTypeRef deepCopy(CFTypeRef object, CFOptionFlags mutability, int depth) {
  if (!object || depth > kCFPropertyListMaxDepth) return nullptr;
  bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
  bool mutableContainers = mutability != kCFPropertyListImmutable;
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) {
    auto string = static_cast<CFStringRef>(object);
    return mutableLeaves ? CFStringCreateMutableCopy(nullptr, 0, string) : CFStringCreateCopy(nullptr, string);
  }
  if (type == CFDataGetTypeID()) {
    auto data = static_cast<CFDataRef>(object);
    return mutableLeaves ? CFDataCreateMutableCopy(nullptr, 0, data) : CFDataCreateCopy(nullptr, data);
  }
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID()) return CFRetain(object);
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) return nullptr;
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    CFRef<CFMutableArrayRef> copy(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!copy) return nullptr;
    CFIndex n = CFArrayGetCount(array);
    for (CFIndex k = 0; k < n; ++k) {
      CFRef<CFTypeRef> item(deepCopy(CFArrayGetValueAtIndex(array, k), mutability, depth + 1));
      if (!item) return nullptr;
      CFArrayAppendValue(copy.get(), item.get());
    }
    return mutableContainers ? copy.release() : CFArrayCreateCopy(nullptr, copy.get());
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    CFRef<CFMutableDictionaryRef> copy(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (!copy) return nullptr;
    for (CFIndex k = 0; k < n; ++k) {
      if (!CFIsType(keys[k], kCFRuntimeIDString)) return nullptr;
      // Keys stay immutable whatever the option, as they do when read.
      CFRef<CFStringRef> key(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(keys[k])));
      CFRef<CFTypeRef> value(deepCopy(values[k], mutability, depth + 1));
      if (!key || !value) return nullptr;
      CFDictionarySetValue(copy.get(), key.get(), value.get());
    }
    return mutableContainers ? copy.release() : CFDictionaryCreateCopy(nullptr, copy.get());
  }
  return nullptr;
}

// A key or element as a reason shows it: quoted, control characters, surrogates, U+FFFE and
// U+FFFF as \uXXXX.
std::string shownKey(CFStringRef key) {
  std::string out = "\"";
  for (char16_t unit : CFStringUnits(key)) {
    if (unit < 0x20 || unit == 0x7f || (unit >= 0xD800 && unit <= 0xDFFF) || unit >= 0xFFFE) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      out += escaped;
    } else {
      std::string utf8;
      PlatformBase::Utf16ToUtf8(std::u16string_view(&unit, 1), utf8);
      out += utf8;
    }
  }
  return out + "\"";
}

// Finds the first object of the tree that the format cannot carry; false with what it is in
// reason and the keys and indexes that lead to it in path.
bool findProblem(CFTypeRef object, CFPropertyListFormat format, int depth, std::vector<std::string>& path, std::string& reason) {
  if (!object) {
    reason = "missing object";
    return false;
  }
  if (depth > kCFPropertyListMaxDepth) {
    reason = "nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels";
    return false;
  }
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) {
    std::string text;
    if (format == kCFPropertyListXMLFormat_v1_0 && !CFPropertyListXMLText(static_cast<CFStringRef>(object), text)) {
      reason = "string holds a character XML cannot carry";
      return false;
    }
    return true;
  }
  if (type == CFDataGetTypeID()) return true;
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID()) {
    // The old text format has no numbers or booleans.
    if (format != kCFPropertyListOpenStepFormat) return true;
    reason = "number or boolean, which the text format cannot carry";
    return false;
  }
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) {
    reason = "nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels";
    return false;
  }
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    CFIndex n = CFArrayGetCount(array);
    for (CFIndex k = 0; k < n; ++k) {
      path.push_back("[" + std::to_string(k) + "]");
      if (!findProblem(CFArrayGetValueAtIndex(array, k), format, depth + 1, path, reason)) return false;
      path.pop_back();
    }
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    // In key order, so that the same tree always names the same problem.
    std::vector<size_t> order(static_cast<size_t>(n));
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    for (size_t k : order)
      if (!CFIsType(keys[k], kCFRuntimeIDString)) {
        reason = "dictionary key is not a string";
        return false;
      }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return CFStringUnits(static_cast<CFStringRef>(keys[a])) < CFStringUnits(static_cast<CFStringRef>(keys[b]));
    });
    for (size_t k : order) {
      path.push_back(shownKey(static_cast<CFStringRef>(keys[k])));
      std::string text;
      if (format == kCFPropertyListXMLFormat_v1_0 && !CFPropertyListXMLText(static_cast<CFStringRef>(keys[k]), text)) {
        reason = "key holds a character XML cannot carry";
        return false;
      }
      if (!findProblem(values[k], format, depth + 1, path, reason)) return false;
      path.pop_back();
    }
    return true;
  }
  reason = "not a property list object";
  return false;
}

bool knownFormat(CFPropertyListFormat format) {
  return format == kCFPropertyListOpenStepFormat || format == kCFPropertyListXMLFormat_v1_0 ||
         format == kCFPropertyListBinaryFormat_v1_0;
}

}  // namespace

// A copy of the whole tree with the asked mutability; NULL when it holds a non-plist object.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList, CFOptionFlags mutabilityOption) {
  return PlatformBase::Guarded<CFPropertyListRef>(nullptr, [&] { return deepCopy(propertyList, mutabilityOption, 0); });
}

// UTF-8 of a string that XML can carry: XML's characters are tab, line feed, carriage return
// and U+0020 to U+10FFFF without the surrogates, U+FFFE and U+FFFF. False for the others (a
// control character, a lone surrogate, U+FFFE, U+FFFF), which no XML document holds, raw or
// as a reference.
bool CFPropertyListXMLText(CFStringRef string, std::string& out) {
  out.clear();
  std::u16string_view units = CFStringUnits(string);
  for (char16_t unit : units)
    if ((unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') || unit == 0xFFFE || unit == 0xFFFF) return false;
  return PlatformBase::Utf16ToUtf8(units, out);
}

// True when the tree holds only property list types (string keys) that the format can carry.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (!knownFormat(format)) return false;
  return PlatformBase::Guarded<Boolean>(false, [&] {
    std::vector<std::string> path;
    std::string reason;
    return findProblem(plist, format, 0, path, reason);
  });
}

// What the format cannot carry in the tree and where, or NULL when it can carry all of it.
CFStringRef CFPropertyListCopyFormatProblem(CFPropertyListRef plist, CFPropertyListFormat format) {
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    if (!knownFormat(format)) return CFStringCreateFromUTF8("unknown property list format");
    std::vector<std::string> path;
    std::string reason;
    if (findProblem(plist, format, 0, path, reason)) return nullptr;
    if (!path.empty()) {
      std::string where;
      for (const std::string& step : path) where += (where.empty() ? "" : " / ") + step;
      reason += ", at " + where;
    }
    CFStringRef text = CFStringCreateFromUTF8(reason);
    return text ? text : static_cast<CFStringRef>(CFRetain(CFSTR("the property list cannot be written")));
  });
}
