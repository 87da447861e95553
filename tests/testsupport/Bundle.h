// The assembled Accounting.plugin that the tests open: ctest names it in PDE_BUNDLE_DIR (see
// tests/CMakeLists.txt). The one place that reads that variable.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <string>

namespace testsupport {

// The bundle's folder, or "" when PDE_BUNDLE_DIR is not set.
inline std::string AccountingBundleDir() {
  const char* dir = std::getenv("PDE_BUNDLE_DIR");
  return dir ? dir : "";
}

// The bundle opened (known to the process by its identifier, its code not loaded), or NULL.
inline CFRef<CFBundleRef> OpenAccountingBundle() {
  const std::string dir = AccountingBundleDir();
  if (dir.empty()) return CFRef<CFBundleRef>();
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(dir.c_str()),
                                                              static_cast<CFIndex>(dir.size()), true));
  if (!url) return CFRef<CFBundleRef>();
  return CFRef<CFBundleRef>(CFBundleCreate(kCFAllocatorDefault, url.get()));
}

// The bundle opened with its executable loaded, as the maker's other PDEs reach it, or NULL.
inline CFRef<CFBundleRef> LoadedAccountingBundle() {
  CFRef<CFBundleRef> bundle = OpenAccountingBundle();
  if (!bundle || !CFBundleLoadExecutable(bundle.get())) return CFRef<CFBundleRef>();
  return bundle;
}

}  // namespace testsupport
