// The bundle object, which is also the plug-in object, and the seam between bundles and the
// plug-in registry (not exported).
#pragma once

#include "CFBaseInternal.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFRef.h>

#include <map>
#include <string>
#include <vector>

struct __CFBundle : CFObject {
  CFTypeID typeID() const override { return kCFRuntimeIDBundle; }
  std::string describe() const override;
  ~__CFBundle() override;

  std::string path;                // absolute, symbolic links resolved, no trailing slash
  CFRef<CFURLRef> url;             // the bundle folder
  CFRef<CFDictionaryRef> info;     // Contents/Info.plist (empty for the main bundle)
  bool isMain = false;             // the program's folder: flat, no Contents
  void* handle = nullptr;          // dlopen handle while the executable is loaded
  bool plugInRegistered = false;   // its factories and types are in the plug-in registry

  bool localizationsScanned = false;
  std::vector<std::string> localizations;  // names of Resources/*.lproj, sorted
  // The lookup order of the localizations, and the user's languages and development region it
  // was worked out for.
  bool orderKnown = false;
  std::vector<std::string> order, orderRequested;
  std::string orderRegion;
  // Parsed strings tables by file path; a null entry remembers a table that is not there.
  std::map<std::string, CFRef<CFDictionaryRef>> tables;
};

// The object behind a bundle reference; nullptr when ref is NULL or not a bundle.
inline __CFBundle* CFBundleFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDBundle) ? static_cast<__CFBundle*>(CFMutableObjectFrom(ref)) : nullptr;
}

// Plug-in registry side (CFPlugIn.cpp).
// Drops the bundle's factories and types; true when a factory of it still has live instances,
// in which case its code must stay loaded.
bool CFPlugInForgetBundle(const __CFBundle* bundle);
// True when a factory registered by the bundle has live instances.
bool CFPlugInBundleHasInstances(const __CFBundle* bundle);
