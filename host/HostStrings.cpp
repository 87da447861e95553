/*
 * Converts text between Core Foundation strings and UTF-8, giving an empty or null result when a
 * conversion fails.
 */
#include "HostStrings.h"

#include <vector>

namespace host {

std::string ToUTF8(CFStringRef string) {
  if (!string) return {};
  CFIndex length = CFStringGetLength(string);
  // The size is a worst case of three bytes per UTF-16 unit: a length of 10 gives 30, plus the
  // terminating zero.
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(size));
  if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8)) return {};
  return std::string(buffer.data());
}

CFRef<CFStringRef> MakeCFString(std::string_view utf8) {
  return CFRef<CFStringRef>(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(utf8.data()),
                                                    static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false));
}

}  // namespace host
