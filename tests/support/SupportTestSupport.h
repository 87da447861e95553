// Helpers of the support library's tests: strings, a scratch folder, environment variables
// set for one test, and the fixture bundle of localized texts.
#pragma once

#include "testsupport/TempFolder.h"
#include "testsupport/Text.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "common/ScopedVariable.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace supporttest {

using testsupport::FourCC;
using testsupport::S;
using testsupport::Str;

inline std::string DataPath(const std::string& name) { return std::string(SUPPORT_TEST_DATA) + "/" + name; }

using testsupport::TempFolder;

using testenv::ScopedVariable;

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bundle of localized texts in data/Maps.bundle.
inline CFRef<CFBundleRef> MapsBundle() {
  std::string path = DataPath("Maps.bundle");
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                              static_cast<CFIndex>(path.size()), true));
  return CFRef<CFBundleRef>(CFBundleCreate(nullptr, url.get()));
}

}  // namespace supporttest
