// Dictionaries: a hash table of keys and values with optional callbacks. With NULL callbacks
// keys and values are plain pointers, hashed and compared by identity, never retained.
#include "CFBaseInternal.h"
#include "CFDictionaryInternal.h"
#include "CFStringInternal.h"

#include <CoreFoundation/CFDictionary.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {
const void* retainCFType(CFAllocatorRef, const void* value) { return value ? CFRetain(value) : nullptr; }
void releaseCFType(CFAllocatorRef, const void* value) {
  if (value) CFRelease(value);
}
// Keys that are mutable strings are copied so that a later change to the caller's string
// cannot move the key inside the table.
const void* copyStringKey(CFAllocatorRef, const void* value) {
  if (const __CFString* string = CFStringFrom(value); string && string->isMutable) {
    if (CFStringRef copy = CFStringCreateCopy(nullptr, static_cast<CFStringRef>(value))) return copy;
  }
  return value ? CFRetain(value) : nullptr;
}
CFHashCode pointerHash(const void* value) {
  auto bits = reinterpret_cast<uintptr_t>(value);
  return static_cast<CFHashCode>((bits >> 4) ^ (bits >> 32));
}
}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, retainCFType, releaseCFType, CFCopyDescription, CFEqual, CFHash};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0, copyStringKey, releaseCFType, CFCopyDescription, CFEqual,
                                                                     CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, retainCFType, releaseCFType, CFCopyDescription, CFEqual};

namespace {
struct KeyHash {
  const CFDictionaryKeyCallBacks* callbacks;
  size_t operator()(const void* key) const {
    if (callbacks->hash) return callbacks->hash(key);
    // Keys compared by an equal callback but without a hash must all land in one bucket, or
    // equal keys could be missed.
    return callbacks->equal ? 0 : pointerHash(key);
  }
};
struct KeyEqual {
  const CFDictionaryKeyCallBacks* callbacks;
  bool operator()(const void* a, const void* b) const { return a == b || (callbacks->equal && callbacks->equal(a, b)); }
};
using Table = std::unordered_map<const void*, const void*, KeyHash, KeyEqual>;
}  // namespace

struct __CFDictionary : CFObject {
  __CFDictionary(const CFDictionaryKeyCallBacks* keys, const CFDictionaryValueCallBacks* values)
      : keyCallbacks(keys ? *keys : CFDictionaryKeyCallBacks{}),
        valueCallbacks(values ? *values : CFDictionaryValueCallBacks{}),
        table(0, KeyHash{&keyCallbacks}, KeyEqual{&keyCallbacks}) {}
  ~__CFDictionary() override {
    for (auto& [key, value] : table) {
      releaseValue(value);
      releaseKey(key);
    }
  }
  CFTypeID typeID() const override { return kCFRuntimeIDDictionary; }
  bool equals(const CFObject* other) const override;
  CFHashCode hash() const override { return static_cast<CFHashCode>(table.size()); }
  std::string describe() const override;

  const void* retainKey(const void* key) const { return keyCallbacks.retain ? keyCallbacks.retain(nullptr, key) : key; }
  void releaseKey(const void* key) const {
    if (keyCallbacks.release) keyCallbacks.release(nullptr, key);
  }
  const void* retainValue(const void* value) const {
    return valueCallbacks.retain ? valueCallbacks.retain(nullptr, value) : value;
  }
  void releaseValue(const void* value) const {
    if (valueCallbacks.release) valueCallbacks.release(nullptr, value);
  }
  bool valuesEqual(const void* a, const void* b) const { return a == b || (valueCallbacks.equal && valueCallbacks.equal(a, b)); }

  // Adds a pair that is not in the table yet, retaining both; nothing changes on failure.
  void insertNew(const void* key, const void* value) {
    if (table.size() >= size_t(INT32_MAX)) return;
    const void* heldKey = retainKey(key);
    const void* heldValue = retainValue(value);
    try {
      table.emplace(heldKey, heldValue);
    } catch (...) {
      releaseValue(heldValue);
      releaseKey(heldKey);
      throw;
    }
  }

  const CFDictionaryKeyCallBacks keyCallbacks;
  const CFDictionaryValueCallBacks valueCallbacks;
  Table table;
  bool isMutable = false;
};

namespace {

const __CFDictionary* dictionaryFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDDictionary) ? static_cast<const __CFDictionary*>(CFObjectFrom(ref)) : nullptr;
}

// The mutable dictionary behind ref, or nullptr after reporting the misuse.
__CFDictionary* mutableDictionary(CFMutableDictionaryRef ref, const char* function) {
  const __CFDictionary* dictionary = dictionaryFrom(ref);
  if (!dictionary) {
    CFReportMisuse(function, "not a dictionary");
    return nullptr;
  }
  if (!dictionary->isMutable) {
    CFReportMisuse(function, "dictionary is immutable");
    return nullptr;
  }
  return const_cast<__CFDictionary*>(dictionary);
}

// A new dictionary with the callbacks holding copies of the pairs; the first of equal keys wins.
__CFDictionary* makeDictionary(const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks,
                               const void* const* keys, const void* const* values, size_t count, bool isMutable) {
  auto* dictionary = new (std::nothrow) __CFDictionary(keyCallBacks, valueCallBacks);
  if (!dictionary) return nullptr;
  dictionary->isMutable = isMutable;
  bool complete = PlatformBase::Guarded(false, [&] {
    dictionary->table.reserve(count);
    for (size_t i = 0; i < count; ++i)
      if (dictionary->table.find(keys[i]) == dictionary->table.end()) dictionary->insertNew(keys[i], values[i]);
    return true;
  });
  if (!complete) {
    delete dictionary;
    return nullptr;
  }
  return dictionary;
}

// A new dictionary with the callbacks and pairs of another.
__CFDictionary* copyDictionary(const __CFDictionary* source, bool isMutable) {
  auto* dictionary = new (std::nothrow) __CFDictionary(&source->keyCallbacks, &source->valueCallbacks);
  if (!dictionary) return nullptr;
  dictionary->isMutable = isMutable;
  bool complete = PlatformBase::Guarded(false, [&] {
    dictionary->table.reserve(source->table.size());
    for (auto& [key, value] : source->table) dictionary->insertNew(key, value);
    return true;
  });
  if (!complete) {
    delete dictionary;
    return nullptr;
  }
  return dictionary;
}

}  // namespace

// A new dictionary with the type callbacks that takes over the references in keys and values.
CFDictionaryRef CFDictionaryCreateTakingObjects(std::vector<const void*>& keys, std::vector<const void*>& values,
                                                bool isMutable) {
  size_t count = std::min(keys.size(), values.size());
  auto* dictionary = count < size_t(INT32_MAX) ? new (std::nothrow)
                                                     __CFDictionary(&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks)
                                               : nullptr;
  size_t taken = 0;
  bool complete = dictionary && PlatformBase::Guarded(false, [&] {
    dictionary->isMutable = isMutable;
    dictionary->table.reserve(count);
    for (; taken < count; ++taken) {
      // One lookup a key: a repeated key keeps its first key object and takes the later value.
      auto [at, added] = dictionary->table.emplace(keys[taken], values[taken]);
      if (!added) {
        std::swap(at->second, values[taken]);
        CFRelease(keys[taken]);
        CFRelease(values[taken]);
      }
    }
    return true;
  });
  // What the table did not take is released here, as the table releases what it holds.
  for (size_t k = taken; k < keys.size(); ++k) CFRelease(keys[k]);
  for (size_t k = taken; k < values.size(); ++k) CFRelease(values[k]);
  keys.clear();
  values.clear();
  if (!complete) {
    delete dictionary;
    return nullptr;
  }
  return dictionary;
}

namespace {

template <typename CallBacks>
std::string describeItem(const CallBacks& callbacks, const void* item) {
  if (callbacks.copyDescription) {
    if (CFStringRef text = callbacks.copyDescription(item)) {
      std::string utf8 = CFStringToUTF8(text);
      CFRelease(text);
      return utf8;
    }
  }
  char address[32];
  std::snprintf(address, sizeof address, "<%p>", item);
  return address;
}

}  // namespace

// Equal when both hold the same keys (by the other's key callbacks) with equal values.
bool __CFDictionary::equals(const CFObject* other) const {
  const auto* that = static_cast<const __CFDictionary*>(other);
  if (table.size() != that->table.size()) return false;
  for (auto& [key, value] : table) {
    auto found = that->table.find(key);
    if (found == that->table.end() || !valuesEqual(value, found->second)) return false;
  }
  return true;
}

// "{key = value; key = value}" on one line, sorted by key text so that output is stable.
std::string __CFDictionary::describe() const {
  std::vector<std::pair<std::string, std::string>> items;
  for (auto& [key, value] : table) items.emplace_back(describeItem(keyCallbacks, key), describeItem(valueCallbacks, value));
  std::sort(items.begin(), items.end());
  std::string text = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) text += "; ";
    text += items[i].first + " = " + items[i].second;
  }
  return text + "}";
}

// The type ID of dictionaries.
CFTypeID CFDictionaryGetTypeID(void) { return kCFRuntimeIDDictionary; }

// A new immutable dictionary of the pairs.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks) {
  if (numValues < 0 || ((!keys || !values) && numValues > 0)) return nullptr;
  return makeDictionary(keyCallBacks, valueCallBacks, keys, values, static_cast<size_t>(numValues), false);
}

// An immutable copy; an immutable dictionary is simply retained.
CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef theDict) {
  const __CFDictionary* dictionary = dictionaryFrom(theDict);
  if (!dictionary) return nullptr;
  if (!dictionary->isMutable) return static_cast<CFDictionaryRef>(CFRetain(theDict));
  return copyDictionary(dictionary, false);
}

// A new empty mutable dictionary; capacity is a hint.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  return makeDictionary(keyCallBacks, valueCallBacks, nullptr, nullptr, 0, true);
}

// A new mutable dictionary with the pairs and callbacks of theDict.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef theDict) {
  const __CFDictionary* dictionary = dictionaryFrom(theDict);
  if (!dictionary) return nullptr;
  return copyDictionary(dictionary, true);
}

// Number of pairs; 0 for NULL.
CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  const __CFDictionary* dictionary = dictionaryFrom(theDict);
  return dictionary ? static_cast<CFIndex>(dictionary->table.size()) : 0;
}

// 1 when the key is present, else 0.
CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef theDict, const void* key) { return CFDictionaryContainsKey(theDict, key) ? 1 : 0; }

// How many pairs have a value equal to value.
CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef theDict, const void* value) {
  const __CFDictionary* dictionary = dictionaryFrom(theDict);
  if (!dictionary) return 0;
  CFIndex count = 0;
  for (auto& pair : dictionary->table)
    if (dictionary->valuesEqual(pair.second, value)) ++count;
  return count;
}

// True when the key is present.
Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
  return CFDictionaryGetValueIfPresent(theDict, key, nullptr);
}

// True when some pair has a value equal to value.
Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value) {
  return CFDictionaryGetCountOfValue(theDict, value) > 0;
}

// The value for key (borrowed); NULL when absent.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  const void* value = nullptr;
  return CFDictionaryGetValueIfPresent(theDict, key, &value) ? value : nullptr;
}

// True and the value (borrowed) in *value when the key is present.
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value) {
  const __CFDictionary* dictionary = dictionaryFrom(theDict);
  if (!dictionary) return false;
  auto found = dictionary->table.find(key);
  if (found == dictionary->table.end()) return false;
  if (value) *value = found->second;
  return true;
}

// Fills keys and values (either may be NULL) with the pairs, in the same order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
  const __CFDictionary* dictionary = dictionaryFrom(theDict);
  if (!dictionary) return;
  size_t i = 0;
  for (auto& [key, value] : dictionary->table) {
    if (keys) keys[i] = key;
    if (values) values[i] = value;
    ++i;
  }
}

// Calls applier for every pair.
void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context) {
  const __CFDictionary* dictionary = dictionaryFrom(theDict);
  if (!dictionary || !applier) return;
  // A snapshot keeps the walk valid even if the applier changes the dictionary.
  PlatformBase::GuardedVoid([&] {
    std::vector<std::pair<const void*, const void*>> pairs(dictionary->table.begin(), dictionary->table.end());
    for (auto& [key, value] : pairs) applier(key, value, context);
  });
}

// Adds the pair when the key is absent; an existing key keeps its value.
void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  __CFDictionary* dictionary = mutableDictionary(theDict, "CFDictionaryAddValue");
  if (!dictionary) return;
  PlatformBase::GuardedVoid([&] {
    if (dictionary->table.find(key) == dictionary->table.end()) dictionary->insertNew(key, value);
  });
}

// Sets the key's value, adding the pair when absent. The new value is retained before the old
// one is released, so setting the same value again is safe.
void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  __CFDictionary* dictionary = mutableDictionary(theDict, "CFDictionarySetValue");
  if (!dictionary) return;
  PlatformBase::GuardedVoid([&] {
    auto found = dictionary->table.find(key);
    if (found == dictionary->table.end()) {
      dictionary->insertNew(key, value);
      return;
    }
    const void* old = found->second;
    found->second = dictionary->retainValue(value);
    dictionary->releaseValue(old);
  });
}

// Replaces the value of a present key; nothing when the key is absent.
void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  __CFDictionary* dictionary = mutableDictionary(theDict, "CFDictionaryReplaceValue");
  if (!dictionary) return;
  auto found = dictionary->table.find(key);
  if (found == dictionary->table.end()) return;
  const void* old = found->second;
  found->second = dictionary->retainValue(value);
  dictionary->releaseValue(old);
}

// Removes the pair (releasing key and value); nothing when the key is absent.
void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
  __CFDictionary* dictionary = mutableDictionary(theDict, "CFDictionaryRemoveValue");
  if (!dictionary) return;
  auto found = dictionary->table.find(key);
  if (found == dictionary->table.end()) return;
  const void* heldKey = found->first;
  const void* heldValue = found->second;
  dictionary->table.erase(found);
  dictionary->releaseValue(heldValue);
  dictionary->releaseKey(heldKey);
}

// Removes every pair.
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
  __CFDictionary* dictionary = mutableDictionary(theDict, "CFDictionaryRemoveAllValues");
  if (!dictionary) return;
  Table old(0, KeyHash{&dictionary->keyCallbacks}, KeyEqual{&dictionary->keyCallbacks});
  old.swap(dictionary->table);
  for (auto& [key, value] : old) {
    dictionary->releaseValue(value);
    dictionary->releaseKey(key);
  }
}
