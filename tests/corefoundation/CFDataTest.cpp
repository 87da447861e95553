// Data: copies, no-copy buffers and who frees them, and the edits of mutable data.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string bytesOf(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}
}  // namespace

TEST(CFData, CopiesUnlessToldNotTo) {
  UInt8 bytes[] = {1, 2, 3};
  CFRef<CFDataRef> copied(CFDataCreate(nullptr, bytes, 3));
  bytes[0] = 9;
  EXPECT_EQ(bytesOf(copied.get()), std::string("\x01\x02\x03", 3));

  // kCFAllocatorNull: the object uses the caller's bytes and leaves them with the caller.
  CFRef<CFDataRef> borrowed(CFDataCreateWithBytesNoCopy(nullptr, bytes, 3, kCFAllocatorNull));
  EXPECT_EQ(CFDataGetBytePtr(borrowed.get()), bytes);
  borrowed.reset();
  bytes[1] = 8;  // still ours

  // Any other deallocator hands the malloc'ed bytes over (a leak checker sees if they are not freed).
  auto* owned = static_cast<UInt8*>(std::malloc(4));
  std::memcpy(owned, "abcd", 4);
  CFRef<CFDataRef> adopted(CFDataCreateWithBytesNoCopy(nullptr, owned, 4, kCFAllocatorDefault));
  EXPECT_EQ(bytesOf(adopted.get()), "abcd");
  EXPECT_TRUE(CFEqual(adopted.get(), CFRef<CFDataRef>(CFDataCreate(nullptr, owned, 4)).get()));
  EXPECT_EQ(CFHash(adopted.get()), CFHash(CFRef<CFDataRef>(CFDataCreate(nullptr, owned, 4)).get()));

  CFRef<CFDataRef> same(CFDataCreateCopy(nullptr, copied.get()));
  EXPECT_EQ(same.get(), copied.get());  // an immutable copy is the object itself
  EXPECT_EQ(CFDataGetMutableBytePtr(const_cast<CFMutableDataRef>(copied.get())), nullptr);
  EXPECT_FALSE(CFDataCreate(nullptr, nullptr, 2));
  EXPECT_FALSE(CFDataCreate(nullptr, bytes, -1));
  EXPECT_EQ(CFDataGetLength(CFRef<CFDataRef>(CFDataCreate(nullptr, nullptr, 0)).get()), 0);
}

TEST(CFMutableData, EditsKeepEveryByteInPlace) {
  CFRef<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
  CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>("hello"), 5);
  CFDataReplaceBytes(data.get(), CFRangeMake(1, 3), reinterpret_cast<const UInt8*>("EY THER"), 7);
  EXPECT_EQ(bytesOf(data.get()), "hEY THERo");
  CFDataDeleteBytes(data.get(), CFRangeMake(0, 4));
  EXPECT_EQ(bytesOf(data.get()), "THERo");
  // Appending the object's own bytes reads them before the buffer moves.
  CFDataAppendBytes(data.get(), CFDataGetBytePtr(data.get()), CFDataGetLength(data.get()));
  EXPECT_EQ(bytesOf(data.get()), "THERoTHERo");
  CFDataSetLength(data.get(), 2);
  CFDataIncreaseLength(data.get(), 2);
  EXPECT_EQ(bytesOf(data.get()), std::string("TH\0\0", 4));
  CFDataReplaceBytes(data.get(), CFRangeMake(3, 5), reinterpret_cast<const UInt8*>("x"), 1);  // out of bounds: refused
  CFDataSetLength(data.get(), -1);
  EXPECT_EQ(CFDataGetLength(data.get()), 4);
  CFDataGetMutableBytePtr(data.get())[0] = 'Z';
  UInt8 out[2];
  CFDataGetBytes(data.get(), CFRangeMake(0, 2), out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "ZH");

  CFRef<CFDataRef> frozen(CFDataCreateCopy(nullptr, data.get()));
  CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>("!"), 1);
  EXPECT_EQ(CFDataGetLength(frozen.get()), 4);
  EXPECT_EQ(cftest::describe(frozen.get()), "<5a480000>");
}
