// The plug-in registry: factories and types that plug-in bundles declare in their Info.plist,
// instance creation through a factory's function, and live-instance counts per factory.
#include "CFBundleInternal.h"

#include "CFStringInternal.h"

#include <CoreFoundation/CFPlugIn.h>
#include <PlatformBase/Excerpt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

const CFStringRef kCFPlugInFactoriesKey = CFSTR("CFPlugInFactories");
const CFStringRef kCFPlugInTypesKey = CFSTR("CFPlugInTypes");

namespace {

using UUIDKey = std::array<UInt8, 16>;

UUIDKey keyOf(CFUUIDRef uuid) {
  CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
  UUIDKey key;
  std::memcpy(key.data(), &bytes, key.size());
  return key;
}

CFUUIDRef createUUID(const UUIDKey& key) {
  CFUUIDBytes bytes;
  std::memcpy(&bytes, key.data(), key.size());
  return CFUUIDCreateFromUUIDBytes(nullptr, bytes);
}

// A factory that a plug-in declared: its function's name in the plug-in's code.
struct Factory {
  UUIDKey id;
  std::string function;
  const __CFBundle* plugIn;
};

// A type that a factory of a plug-in makes instances for.
struct TypeEntry {
  UUIDKey type;
  UUIDKey factory;
  const __CFBundle* plugIn;
};

// The registry, in registration order. Created on first use and never destroyed, so that
// bundles released by late static destructors can still unregister.
struct Registry {
  std::vector<Factory> factories;
  std::vector<TypeEntry> types;
  // Live instances per factory, kept for any factory ID, registered or not.
  std::map<UUIDKey, CFIndex> instances;
};

Registry& registry() {
  static auto* shared = new Registry();
  return *shared;
}

// A path or a name from outside as a diagnostic shows it: escaped and cut (PlatformBase/Excerpt.h).
std::string shown(std::string_view text) { return PlatformBase::Excerpt(text, PlatformBase::kShownPathChars); }

// One diagnostic line on standard error. Every outside text in it has gone through shown().
void report(const std::string& line) {
  std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

const Factory* findFactory(const UUIDKey& id) {
  for (const Factory& factory : registry().factories)
    if (factory.id == id) return &factory;
  return nullptr;
}

// A UUID from an Info.plist string, or false.
bool parseUUID(CFTypeRef value, UUIDKey& key) {
  if (!CFStringFrom(value)) return false;
  CFRef<CFUUIDRef> uuid(CFUUIDCreateFromString(nullptr, static_cast<CFStringRef>(value)));
  if (!uuid) return false;
  key = keyOf(uuid.get());
  return true;
}

// The keys and values of a dictionary, in the dictionary's order.
void entriesOf(CFDictionaryRef dict, std::vector<const void*>& keys, std::vector<const void*>& values) {
  CFIndex n = CFDictionaryGetCount(dict);
  keys.assign(static_cast<size_t>(n), nullptr);
  values.assign(static_cast<size_t>(n), nullptr);
  if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
}

// Enters the factories and types of the bundle's Info.plist. Entries that are not UUID strings
// and factory names that are not strings are reported and skipped; a factory ID that another
// plug-in registered first stays with that plug-in.
void registerPlugIn(__CFBundle* bundle) {
  Registry& reg = registry();
  const std::string where = "CFPlugInCreate: " + shown(bundle->path) + ": ";
  CFTypeRef factories = CFDictionaryGetValue(bundle->info.get(), kCFPlugInFactoriesKey);
  std::vector<const void*> keys, values;
  if (CFIsType(factories, kCFRuntimeIDDictionary)) {
    entriesOf(static_cast<CFDictionaryRef>(factories), keys, values);
    for (size_t k = 0; k < keys.size(); ++k) {
      UUIDKey id;
      if (!parseUUID(keys[k], id) || !CFStringFrom(values[k])) {
        report(where + "skipped a CFPlugInFactories entry that is not a UUID string and a function name");
        continue;
      }
      if (findFactory(id)) {
        report(where + "factory " + shown(CFStringToUTF8(static_cast<CFStringRef>(keys[k]))) + " is already registered");
        continue;
      }
      reg.factories.push_back({id, CFStringToUTF8(static_cast<CFStringRef>(values[k])), bundle});
    }
  } else if (factories) {
    report(where + "CFPlugInFactories is not a dictionary");
  }

  CFTypeRef types = CFDictionaryGetValue(bundle->info.get(), kCFPlugInTypesKey);
  if (CFIsType(types, kCFRuntimeIDDictionary)) {
    entriesOf(static_cast<CFDictionaryRef>(types), keys, values);
    for (size_t k = 0; k < keys.size(); ++k) {
      UUIDKey type;
      if (!parseUUID(keys[k], type) || !CFIsType(values[k], kCFRuntimeIDArray)) {
        report(where + "skipped a CFPlugInTypes entry that is not a UUID string and an array");
        continue;
      }
      auto list = static_cast<CFArrayRef>(values[k]);
      CFIndex n = CFArrayGetCount(list);
      for (CFIndex i = 0; i < n; ++i) {
        UUIDKey factory;
        const Factory* known = parseUUID(CFArrayGetValueAtIndex(list, i), factory) ? findFactory(factory) : nullptr;
        // Only the plug-in's own factories serve its types.
        if (!known || known->plugIn != bundle) {
          report(where + "skipped a CFPlugInTypes factory that is not one of its CFPlugInFactories");
          continue;
        }
        bool listed = std::any_of(reg.types.begin(), reg.types.end(), [&](const TypeEntry& entry) {
          return entry.type == type && entry.factory == factory;
        });
        if (!listed) reg.types.push_back({type, factory, bundle});
      }
    }
  } else if (types) {
    report(where + "CFPlugInTypes is not a dictionary");
  }
  bundle->plugInRegistered = true;
}

// The factory IDs registered for the type (only those of plugIn when it is given).
CFArrayRef copyFactoriesForType(CFUUIDRef typeUUID, const __CFBundle* plugIn) {
  return PlatformBase::Guarded<CFArrayRef>(nullptr, [&]() -> CFArrayRef {
    CFRef<CFMutableArrayRef> result(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!result || !CFIsType(typeUUID, kCFRuntimeIDUUID)) return result.release();
    UUIDKey type = keyOf(typeUUID);
    for (const TypeEntry& entry : registry().types) {
      if (entry.type != type || (plugIn && entry.plugIn != plugIn)) continue;
      CFRef<CFUUIDRef> factory(createUUID(entry.factory));
      if (!factory) return nullptr;
      CFArrayAppendValue(result.get(), factory.get());
    }
    return result.release();
  });
}

}  // namespace

// --- Seam with bundles ----------------------------------------------------------------------

// Removes the bundle's factories and types; true when one of its factories has live instances.
bool CFPlugInForgetBundle(const __CFBundle* bundle) {
  bool busy = CFPlugInBundleHasInstances(bundle);
  Registry& reg = registry();
  std::erase_if(reg.factories, [&](const Factory& factory) { return factory.plugIn == bundle; });
  std::erase_if(reg.types, [&](const TypeEntry& entry) { return entry.plugIn == bundle; });
  return busy;
}

bool CFPlugInBundleHasInstances(const __CFBundle* bundle) {
  const Registry& reg = registry();
  for (const Factory& factory : reg.factories) {
    if (factory.plugIn != bundle) continue;
    auto found = reg.instances.find(factory.id);
    if (found != reg.instances.end() && found->second > 0) return true;
  }
  return false;
}

// --- Exported functions ---------------------------------------------------------------------

// Plug-ins are bundles: they share the bundle type.
CFTypeID CFPlugInGetTypeID(void) { return kCFRuntimeIDBundle; }

// Opens the bundle and, the first time, registers the factories and types of its Info.plist.
CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL) {
  CFBundleRef bundle = CFBundleCreate(allocator, plugInURL);
  if (!bundle) return nullptr;
  __CFBundle* object = CFBundleFrom(bundle);
  if (!object->plugInRegistered) {
    bool ok = PlatformBase::Guarded<bool>(false, [&] {
      registerPlugIn(object);
      return true;
    });
    if (!ok) {
      CFPlugInForgetBundle(object);
      CFRelease(bundle);
      return nullptr;
    }
  }
  return bundle;
}

CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn) { return CFBundleFrom(plugIn); }

CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID) { return copyFactoriesForType(typeUUID, nullptr); }

CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn) {
  const __CFBundle* bundle = CFBundleFrom(plugIn);
  if (!bundle) return CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
  return copyFactoriesForType(typeUUID, bundle);
}

// Loads the factory's plug-in code, looks its function up by name and calls it with the type.
// The plug-in is kept alive for the length of the call.
void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (!CFIsType(factoryUUID, kCFRuntimeIDUUID)) return nullptr;
  CFRef<CFBundleRef> plugIn;
  std::string function;
  bool found = PlatformBase::Guarded<bool>(false, [&] {
    const Factory* factory = findFactory(keyOf(factoryUUID));
    if (!factory) return false;
    plugIn = CFRef<CFBundleRef>::retain(const_cast<__CFBundle*>(factory->plugIn));
    function = factory->function;
    return true;
  });
  if (!found) return nullptr;
  CFRef<CFStringRef> name(CFStringCreateFromUTF8(function));
  void* symbol = name ? CFBundleGetFunctionPointerForName(plugIn.get(), name.get()) : nullptr;
  if (!symbol) {
    report("CFPlugInInstanceCreate: " + shown(CFBundleFrom(plugIn.get())->path) + ": no factory function " + shown(function));
    return nullptr;
  }
  auto make = reinterpret_cast<CFPlugInFactoryFunction>(symbol);
  try {
    return make(allocator, typeUUID);
  } catch (...) {
    report("CFPlugInInstanceCreate: factory function " + shown(function) + " threw an exception");
    return nullptr;
  }
}

// Counts one more live instance of the factory.
void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID) {
  if (!CFIsType(factoryID, kCFRuntimeIDUUID)) return;
  PlatformBase::GuardedVoid([&] { ++registry().instances[keyOf(factoryID)]; });
}

// Counts one live instance less; an unbalanced call is reported and ignored.
void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID) {
  if (!CFIsType(factoryID, kCFRuntimeIDUUID)) return;
  auto& instances = registry().instances;
  auto found = instances.find(keyOf(factoryID));
  if (found == instances.end()) {
    CFReportMisuse("CFPlugInRemoveInstanceForFactory", "the factory has no live instances");
    return;
  }
  if (--found->second <= 0) instances.erase(found);
}

CFIndex CFPlugInGetInstanceCountForFactory(CFUUIDRef factoryID) {
  if (!CFIsType(factoryID, kCFRuntimeIDUUID)) return 0;
  auto& instances = registry().instances;
  auto found = instances.find(keyOf(factoryID));
  return found == instances.end() ? 0 : found->second;
}
