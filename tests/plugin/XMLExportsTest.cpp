// The XML entity unescaper is reachable by name in the assembled bundle and works through the
// pointer found there, as the maker's other PDEs call it.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(BundleExports, XMLUnescapingIsExported) {
  const char* dir = std::getenv("PDE_BUNDLE_DIR");
  ASSERT_NE(dir, nullptr);
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(dir),
                                                              static_cast<CFIndex>(std::strlen(dir)), true));
  CFRef<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  ASSERT_TRUE(bundle);
  ASSERT_TRUE(CFBundleLoadExecutable(bundle.get()));
  const char* const names[] = {"XMLCreateStringByUnescapingEntities"};
  for (const char* name : names) {
    CFRef<CFStringRef> symbol(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    EXPECT_NE(CFBundleGetFunctionPointerForName(bundle.get(), symbol.get()), nullptr) << name;
  }

  using Unescape = CFMutableStringRef (*)(CFAllocatorRef, CFStringRef, CFDictionaryRef);
  auto unescape = reinterpret_cast<Unescape>(
      CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("XMLCreateStringByUnescapingEntities")));
  ASSERT_NE(unescape, nullptr);
  CFRef<CFMutableStringRef> result(unescape(nullptr, CFSTR("a&lt;b&#x41;"), nullptr));
  ASSERT_TRUE(result);
  EXPECT_EQ(CFStringCompare(result.get(), CFSTR("a<bA"), 0), kCFCompareEqualTo);
}
