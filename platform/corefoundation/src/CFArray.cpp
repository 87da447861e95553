// Arrays: ordered values with optional retain/release/equal/description callbacks.
#include "CFArrayInternal.h"
#include "CFBaseInternal.h"
#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const void* retainCFType(CFAllocatorRef, const void* value) { return value ? CFRetain(value) : nullptr; }
void releaseCFType(CFAllocatorRef, const void* value) {
  if (value) CFRelease(value);
}
}  // namespace

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainCFType, releaseCFType, CFCopyDescription, CFEqual};

struct __CFArray : CFObject {
  ~__CFArray() override {
    if (callbacks.release)
      for (const void* value : values) callbacks.release(nullptr, value);
  }
  CFTypeID typeID() const override { return kCFRuntimeIDArray; }
  bool equals(const CFObject* other) const override;
  CFHashCode hash() const override { return static_cast<CFHashCode>(values.size()); }
  std::string describe() const override;

  const void* retainValue(const void* value) const { return callbacks.retain ? callbacks.retain(nullptr, value) : value; }
  void releaseValue(const void* value) const {
    if (callbacks.release) callbacks.release(nullptr, value);
  }
  bool valuesEqual(const void* a, const void* b) const { return a == b || (callbacks.equal && callbacks.equal(a, b)); }

  std::vector<const void*> values;
  CFArrayCallBacks callbacks{};  // all NULL: plain pointers
  bool isMutable = false;
};

namespace {

const __CFArray* arrayFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDArray) ? static_cast<const __CFArray*>(CFObjectFrom(ref)) : nullptr;
}

// The mutable array behind ref, or nullptr after reporting the misuse.
__CFArray* mutableArray(CFMutableArrayRef ref, const char* function) {
  const __CFArray* array = arrayFrom(ref);
  if (!array) {
    CFReportMisuse(function, "not an array");
    return nullptr;
  }
  if (!array->isMutable) {
    CFReportMisuse(function, "array is immutable");
    return nullptr;
  }
  return const_cast<__CFArray*>(array);
}

// True when range lies inside the array, reporting the misuse otherwise.
bool validRange(const __CFArray* array, CFRange range, const char* function) {
  if (range.location >= 0 && range.length >= 0 &&
      static_cast<size_t>(range.location) + static_cast<size_t>(range.length) <= array->values.size())
    return true;
  CFReportMisuse(function, "range out of bounds");
  return false;
}

// A new array with the callbacks (NULL: plain pointers) and the values, each retained.
__CFArray* makeArray(const CFArrayCallBacks* callBacks, const void* const* values, size_t count, bool isMutable) {
  return PlatformBase::Guarded<__CFArray*>(nullptr, [&]() -> __CFArray* {
    auto* array = new (std::nothrow) __CFArray();
    if (!array) return nullptr;
    if (callBacks) array->callbacks = *callBacks;
    array->isMutable = isMutable;
    try {
      array->values.reserve(count);
    } catch (...) {
      delete array;
      throw;
    }
    for (size_t i = 0; i < count; ++i) array->values.push_back(array->retainValue(values[i]));
    return array;
  });
}

}  // namespace

// A new array with the type callbacks that takes over the references in values.
CFArrayRef CFArrayCreateTakingObjects(std::vector<const void*>& values, bool isMutable) {
  auto* array = values.size() < size_t(INT32_MAX) ? new (std::nothrow) __CFArray() : nullptr;
  if (!array) {
    for (const void* value : values) CFRelease(value);
    values.clear();
    return nullptr;
  }
  array->callbacks = kCFTypeArrayCallBacks;
  array->isMutable = isMutable;
  array->values.swap(values);
  return array;
}

namespace {

// Text for one value: its callback's description, or its address.
std::string describeValue(const CFArrayCallBacks& callbacks, const void* value) {
  if (callbacks.copyDescription) {
    CFStringRef text = callbacks.copyDescription(value);
    if (text) {
      std::string utf8 = CFStringToUTF8(text);
      CFRelease(text);
      return utf8;
    }
  }
  char address[32];
  std::snprintf(address, sizeof address, "<%p>", value);
  return address;
}

// Stable bottom-up merge sort. Unlike std::sort it stays inside the range even when the
// caller's comparator is inconsistent.
void mergeSort(const void** values, size_t count, CFComparatorFunction comparator, void* context) {
  std::vector<const void*> buffer(count);
  const void** source = values;
  const void** target = buffer.data();
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t left = 0; left < count; left += 2 * width) {
      size_t middle = std::min(left + width, count), right = std::min(left + 2 * width, count);
      size_t i = left, j = middle, k = left;
      while (i < middle && j < right)
        target[k++] = comparator(source[j], source[i], context) == kCFCompareLessThan ? source[j++] : source[i++];
      while (i < middle) target[k++] = source[i++];
      while (j < right) target[k++] = source[j++];
    }
    std::swap(source, target);
  }
  if (source != values) std::copy(source, source + count, values);
}

}  // namespace

// Arrays are equal when they have the same count and pairwise equal values.
bool __CFArray::equals(const CFObject* other) const {
  const auto* that = static_cast<const __CFArray*>(other);
  if (values.size() != that->values.size()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!valuesEqual(values[i], that->values[i])) return false;
  return true;
}

// "(a, b, c)" on one line.
std::string __CFArray::describe() const {
  std::string text = "(";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    text += describeValue(callbacks, values[i]);
  }
  return text + ")";
}

// The type ID of arrays.
CFTypeID CFArrayGetTypeID(void) { return kCFRuntimeIDArray; }

// A new immutable array of the values (retained by the callbacks).
CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks) {
  if (numValues < 0 || (!values && numValues > 0)) return nullptr;
  return makeArray(callBacks, values, static_cast<size_t>(numValues), false);
}

// An immutable copy with the same callbacks; an immutable array is simply retained.
CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef theArray) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array) return nullptr;
  if (!array->isMutable) return static_cast<CFArrayRef>(CFRetain(theArray));
  return makeArray(&array->callbacks, array->values.data(), array->values.size(), false);
}

// A new empty mutable array; capacity is a hint.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks) {
  return makeArray(callBacks, nullptr, 0, true);
}

// A new mutable array with the values and callbacks of theArray.
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef theArray) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array) return nullptr;
  return makeArray(&array->callbacks, array->values.data(), array->values.size(), true);
}

// Number of values; 0 for NULL.
CFIndex CFArrayGetCount(CFArrayRef theArray) {
  const __CFArray* array = arrayFrom(theArray);
  return array ? static_cast<CFIndex>(array->values.size()) : 0;
}

// How many values in range equal value.
CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array || !validRange(array, range, "CFArrayGetCountOfValue")) return 0;
  CFIndex count = 0;
  for (CFIndex i = range.location; i < range.location + range.length; ++i)
    if (array->valuesEqual(array->values[i], value)) ++count;
  return count;
}

// True when a value in range equals value.
Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value) {
  return CFArrayGetFirstIndexOfValue(theArray, range, value) != kCFNotFound;
}

// The value at idx; NULL when idx is out of range.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array || idx < 0 || static_cast<size_t>(idx) >= array->values.size()) return nullptr;
  return array->values[idx];
}

// Copies the values in range into values (borrowed).
void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array || !values || !validRange(array, range, "CFArrayGetValues")) return;
  std::copy_n(array->values.begin() + range.location, range.length, values);
}

// Calls applier for each value in range, in order.
void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void* context) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array || !applier || !validRange(array, range, "CFArrayApplyFunction")) return;
  // A snapshot keeps the walk in bounds even if the applier changes the array.
  PlatformBase::GuardedVoid([&] {
    std::vector<const void*> snapshot(array->values.begin() + range.location,
                                      array->values.begin() + range.location + range.length);
    for (const void* value : snapshot) applier(value, context);
  });
}

// Index of the first value in range equal to value; kCFNotFound when none.
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array || !validRange(array, range, "CFArrayGetFirstIndexOfValue")) return kCFNotFound;
  for (CFIndex i = range.location; i < range.location + range.length; ++i)
    if (array->valuesEqual(array->values[i], value)) return i;
  return kCFNotFound;
}

// Index of the last value in range equal to value; kCFNotFound when none.
CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* array = arrayFrom(theArray);
  if (!array || !validRange(array, range, "CFArrayGetLastIndexOfValue")) return kCFNotFound;
  for (CFIndex i = range.location + range.length; i-- > range.location;)
    if (array->valuesEqual(array->values[i], value)) return i;
  return kCFNotFound;
}

// Adds value at the end.
void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
  __CFArray* array = mutableArray(theArray, "CFArrayAppendValue");
  if (array) CFArrayInsertValueAtIndex(theArray, static_cast<CFIndex>(array->values.size()), value);
}

// Inserts value before idx (idx may be the count).
void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* array = mutableArray(theArray, "CFArrayInsertValueAtIndex");
  if (!array) return;
  if (idx < 0 || static_cast<size_t>(idx) > array->values.size() || array->values.size() >= size_t(INT32_MAX)) {
    CFReportMisuse("CFArrayInsertValueAtIndex", "index out of range");
    return;
  }
  PlatformBase::GuardedVoid([&] {
    // Room first, the only step that can fail; growing by half again keeps appends linear.
    std::vector<const void*>& values = array->values;
    if (values.size() == values.capacity()) values.reserve(std::max<size_t>(8, values.size() + values.size() / 2));
    values.insert(values.begin() + idx, array->retainValue(value));
  });
}

// Replaces the value at idx (retaining the new one before releasing the old); idx equal to
// the count appends.
void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* array = mutableArray(theArray, "CFArraySetValueAtIndex");
  if (!array) return;
  if (idx >= 0 && static_cast<size_t>(idx) == array->values.size()) {
    CFArrayInsertValueAtIndex(theArray, idx, value);
    return;
  }
  if (idx < 0 || static_cast<size_t>(idx) > array->values.size()) {
    CFReportMisuse("CFArraySetValueAtIndex", "index out of range");
    return;
  }
  const void* old = array->values[idx];
  array->values[idx] = array->retainValue(value);
  array->releaseValue(old);
}

// Removes (and releases) the value at idx.
void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
  __CFArray* array = mutableArray(theArray, "CFArrayRemoveValueAtIndex");
  if (!array) return;
  if (idx < 0 || static_cast<size_t>(idx) >= array->values.size()) {
    CFReportMisuse("CFArrayRemoveValueAtIndex", "index out of range");
    return;
  }
  const void* old = array->values[idx];
  array->values.erase(array->values.begin() + idx);
  array->releaseValue(old);
}

// Removes (and releases) every value.
void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
  __CFArray* array = mutableArray(theArray, "CFArrayRemoveAllValues");
  if (!array) return;
  std::vector<const void*> old;
  old.swap(array->values);
  for (const void* value : old) array->releaseValue(value);
}

// Appends the values in otherRange of otherArray (which may be theArray itself).
void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
  __CFArray* array = mutableArray(theArray, "CFArrayAppendArray");
  const __CFArray* other = arrayFrom(otherArray);
  if (!array || !other || !validRange(other, otherRange, "CFArrayAppendArray")) return;
  PlatformBase::GuardedVoid([&] {
    std::vector<const void*> added(other->values.begin() + otherRange.location,
                                   other->values.begin() + otherRange.location + otherRange.length);
    array->values.reserve(array->values.size() + added.size());
    for (const void* value : added) array->values.push_back(array->retainValue(value));
  });
}

// Swaps two values.
void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2) {
  __CFArray* array = mutableArray(theArray, "CFArrayExchangeValuesAtIndices");
  if (!array) return;
  size_t count = array->values.size();
  if (idx1 < 0 || idx2 < 0 || static_cast<size_t>(idx1) >= count || static_cast<size_t>(idx2) >= count) {
    CFReportMisuse("CFArrayExchangeValuesAtIndices", "index out of range");
    return;
  }
  std::swap(array->values[idx1], array->values[idx2]);
}

// Sorts the values in range by the comparator (stable).
void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator, void* context) {
  __CFArray* array = mutableArray(theArray, "CFArraySortValues");
  if (!array || !comparator || !validRange(array, range, "CFArraySortValues")) return;
  PlatformBase::GuardedVoid([&] { mergeSort(array->values.data() + range.location, range.length, comparator, context); });
}
