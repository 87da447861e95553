// The XML entity unescaper is reachable by name in the assembled bundle and works through the
// pointer found there, as the maker's other PDEs call it.
#include "BundleExports.h"

#include <gtest/gtest.h>

TEST(BundleExports, XMLUnescapingIsExported) {
  CFRef<CFBundleRef> bundle = LoadedAccountingBundle();
  ASSERT_TRUE(bundle);
  using Unescape = CFMutableStringRef (*)(CFAllocatorRef, CFStringRef, CFDictionaryRef);
  auto unescape = reinterpret_cast<Unescape>(
      CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("XMLCreateStringByUnescapingEntities")));
  ASSERT_NE(unescape, nullptr);
  CFRef<CFMutableStringRef> result(unescape(nullptr, CFSTR("a&lt;b&#x41;"), nullptr));
  ASSERT_TRUE(result);
  EXPECT_EQ(CFStringCompare(result.get(), CFSTR("a<bA"), 0), kCFCompareEqualTo);
}
