// The object model behind every Core Foundation reference.
//
// Each CF type is a C++ struct deriving from CFObject whose name is the opaque struct of the
// public header (struct __CFString : CFObject). Objects are created with `new (std::nothrow)`,
// start with one reference and are deleted when the last reference goes. Immortal objects
// (constant strings, constant UUIDs, booleans, kCFNull) ignore retain and release.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <string>

// Fixed type IDs, one per class.
enum : CFTypeID {
  kCFRuntimeIDNotAType = 0,
  kCFRuntimeIDNull = 1,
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
  // Types defined outside this library (toolbox, printing) take IDs from here on.
  kCFRuntimeIDFirstForeign = 64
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
