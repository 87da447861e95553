// Helpers for the tests of URLs, property lists, bundles and plug-ins: scratch folders, file
// writing, environment overrides and string conversion.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cfio_test {

class TempDir : public testsupport::TempFolder {
 public:
  TempDir() : TempFolder("cfio-") {}
};

// Writes the bytes to the file, making its folders.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new string from UTF-8.
inline CFRef<CFStringRef> Str(const std::string& text) {
  return CFRef<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                    static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
}

// The string's UTF-8 text; "<null>" for NULL so that a missing result shows in a comparison.
inline std::string UTF8(CFStringRef string) {
  if (!string) return "<null>";
  CFIndex length = CFStringGetLength(string);
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::vector<char> buffer(static_cast<size_t>(size));
  if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8)) return "<unconvertible>";
  return buffer.data();
}

inline CFRef<CFURLRef> PathURL(const std::string& path, bool isDirectory) {
  return CFRef<CFURLRef>(CFURLCreateWithFileSystemPath(nullptr, Str(path).get(), kCFURLPOSIXPathStyle, isDirectory));
}

inline CFRef<CFDataRef> Data(const std::string& bytes) {
  return CFRef<CFDataRef>(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

inline std::string Bytes(CFDataRef data) {
  if (!data) return std::string();
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

// Sets (or, with nullopt, unsets) environment variables for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The four variables that choose the user's language, all set for one test.
inline ScopedEnv Languages(std::optional<std::string> language, std::optional<std::string> lang) {
  return ScopedEnv{{"LANGUAGE", language}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", lang}};
}

// An XML Info.plist with the given <key>/<value> pairs (values are XML elements).
inline std::string InfoPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : entries) xml += "  <key>" + key + "</key>" + value + "\n";
  return xml + "</dict>\n</plist>\n";
}

// Lines written to standard error while a test step ran.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace cfio_test
