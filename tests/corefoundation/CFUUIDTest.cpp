// UUIDs: parsing, text form, constant UUIDs and equality by bytes.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

using cftest::str;
using cftest::utf8;

// Checks that UUID text is parsed strictly, though in either case, and written back in upper case.
// It also checks that constant UUIDs are shared objects, that equality and hashing follow the 16
// bytes and not the address, and that random UUIDs carry the right marker bits. Text, bytes and
// objects are converted back and forth to show that nothing is lost.
TEST(CFUUID, ParsesOnlyTheCanonicalTextForm) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"BDB091F4-E57F-11D3-B5CC-0050E4603277", true},
      {"bdb091f4-e57f-11d3-b5cc-0050e4603277", true},
      {"BDB091F4-E57F-11D3-B5CC-0050E460327", false},    // short
      {"BDB091F4-E57F-11D3-B5CC-0050E46032777", false},  // long
      {"BDB091F4E-57F-11D3-B5CC-0050E4603277", false},   // hyphen misplaced
      {"BDB091F4-E57F-11D3-B5CC-0050E460327G", false},   // not hex
      {"{DB091F4-E57F-11D3-B5CC-0050E460327}", false},
      {"", false},
  };
  for (const auto& c : cases) {
    CFRef<CFUUIDRef> uuid(CFUUIDCreateFromString(nullptr, str(c.text).get()));
    EXPECT_EQ(static_cast<bool>(uuid), c.valid) << c.text;
    if (!uuid) continue;
    CFRef<CFStringRef> text(CFUUIDCreateString(nullptr, uuid.get()));
    // The two valid rows differ only in case, so one upper-case text fits both.
    EXPECT_EQ(utf8(text.get()), "BDB091F4-E57F-11D3-B5CC-0050E4603277");
  }
  EXPECT_FALSE(CFUUIDCreateFromString(nullptr, nullptr));
}

TEST(CFUUID, ConstantUUIDsAreInternedAndEqualToMadeOnesByBytes) {
  CFUUIDRef unknown = CFUUIDGetConstantUUIDWithBytes(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
  EXPECT_EQ(unknown, CFUUIDGetConstantUUIDWithBytes(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46));
  // Releasing a shared constant must not change its count, or one caller could destroy the object
  // for the others.
  CFIndex count = CFGetRetainCount(unknown);
  CFRelease(unknown);
  EXPECT_EQ(CFGetRetainCount(unknown), count);

  CFRef<CFUUIDRef> parsed(CFUUIDCreateFromString(nullptr, CFSTR("00000000-0000-0000-C000-000000000046")));
  // Parsing makes a separate object even when a constant with these bytes exists.
  EXPECT_NE(parsed.get(), unknown);
  EXPECT_TRUE(CFEqual(parsed.get(), unknown));
  EXPECT_EQ(CFHash(parsed.get()), CFHash(unknown));

  CFUUIDBytes bytes = CFUUIDGetUUIDBytes(unknown);
  EXPECT_EQ(bytes.byte8, 0xC0);
  EXPECT_EQ(bytes.byte15, 0x46);
  CFRef<CFUUIDRef> fromBytes(CFUUIDCreateFromUUIDBytes(nullptr, bytes));
  EXPECT_TRUE(CFEqual(fromBytes.get(), unknown));
  // Differs from the constant only in the last byte.
  CFRef<CFUUIDRef> other(CFUUIDCreateWithBytes(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x47));
  EXPECT_FALSE(CFEqual(other.get(), unknown));
}

TEST(CFUUID, RandomUUIDsAreVersionFourAndDistinct) {
  CFRef<CFUUIDRef> a(CFUUIDCreate(nullptr));
  CFRef<CFUUIDRef> b(CFUUIDCreate(nullptr));
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(CFEqual(a.get(), b.get()));
  CFUUIDBytes bytes = CFUUIDGetUUIDBytes(a.get());
  // The version is the upper half of byte 6. The variant is the top two bits of byte 8, binary 10,
  // so that byte lies between 0x80 and 0xBF.
  EXPECT_EQ(bytes.byte6 >> 4, 4);
  EXPECT_EQ(bytes.byte8 >> 6, 2);
  CFRef<CFStringRef> text(CFUUIDCreateString(nullptr, a.get()));
  CFRef<CFUUIDRef> again(CFUUIDCreateFromString(nullptr, text.get()));
  EXPECT_TRUE(CFEqual(again.get(), a.get()));
}
