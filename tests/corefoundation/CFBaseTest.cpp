// The object model: retain/release, type IDs, equality, descriptions, CFShow and allocators.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

using cftest::str;

TEST(CFBase, RetainAndReleaseCountReferences) {
  // Held as a raw reference, not a CFRef, so that each retain and release below is explicit and
  // the counts are exact.
  CFStringRef s = CFStringCreateWithCString(nullptr, "counted", kCFStringEncodingUTF8);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  EXPECT_EQ(CFRetain(s), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(s);  // frees it; a leak checker sees if not

  // NULL is reported and ignored rather than crashing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CFRetain(nullptr), nullptr);
  CFRelease(nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("CFRelease"), std::string::npos);
}

TEST(CFBase, ConstantObjectsAreImmortal) {
  CFTypeRef constants[] = {kCFNull, kCFAllocatorDefault, kCFAllocatorNull, kCFBooleanFalse, CFSTR("constant")};
  for (CFTypeRef object : constants) {
    CFIndex count = CFGetRetainCount(object);
    // Two releases without a retain would use up an ordinary object's references; for a constant
    // the count must not move.
    CFRelease(object);
    CFRelease(object);
    EXPECT_EQ(CFGetRetainCount(object), count);
    EXPECT_NE(CFGetTypeID(object), 0u);
  }
  EXPECT_EQ(CFGetTypeID(kCFNull), CFNullGetTypeID());
  EXPECT_EQ(CFGetTypeID(nullptr), 0u);
}

TEST(CFBase, EqualityNeedsTheSameType) {
  // One string is a constant and the other made at run time, so this holds by contents, not by
  // address.
  EXPECT_TRUE(CFEqual(CFSTR("1"), str("1").get()));
  SInt32 one = 1;
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
  // The same value as a number is still unequal, because the types differ.
  EXPECT_FALSE(CFEqual(CFSTR("1"), number.get()));
  EXPECT_FALSE(CFEqual(CFSTR("1"), nullptr));
  EXPECT_TRUE(CFEqual(nullptr, nullptr));
  EXPECT_EQ(CFHash(nullptr), 0u);
}

TEST(CFBase, DescriptionsAndCFShow) {
  const struct {
    CFTypeRef object;
    const char* line;
  } cases[] = {
      {CFSTR("Expected PPD option not found: Duplex"), "Expected PPD option not found: Duplex\n"},
      {kCFBooleanTrue, "true\n"},
      {kCFNull, "<CFNull>\n"},
      {nullptr, "(null)\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    CFShow(c.object);
    // The expected lines include the newline that CFShow adds; a string is shown bare, without
    // quotes or type.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  EXPECT_EQ(cftest::describe(CFSTR("self")), "self");
  EXPECT_EQ(CFCopyDescription(nullptr), nullptr);
  CFRef<CFStringRef> name(CFCopyTypeIDDescription(CFDictionaryGetTypeID()));
  EXPECT_EQ(cftest::utf8(name.get()), "CFDictionary");
  // 9999 belongs to no registered type, so the generic name comes back instead of null.
  CFRef<CFStringRef> unknown(CFCopyTypeIDDescription(9999));
  EXPECT_EQ(cftest::utf8(unknown.get()), "CFType");
}

TEST(CFBase, AllocatorsUseTheCHeapExceptTheNullAllocator) {
  void* block = CFAllocatorAllocate(kCFAllocatorDefault, 32, 0);
  ASSERT_NE(block, nullptr);
  CFAllocatorDeallocate(kCFAllocatorDefault, block);
  EXPECT_EQ(CFAllocatorAllocate(kCFAllocatorNull, 32, 0), nullptr);
  // A null allocator means the default one, so it is the size of zero that gives null here, unlike
  // the line above, where the allocator itself refuses.
  EXPECT_EQ(CFAllocatorAllocate(nullptr, 0, 0), nullptr);
}
