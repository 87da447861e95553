// The assembled bundle as the maker's other PDEs reach it, for the tests that look its exported
// names up: created from PDE_BUNDLE_DIR with its executable loaded, or NULL.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <cstring>

inline CFRef<CFBundleRef> LoadedAccountingBundle() {
  const char* dir = std::getenv("PDE_BUNDLE_DIR");
  if (!dir) return CFRef<CFBundleRef>();
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(dir),
                                                              static_cast<CFIndex>(std::strlen(dir)), true));
  CFRef<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  if (!bundle || !CFBundleLoadExecutable(bundle.get())) return CFRef<CFBundleRef>();
  return bundle;
}
