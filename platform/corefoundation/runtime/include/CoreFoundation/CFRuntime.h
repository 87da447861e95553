// The object model behind every Core Foundation reference, for the libraries that define
// Core Foundation objects of their own (the toolbox and the print system). Not installed for
// clients of the public API.
//
// Each CF type is a C++ struct deriving from CFObject whose name is the opaque struct of the
// public header (struct __CFString : CFObject). Objects are created with `new (std::nothrow)`,
// start with one reference and are deleted when the last reference goes. Immortal objects
// (constant strings, constant UUIDs, booleans, kCFNull) ignore retain and release.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <string>

// Type IDs are fixed, and each library that defines Core Foundation objects owns one range of
// them. A library asserts at compile time that its IDs stay inside its range, so that two
// libraries never hand out the same ID.
enum : CFTypeID {
  kCFRuntimeIDNotAType = 0,
  kCFRuntimeIDFirstCoreFoundation = 1,
  kCFRuntimeIDLastCoreFoundation = 63,
  kCFRuntimeIDFirstToolbox = 64,  // the toolbox and its image services
  kCFRuntimeIDLastToolbox = 127,
  kCFRuntimeIDFirstPrinting = 128,
  kCFRuntimeIDLastPrinting = 191,
};

// True when id lies in the range [first, last]; for the static_asserts of each library.
constexpr bool CFRuntimeIDInRange(CFTypeID id, CFTypeID first, CFTypeID last) { return id >= first && id <= last; }

// The Core Foundation library's own classes, one ID each.
enum : CFTypeID {
  kCFRuntimeIDNull = kCFRuntimeIDFirstCoreFoundation,
  kCFRuntimeIDAllocator,
  kCFRuntimeIDString,
  kCFRuntimeIDNumber,
  kCFRuntimeIDBoolean,
  kCFRuntimeIDData,
  kCFRuntimeIDArray,
  kCFRuntimeIDDictionary,
  kCFRuntimeIDUUID,
  kCFRuntimeIDURL,
  kCFRuntimeIDBundle,
  kCFRuntimeIDDate,
  kCFRuntimeIDCharacterSet,
  kCFRuntimeIDLocale,
  kCFRuntimeIDNumberFormatter,
  kCFRuntimeIDEndCoreFoundation  // one past the last class above
};

// Exported so that the toolbox and the print system, other shared libraries, can derive from it
// (its type information and table of virtual functions live in this library).
struct PDE_EXPORT CFObject {
  CFObject() = default;
  CFObject(const CFObject&) = delete;
  CFObject& operator=(const CFObject&) = delete;
  virtual ~CFObject() = default;

  virtual CFTypeID typeID() const = 0;
  // Equality with another object of the same type ID (CFEqual checks the IDs first).
  virtual bool equals(const CFObject* other) const { return this == other; }
  virtual CFHashCode hash() const { return static_cast<CFHashCode>(reinterpret_cast<uintptr_t>(this) >> 4); }
  // UTF-8 text that CFCopyDescription and %@ show.
  virtual std::string describe() const;

  int32_t refCount = 1;
  bool immortal = false;
};

// The object behind a reference, or nullptr for NULL.
inline const CFObject* CFObjectFrom(CFTypeRef ref) { return static_cast<const CFObject*>(ref); }
inline CFObject* CFMutableObjectFrom(CFTypeRef ref) { return const_cast<CFObject*>(static_cast<const CFObject*>(ref)); }

// True when ref is a live object of the type ID (NULL gives false).
inline bool CFIsType(CFTypeRef ref, CFTypeID id) { return ref && CFObjectFrom(ref)->typeID() == id; }

// Registers a type name for CFCopyTypeIDDescription (types from other libraries).
PDE_EXPORT void CFRuntimeRegisterTypeName(CFTypeID id, const char* name);
