// Four-character codes and Core Foundation strings as the tests write and read them.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <vector>

namespace testsupport {

// A four-character code from its characters, e.g. FourCC("SRVa").
constexpr OSType FourCC(const char (&s)[5]) { return PDE_FOUR_CHAR(s[0], s[1], s[2], s[3]); }

// A new string from UTF-8 text.
inline CFRef<CFStringRef> S(const char* utf8) {
  return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

// The UTF-8 text of s, whatever its length; "<null>" for NULL.
inline std::string Str(CFStringRef s) {
  if (!s) return "<null>";
  std::vector<char> buffer(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8)) + 1);
  if (!CFStringGetCString(s, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8)) return "<unconvertible>";
  return buffer.data();
}

}  // namespace testsupport
