// Data: immutable and mutable byte buffers, and immutable ones over the caller's bytes.
#include "CFBaseInternal.h"

#include <CoreFoundation/CFData.h>

#include <PlatformBase/Wipe.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Data may hold a secret (a ticket written as XML holds the job's accounting codes): the bytes
// the object owns are wiped when it goes, so that no freed block keeps them.
struct __CFData : CFObject {
  ~__CFData() override {
    // Grown to its capacity first (no allocation), so that bytes a shorter length left behind
    // are wiped as bytes the vector owns.
    storage.resize(storage.capacity());
    PlatformBase::WipeBytes(storage.data(), storage.size());
    if (freeExternal) {
      PlatformBase::WipeBytes(const_cast<UInt8*>(external), externalLength);
      std::free(const_cast<UInt8*>(external));
    }
  }
  CFTypeID typeID() const override { return kCFRuntimeIDData; }
  bool equals(const CFObject* other) const override {
    const auto* that = static_cast<const __CFData*>(other);
    return size() == that->size() && (size() == 0 || std::memcmp(bytes(), that->bytes(), size()) == 0);
  }
  CFHashCode hash() const override { return CFHashBytes(bytes(), size()); }
  std::string describe() const override;

  const UInt8* bytes() const { return external ? external : storage.data(); }
  size_t size() const { return external ? externalLength : storage.size(); }

  std::vector<UInt8> storage;        // the bytes, unless external is set
  const UInt8* external = nullptr;   // no-copy data: the caller's bytes
  size_t externalLength = 0;
  bool freeExternal = false;         // free() the caller's bytes with the object
  bool isMutable = false;
};

namespace {

constexpr size_t kMaxLength = static_cast<size_t>(INT32_MAX);

const __CFData* dataFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDData) ? static_cast<const __CFData*>(CFObjectFrom(ref)) : nullptr;
}

// The mutable data behind ref, or nullptr after reporting the misuse.
__CFData* mutableData(CFMutableDataRef ref, const char* function) {
  const __CFData* data = dataFrom(ref);
  if (!data) {
    CFReportMisuse(function, "not a data object");
    return nullptr;
  }
  if (!data->isMutable) {
    CFReportMisuse(function, "data is immutable");
    return nullptr;
  }
  return const_cast<__CFData*>(data);
}

bool rangeInside(CFRange range, size_t length) {
  return range.location >= 0 && range.length >= 0 &&
         static_cast<size_t>(range.location) + static_cast<size_t>(range.length) <= length;
}

// A new data object holding a copy of the bytes.
__CFData* makeData(const UInt8* bytes, size_t length, bool isMutable) {
  return PlatformBase::Guarded<__CFData*>(nullptr, [&]() -> __CFData* {
    auto* data = new (std::nothrow) __CFData();
    if (!data) return nullptr;
    data->isMutable = isMutable;
    try {
      if (length) data->storage.assign(bytes, bytes + length);
    } catch (...) {
      delete data;
      throw;
    }
    return data;
  });
}

}  // namespace

// "<0a1b2c>": the bytes in hex, the first 64 of them for long data.
std::string __CFData::describe() const {
  static const char kHex[] = "0123456789abcdef";
  std::string text = "<";
  size_t shown = size() < 64 ? size() : 64;
  for (size_t i = 0; i < shown; ++i) {
    text += kHex[bytes()[i] >> 4];
    text += kHex[bytes()[i] & 0xF];
  }
  if (shown < size()) text += "...";
  return text + ">";
}

// The type ID of data objects.
CFTypeID CFDataGetTypeID(void) { return kCFRuntimeIDData; }

// A new immutable data object with a copy of the bytes.
CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  return makeData(bytes, static_cast<size_t>(length), false);
}

// A new immutable data object over the caller's bytes (see the header for who frees them).
CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length, CFAllocatorRef bytesDeallocator) {
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  auto* data = new (std::nothrow) __CFData();
  if (!data) return nullptr;
  static const UInt8 kEmpty = 0;
  data->external = bytes ? bytes : &kEmpty;
  data->externalLength = static_cast<size_t>(length);
  data->freeExternal = bytes && bytesDeallocator != kCFAllocatorNull;
  return data;
}

// An immutable copy; an immutable data object is simply retained.
CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef theData) {
  const __CFData* data = dataFrom(theData);
  if (!data) return nullptr;
  if (!data->isMutable) return static_cast<CFDataRef>(CFRetain(theData));
  return makeData(data->bytes(), data->size(), false);
}

// A new empty mutable data object; capacity is a hint.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) { return makeData(nullptr, 0, true); }

// A new mutable data object with a copy of theData's bytes.
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef theData) {
  const __CFData* data = dataFrom(theData);
  if (!data) return nullptr;
  return makeData(data->bytes(), data->size(), true);
}

// Number of bytes; 0 for NULL.
CFIndex CFDataGetLength(CFDataRef theData) {
  const __CFData* data = dataFrom(theData);
  return data ? static_cast<CFIndex>(data->size()) : 0;
}

// The bytes (borrowed; valid until the data changes or goes); NULL for NULL.
const UInt8* CFDataGetBytePtr(CFDataRef theData) {
  const __CFData* data = dataFrom(theData);
  return data ? data->bytes() : nullptr;
}

// The bytes of a mutable data object for writing; NULL for an immutable one.
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) {
  __CFData* data = mutableData(theData, "CFDataGetMutableBytePtr");
  return data ? data->storage.data() : nullptr;
}

// Copies the bytes in range into buffer.
void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
  const __CFData* data = dataFrom(theData);
  if (!data || !buffer) return;
  if (!rangeInside(range, data->size())) {
    CFReportMisuse("CFDataGetBytes", "range out of bounds");
    return;
  }
  if (range.length) std::memcpy(buffer, data->bytes() + range.location, range.length);
}

// Changes the length; new bytes are zero.
void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
  __CFData* data = mutableData(theData, "CFDataSetLength");
  if (!data) return;
  if (length < 0) {
    CFReportMisuse("CFDataSetLength", "negative length");
    return;
  }
  PlatformBase::GuardedVoid([&] { data->storage.resize(static_cast<size_t>(length), 0); });
}

// Adds extraLength zero bytes at the end.
void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
  __CFData* data = mutableData(theData, "CFDataIncreaseLength");
  if (!data) return;
  if (extraLength < 0 || data->storage.size() + static_cast<size_t>(extraLength) > kMaxLength) {
    CFReportMisuse("CFDataIncreaseLength", "length out of range");
    return;
  }
  PlatformBase::GuardedVoid([&] { data->storage.resize(data->storage.size() + static_cast<size_t>(extraLength), 0); });
}

// Appends a copy of the bytes (which may lie inside this data object).
void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
  __CFData* data = mutableData(theData, "CFDataAppendBytes");
  if (!data || !bytes || length <= 0) return;
  CFDataReplaceBytes(theData, CFRangeMake(static_cast<CFIndex>(data->storage.size()), 0), bytes, length);
}

// Replaces the bytes in range with newLength bytes (which may lie inside this data object).
void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength) {
  __CFData* data = mutableData(theData, "CFDataReplaceBytes");
  if (!data) return;
  if (!rangeInside(range, data->storage.size()) || newLength < 0 || (!newBytes && newLength > 0) ||
      data->storage.size() - static_cast<size_t>(range.length) + static_cast<size_t>(newLength) > kMaxLength) {
    CFReportMisuse("CFDataReplaceBytes", "range or length out of bounds");
    return;
  }
  PlatformBase::GuardedVoid([&] {
    std::vector<UInt8> replacement(newBytes, newBytes + newLength);  // copied first: may alias storage
    std::vector<UInt8>& storage = data->storage;
    // Room first, so that the erase below is never followed by a failing insert.
    storage.reserve(storage.size() - static_cast<size_t>(range.length) + replacement.size());
    storage.erase(storage.begin() + range.location, storage.begin() + range.location + range.length);
    storage.insert(storage.begin() + range.location, replacement.begin(), replacement.end());
  });
}

// Removes the bytes in range.
void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) {
  CFDataReplaceBytes(theData, range, nullptr, 0);
}
