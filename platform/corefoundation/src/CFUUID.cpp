// UUIDs: sixteen bytes, made at random, from bytes or from their text form; constant UUIDs
// are interned and live for the whole process.
#include "CFBaseInternal.h"
#include "CFStringInternal.h"

#include <CoreFoundation/CFUUID.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

struct __CFUUID : CFObject {
  CFTypeID typeID() const override { return kCFRuntimeIDUUID; }
  bool equals(const CFObject* other) const override { return bytes == static_cast<const __CFUUID*>(other)->bytes; }
  CFHashCode hash() const override { return CFHashBytes(bytes.data(), bytes.size()); }
  std::string describe() const override;

  std::array<UInt8, 16> bytes{};
};

namespace {

const __CFUUID* uuidFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDUUID) ? static_cast<const __CFUUID*>(CFObjectFrom(ref)) : nullptr;
}

__CFUUID* makeUUID(const std::array<UInt8, 16>& bytes) {
  auto* uuid = new (std::nothrow) __CFUUID();
  if (uuid) uuid->bytes = bytes;
  return uuid;
}

int hexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper case.
std::string formatUUID(const std::array<UInt8, 16>& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

std::array<UInt8, 16> bytesOf(const CFUUIDBytes& b) {
  return {b.byte0, b.byte1, b.byte2,  b.byte3,  b.byte4,  b.byte5,  b.byte6,  b.byte7,
          b.byte8, b.byte9, b.byte10, b.byte11, b.byte12, b.byte13, b.byte14, b.byte15};
}

}  // namespace

// A UUID describes itself with its text form.
std::string __CFUUID::describe() const { return formatUUID(bytes); }

// The type ID of UUIDs.
CFTypeID CFUUIDGetTypeID(void) { return kCFRuntimeIDUUID; }

// A new random (version 4) UUID.
CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
  return PlatformBase::Guarded<CFUUIDRef>(nullptr, [&]() -> CFUUIDRef {
    std::random_device source;
    std::array<UInt8, 16> bytes;
    for (size_t i = 0; i < bytes.size(); i += 4) {
      uint32_t word = source();
      std::memcpy(&bytes[i], &word, 4);
    }
    bytes[6] = static_cast<UInt8>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<UInt8>((bytes[8] & 0x3F) | 0x80);
    return makeUUID(bytes);
  });
}

// A new UUID with the sixteen bytes.
CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3, UInt8 byte4, UInt8 byte5,
                                UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10, UInt8 byte11, UInt8 byte12,
                                UInt8 byte13, UInt8 byte14, UInt8 byte15) {
  return makeUUID({byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10, byte11, byte12, byte13, byte14,
                   byte15});
}

// A new UUID from its 36-character text form; NULL for anything else.
CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef uuidStr) {
  std::u16string_view text = CFStringUnits(uuidStr);
  if (text.size() != 36) return nullptr;
  std::array<UInt8, 16> bytes{};
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return nullptr;
      ++i;
      continue;
    }
    int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return nullptr;
    bytes[byte++] = static_cast<UInt8>(high << 4 | low);
    i += 2;
  }
  return makeUUID(bytes);
}

// A new string with the UUID's text form in upper case.
CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  const __CFUUID* u = uuidFrom(uuid);
  if (!u) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&] { return CFStringCreateFromUTF8(formatUUID(u->bytes)); });
}

// The interned UUID with the bytes. The table is never destroyed, so constant UUIDs outlive
// every static destructor.
CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3, UInt8 byte4,
                                         UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                         UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14, UInt8 byte15) {
  static auto* table = new std::map<std::array<UInt8, 16>, __CFUUID*>();
  static auto* lock = new std::mutex();
  std::array<UInt8, 16> bytes{byte0, byte1, byte2,  byte3,  byte4,  byte5,  byte6,  byte7,
                              byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15};
  return PlatformBase::Guarded<CFUUIDRef>(nullptr, [&]() -> CFUUIDRef {
    std::lock_guard<std::mutex> hold(*lock);
    auto found = table->find(bytes);
    if (found != table->end()) return found->second;
    __CFUUID* uuid = makeUUID(bytes);
    if (!uuid) return nullptr;
    uuid->immortal = true;
    try {
      table->emplace(bytes, uuid);
    } catch (...) {
      delete uuid;
      throw;
    }
    return uuid;
  });
}

// The UUID's sixteen bytes; all zero for NULL.
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  CFUUIDBytes result{};
  if (const __CFUUID* u = uuidFrom(uuid)) std::memcpy(&result, u->bytes.data(), sizeof result);
  return result;
}

// A new UUID with the bytes of the record.
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) { return makeUUID(bytesOf(bytes)); }
