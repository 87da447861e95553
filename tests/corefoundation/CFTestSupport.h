// Small helpers for the tests of the core Core Foundation types.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <string>
#include <vector>

namespace cftest {

// A new string from UTF-8 text (NULL when the text is not valid UTF-8).
inline CFRef<CFStringRef> str(const std::string& utf8) {
  return CFRef<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                                    static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false));
}

// The string's text as UTF-8 ("<null>" for NULL, "<unconvertible>" when it has a lone surrogate).
inline std::string utf8(CFStringRef s) {
  if (!s) return "<null>";
  CFIndex length = CFStringGetLength(s);
  CFIndex used = 0;
  CFIndex converted = CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used);
  if (converted != length) return "<unconvertible>";
  std::string out(static_cast<size_t>(used), '\0');
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(out.data()), used,
                   nullptr);
  return out;
}

// The string's UTF-16 code units.
inline std::u16string units(CFStringRef s) {
  std::u16string out(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(out.size())), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

// The description of an object as UTF-8.
inline std::string describe(CFTypeRef object) {
  CFRef<CFStringRef> text(CFCopyDescription(object));
  return utf8(text.get());
}

}  // namespace cftest
