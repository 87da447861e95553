// The object model: allocators, kCFNull, retain/release, equality, hashing and descriptions.
#include "CFBaseInternal.h"
#include "CFStringInternal.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

static_assert(CFRuntimeIDInRange(kCFRuntimeIDEndCoreFoundation - 1, kCFRuntimeIDFirstCoreFoundation,
                                 kCFRuntimeIDLastCoreFoundation),
              "Core Foundation's classes outgrew its range of type IDs");

// --- Allocators and kCFNull -----------------------------------------------------------------

struct __CFAllocator : CFObject {
  constexpr explicit __CFAllocator(const char* n) : name(n) { immortal = true; }
  CFTypeID typeID() const override { return kCFRuntimeIDAllocator; }
  std::string describe() const override { return std::string("<CFAllocator ") + name + ">"; }
  const char* name;
};

struct __CFNull : CFObject {
  constexpr __CFNull() { immortal = true; }
  CFTypeID typeID() const override { return kCFRuntimeIDNull; }
  std::string describe() const override { return "<CFNull>"; }
};

namespace {
constinit __CFAllocator gAllocatorDefault("default");
constinit __CFAllocator gAllocatorSystemDefault("system default");
constinit __CFAllocator gAllocatorMalloc("malloc");
constinit __CFAllocator gAllocatorNull("null");
constinit __CFNull gNull;
}  // namespace

const CFAllocatorRef kCFAllocatorDefault = &gAllocatorDefault;
const CFAllocatorRef kCFAllocatorSystemDefault = &gAllocatorSystemDefault;
const CFAllocatorRef kCFAllocatorMalloc = &gAllocatorMalloc;
const CFAllocatorRef kCFAllocatorNull = &gAllocatorNull;
const CFNullRef kCFNull = &gNull;

// Allocates size bytes from the C heap; the null allocator allocates nothing.
void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags) {
  if (allocator == kCFAllocatorNull || size <= 0) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

// Frees a block from CFAllocatorAllocate; the null allocator frees nothing.
void CFAllocatorDeallocate(CFAllocatorRef allocator, void* ptr) {
  if (allocator == kCFAllocatorNull) return;
  std::free(ptr);
}

// The type ID of kCFNull.
CFTypeID CFNullGetTypeID(void) { return kCFRuntimeIDNull; }

// --- Diagnostics and helpers ----------------------------------------------------------------

// Writes "function: message" as one line to standard error.
void CFReportMisuse(const char* function, const char* message) {
  std::fprintf(stderr, "%s: %s\n", function, message);
}

// FNV-1a over raw bytes.
CFHashCode CFHashBytes(const void* bytes, size_t length, CFHashCode seed) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  CFHashCode h = seed;
  for (size_t i = 0; i < length; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

namespace {
// Names of types registered by other libraries, created on first use and never destroyed so
// that late static destructors can still ask for a name.
std::map<CFTypeID, std::string>& foreignTypeNames() {
  static auto* names = new std::map<CFTypeID, std::string>();
  return *names;
}
std::mutex& foreignTypeNamesLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

const char* builtInTypeName(CFTypeID id) {
  switch (id) {
    case kCFRuntimeIDNull: return "CFNull";
    case kCFRuntimeIDAllocator: return "CFAllocator";
    case kCFRuntimeIDString: return "CFString";
    case kCFRuntimeIDNumber: return "CFNumber";
    case kCFRuntimeIDBoolean: return "CFBoolean";
    case kCFRuntimeIDData: return "CFData";
    case kCFRuntimeIDArray: return "CFArray";
    case kCFRuntimeIDDictionary: return "CFDictionary";
    case kCFRuntimeIDUUID: return "CFUUID";
    case kCFRuntimeIDURL: return "CFURL";
    case kCFRuntimeIDBundle: return "CFBundle";
    case kCFRuntimeIDDate: return "CFDate";
    case kCFRuntimeIDCharacterSet: return "CFCharacterSet";
    case kCFRuntimeIDLocale: return "CFLocale";
    case kCFRuntimeIDNumberFormatter: return "CFNumberFormatter";
    default: return nullptr;
  }
}
}  // namespace

// Registers a type name for CFCopyTypeIDDescription and descriptions.
void CFRuntimeRegisterTypeName(CFTypeID id, const char* name) {
  if (!name) return;
  PlatformBase::GuardedVoid([&] {
    std::lock_guard<std::mutex> hold(foreignTypeNamesLock());
    foreignTypeNames()[id] = name;
  });
}

// "CFString", a registered name, or "CFType".
std::string CFTypeNameOf(CFTypeID id) {
  if (const char* name = builtInTypeName(id)) return name;
  std::lock_guard<std::mutex> hold(foreignTypeNamesLock());
  auto found = foreignTypeNames().find(id);
  return found != foreignTypeNames().end() ? found->second : std::string("CFType");
}

// "<CFArray 0x...>".
std::string CFDescribeIdentity(const CFObject* object) {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(object));
  return "<" + CFTypeNameOf(object->typeID()) + " " + address + ">";
}

// The default description of an object: its type and address.
std::string CFObject::describe() const { return CFDescribeIdentity(this); }

// UTF-8 description of any reference, "(null)" for NULL.
std::string CFDescribe(CFTypeRef ref) {
  if (!ref) return "(null)";
  return CFObjectFrom(ref)->describe();
}

// --- Reference counting ---------------------------------------------------------------------

// Adds a reference; immortal objects ignore it. Returns cf.
CFTypeRef CFRetain(CFTypeRef cf) {
  if (!cf) {
    CFReportMisuse("CFRetain", "called with NULL");
    return nullptr;
  }
  CFObject* object = CFMutableObjectFrom(cf);
  if (!object->immortal) __atomic_add_fetch(&object->refCount, 1, __ATOMIC_RELAXED);
  return cf;
}

// Drops a reference and destroys the object with the last one; immortal objects ignore it.
void CFRelease(CFTypeRef cf) {
  if (!cf) {
    CFReportMisuse("CFRelease", "called with NULL");
    return;
  }
  CFObject* object = CFMutableObjectFrom(cf);
  if (object->immortal) return;
  if (__atomic_sub_fetch(&object->refCount, 1, __ATOMIC_ACQ_REL) == 0) delete object;
}

// The current number of references; a large constant for immortal objects, 0 for NULL.
CFIndex CFGetRetainCount(CFTypeRef cf) {
  if (!cf) return 0;
  const CFObject* object = CFObjectFrom(cf);
  if (object->immortal) return kCFImmortalRetainCount;
  return __atomic_load_n(&object->refCount, __ATOMIC_RELAXED);
}

// The object's type ID; kCFRuntimeIDNotAType (0) for NULL.
CFTypeID CFGetTypeID(CFTypeRef cf) { return cf ? CFObjectFrom(cf)->typeID() : kCFRuntimeIDNotAType; }

// True when both are the same object or objects of one type with equal contents.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  if (cf1 == cf2) return true;
  if (!cf1 || !cf2) return false;
  const CFObject* a = CFObjectFrom(cf1);
  const CFObject* b = CFObjectFrom(cf2);
  if (a->typeID() != b->typeID()) return false;
  return a->equals(b);
}

// A hash consistent with CFEqual; 0 for NULL.
CFHashCode CFHash(CFTypeRef cf) { return cf ? CFObjectFrom(cf)->hash() : 0; }

// A new string with the object's description; NULL for NULL.
CFStringRef CFCopyDescription(CFTypeRef cf) {
  if (!cf) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&] {
    std::u16string units;
    PlatformBase::Utf8ToUtf16(CFObjectFrom(cf)->describe(), units, PlatformBase::UtfErrors::Replace);
    return CFStringCreateFromUTF16(units);
  });
}

// A new string with the type's name, e.g. "CFString".
CFStringRef CFCopyTypeIDDescription(CFTypeID typeID) {
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&] { return CFStringCreateFromUTF8(CFTypeNameOf(typeID)); });
}

// Writes the object's description (a string: its text) and a line end to standard error.
void CFShow(CFTypeRef obj) {
  PlatformBase::GuardedVoid([&] {
    std::string line = CFDescribe(obj);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  });
}
