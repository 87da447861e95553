// Property lists as trees of objects: deep copies and the check of what a format can carry.
// Reading is in CFPropertyListRead.cpp, writing in CFPropertyListWrite.cpp.
#include "CFPropertyListInternal.h"

#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRef.h>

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

bool isValid(CFTypeRef object, CFPropertyListFormat format, int depth) {
  if (!object || depth > kCFPropertyListMaxDepth) return false;
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID() || type == CFDataGetTypeID()) return true;
  // The old text format has no numbers or booleans.
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID()) return format != kCFPropertyListOpenStepFormat;
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) return false;
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    CFIndex n = CFArrayGetCount(array);
    for (CFIndex k = 0; k < n; ++k)
      if (!isValid(CFArrayGetValueAtIndex(array, k), format, depth + 1)) return false;
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (CFIndex k = 0; k < n; ++k)
      if (!CFIsType(keys[k], kCFRuntimeIDString) || !isValid(values[k], format, depth + 1)) return false;
    return true;
  }
  return false;
}

}  // namespace

// A copy of the whole tree with the asked mutability; NULL when it holds a non-plist object.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList, CFOptionFlags mutabilityOption) {
  return PlatformBase::Guarded<CFPropertyListRef>(nullptr, [&] { return deepCopy(propertyList, mutabilityOption, 0); });
}

// True when the tree holds only property list types (string keys) that the format can carry.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (format != kCFPropertyListOpenStepFormat && format != kCFPropertyListXMLFormat_v1_0 &&
      format != kCFPropertyListBinaryFormat_v1_0)
    return false;
  return PlatformBase::Guarded<Boolean>(false, [&] { return isValid(plist, format, 0); });
}
