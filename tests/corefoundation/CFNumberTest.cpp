// Numbers and booleans: conversions that report loss, types, equality across types, hashing.
#include "corefoundation/cf_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A number of the type holding value (converted to that C type first).
CFRef<CFNumberRef> number(CFNumberType type, long double value) {
  unsigned char storage[16] = {};
  auto put = [&](auto v) { std::memcpy(storage, &v, sizeof v); };
  switch (type) {
    case kCFNumberSInt8Type: case kCFNumberCharType: put(static_cast<int8_t>(value)); break;
    case kCFNumberSInt16Type: case kCFNumberShortType: put(static_cast<int16_t>(value)); break;
    case kCFNumberSInt32Type: case kCFNumberIntType: case kCFNumberLongType: case kCFNumberCFIndexType:
      put(static_cast<int32_t>(value));
      break;
    case kCFNumberSInt64Type: case kCFNumberLongLongType: put(static_cast<int64_t>(value)); break;
    case kCFNumberFloat32Type: case kCFNumberFloatType: put(static_cast<float>(value)); break;
    default: put(static_cast<double>(value)); break;
  }
  return CFRef<CFNumberRef>(CFNumberCreate(nullptr, type, storage));
}

// The number read as type, widened to long double for comparison.
long double valueAs(CFNumberRef n, CFNumberType type, bool& ok) {
  unsigned char storage[16] = {};
  ok = CFNumberGetValue(n, type, storage);
  auto get = [&](auto v) {
    std::memcpy(&v, storage, sizeof v);
    return static_cast<long double>(v);
  };
  switch (type) {
    case kCFNumberSInt8Type: case kCFNumberCharType: return get(int8_t());
    case kCFNumberSInt16Type: case kCFNumberShortType: return get(int16_t());
    case kCFNumberSInt32Type: case kCFNumberIntType: case kCFNumberLongType: case kCFNumberCFIndexType: return get(int32_t());
    case kCFNumberSInt64Type: case kCFNumberLongLongType: return get(int64_t());
    case kCFNumberFloat32Type: case kCFNumberFloatType: return get(float());
    default: return get(double());
  }
}

}  // namespace

TEST(CFNumberGetValue, ReportsLossOfRangeOrPrecision) {
  const struct {
    CFNumberType from;
    long double in;
    CFNumberType to;
    bool exact;
    long double out;
  } cases[] = {
      {kCFNumberSInt32Type, 100, kCFNumberSInt8Type, true, 100},
      {kCFNumberSInt32Type, 300, kCFNumberSInt8Type, false, 44},  // low bits
      {kCFNumberSInt32Type, -1, kCFNumberSInt64Type, true, -1},
      {kCFNumberSInt64Type, 1LL << 40, kCFNumberSInt32Type, false, 0},
      {kCFNumberCharType, -5, kCFNumberIntType, true, -5},
      {kCFNumberLongType, 5, kCFNumberCFIndexType, true, 5},
      {kCFNumberSInt32Type, 7, kCFNumberFloat64Type, true, 7},
      {kCFNumberSInt32Type, 16777217, kCFNumberFloat32Type, false, 16777216},
      {kCFNumberSInt64Type, (1LL << 53) + 1, kCFNumberFloat64Type, false, static_cast<long double>(1LL << 53)},
      {kCFNumberFloat64Type, 2.0, kCFNumberSInt32Type, true, 2},
      {kCFNumberFloat64Type, 1.5, kCFNumberSInt32Type, false, 1},
      {kCFNumberFloat64Type, -2.7, kCFNumberSInt32Type, false, -2},
      {kCFNumberFloat64Type, 1e20, kCFNumberSInt32Type, false, INT32_MAX},
      {kCFNumberFloat64Type, -1e20, kCFNumberSInt64Type, false, static_cast<long double>(INT64_MIN)},
      {kCFNumberFloat64Type, 0.5, kCFNumberFloat32Type, true, 0.5},
      {kCFNumberFloat64Type, 0.1, kCFNumberFloat32Type, false, static_cast<long double>(0.1f)},
      {kCFNumberFloat32Type, 0.1f, kCFNumberFloat64Type, true, static_cast<long double>(0.1f)},
      {kCFNumberFloat64Type, 1e40, kCFNumberFloat32Type, false, std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    auto n = number(c.from, c.in);
    ASSERT_TRUE(n);
    bool ok = !c.exact;
    long double out = valueAs(n.get(), c.to, ok);
    EXPECT_EQ(ok, c.exact) << static_cast<double>(c.in) << " from " << c.from << " to " << c.to;
    EXPECT_EQ(out, c.out) << static_cast<double>(c.in) << " from " << c.from << " to " << c.to;
  }

  auto nan = number(kCFNumberFloat64Type, NAN);
  bool ok = true;
  EXPECT_EQ(valueAs(nan.get(), kCFNumberSInt32Type, ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(std::isnan(valueAs(nan.get(), kCFNumberFloat32Type, ok)));
  EXPECT_TRUE(ok);
}

TEST(CFNumberCreate, NormalizesTypesAndRefusesBadArguments) {
  const struct {
    CFNumberType given;
    CFNumberType type;
    CFIndex size;
    bool isFloat;
  } cases[] = {
      {kCFNumberCharType, kCFNumberSInt8Type, 1, false},      {kCFNumberShortType, kCFNumberSInt16Type, 2, false},
      {kCFNumberIntType, kCFNumberSInt32Type, 4, false},      {kCFNumberLongType, kCFNumberSInt32Type, 4, false},
      {kCFNumberCFIndexType, kCFNumberSInt32Type, 4, false},  {kCFNumberLongLongType, kCFNumberSInt64Type, 8, false},
      {kCFNumberFloatType, kCFNumberFloat32Type, 4, true},    {kCFNumberDoubleType, kCFNumberFloat64Type, 8, true},
  };
  for (const auto& c : cases) {
    auto n = number(c.given, 1);
    EXPECT_EQ(CFNumberGetType(n.get()), c.type);
    EXPECT_EQ(CFNumberGetByteSize(n.get()), c.size);
    EXPECT_EQ(static_cast<bool>(CFNumberIsFloatType(n.get())), c.isFloat);
  }
  SInt32 value = 1;
  EXPECT_FALSE(CFNumberCreate(nullptr, 99, &value));
  EXPECT_FALSE(CFNumberCreate(nullptr, kCFNumberSInt32Type, nullptr));
  EXPECT_FALSE(CFNumberGetValue(nullptr, kCFNumberSInt32Type, &value));
}

TEST(CFNumberEquality, ComparesValuesAcrossTypesAndHashesAlike) {
  auto one = number(kCFNumberSInt32Type, 1);
  auto oneReal = number(kCFNumberFloat64Type, 1.0);
  auto oneByte = number(kCFNumberSInt8Type, 1);
  auto oneAndHalf = number(kCFNumberFloat32Type, 1.5);
  EXPECT_TRUE(CFEqual(one.get(), oneReal.get()));
  EXPECT_TRUE(CFEqual(one.get(), oneByte.get()));
  EXPECT_EQ(CFHash(one.get()), CFHash(oneReal.get()));
  EXPECT_EQ(CFHash(one.get()), CFHash(oneByte.get()));
  EXPECT_FALSE(CFEqual(one.get(), oneAndHalf.get()));
  EXPECT_EQ(CFNumberCompare(one.get(), oneAndHalf.get(), nullptr), kCFCompareLessThan);
  EXPECT_EQ(CFNumberCompare(oneAndHalf.get(), oneReal.get(), nullptr), kCFCompareGreaterThan);

  // INT64_MAX and 2^63 differ by one: compared exactly, not through double.
  auto maximum = number(kCFNumberSInt64Type, static_cast<long double>(INT64_MAX));
  auto twoTo63 = number(kCFNumberFloat64Type, 9223372036854775808.0);
  EXPECT_FALSE(CFEqual(maximum.get(), twoTo63.get()));
  EXPECT_EQ(CFNumberCompare(maximum.get(), twoTo63.get(), nullptr), kCFCompareLessThan);

  EXPECT_FALSE(CFEqual(one.get(), kCFBooleanTrue));  // a boolean is not a number
  EXPECT_EQ(cftest::describe(oneAndHalf.get()), "1.5");
  EXPECT_EQ(cftest::describe(number(kCFNumberFloat32Type, 0.1f).get()), "0.1");
}

TEST(CFBoolean, ConstantsAreImmortal) {
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  EXPECT_FALSE(CFBooleanGetValue(nullptr));
  EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
  CFIndex count = CFGetRetainCount(kCFBooleanTrue);
  CFRelease(kCFBooleanTrue);
  CFRelease(kCFBooleanTrue);
  EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), count);
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
}
