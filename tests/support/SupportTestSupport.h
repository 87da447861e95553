// Helpers of the support library's tests: strings, a scratch folder, environment variables
// set for one test, and the fixture bundle of localized texts.
#pragma once

#include "TempFolder.h"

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

// A four-character code from its characters, e.g. FourCC("hist").
constexpr UInt32 FourCC(const char (&s)[5]) { return PDE_FOUR_CHAR(s[0], s[1], s[2], s[3]); }

inline CFRef<CFStringRef> S(const char* utf8) {
  return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

inline std::string Str(CFStringRef s) {
  if (!s) return "<null>";
  char buffer[2048];
  if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<unconvertible>";
  return buffer;
}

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
