// Numbers and booleans: conversions that report loss, types, equality across types, hashing.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A value given or expected in a table: an integer or a real. Kept apart rather than in a long
// double so that the tests mean the same under valgrind, which computes long doubles as doubles.
struct Value {
  // Tells which of the two fields below counts; I() and R() leave the other at zero.
  bool real;
  int64_t i;
  double d;
};
Value I(int64_t i) { return {false, i, 0}; }
Value R(double d) { return {true, 0, d}; }

// Lists both the fixed-width names and the C names, because the tables use either. It checks that
// valueAs returned the kind of value the requested type calls for.
bool isRealType(CFNumberType type) {
  return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type || type == kCFNumberFloatType ||
         type == kCFNumberDoubleType;
}

// A number of the type holding value (converted to that C type first).
CFRef<CFNumberRef> number(CFNumberType type, Value value) {
  // Sixteen bytes is more than the widest value stored, which takes eight. Copying with memcpy
  // puts exactly the bytes of the C type at the start, where CFNumberCreate reads them, with no
  // cast between pointer types.
  unsigned char storage[16] = {};
  auto put = [&](auto v) { std::memcpy(storage, &v, sizeof v); };
  // Integer types are only ever given integers, real types either.
  int64_t i = value.i;
  // An integer may be given for a real type and is converted here. The reverse does not work: a
  // real given for an integer type would store its i, which is 0.
  double d = value.real ? value.d : static_cast<double>(value.i);
  // The width written must match what the library reads for the type. Long and CFIndex count as 32
  // bits here, so they share the int32_t case; types not listed are stored as a double.
  switch (type) {
    case kCFNumberSInt8Type: case kCFNumberCharType: put(static_cast<int8_t>(i)); break;
    case kCFNumberSInt16Type: case kCFNumberShortType: put(static_cast<int16_t>(i)); break;
    case kCFNumberSInt32Type: case kCFNumberIntType: case kCFNumberLongType: case kCFNumberCFIndexType:
      put(static_cast<int32_t>(i));
      break;
    case kCFNumberSInt64Type: case kCFNumberLongLongType: put(i); break;
    case kCFNumberFloat32Type: case kCFNumberFloatType: put(static_cast<float>(d)); break;
    default: put(d); break;
  }
  return CFRef<CFNumberRef>(CFNumberCreate(nullptr, type, storage));
}

// The number read as type.
Value valueAs(CFNumberRef n, CFNumberType type, bool& ok) {
  // Zeroed first, so that a call that writes nothing reads back as 0 instead of stray stack bytes.
  unsigned char storage[16] = {};
  // The value is decoded even when this is false, since a lossy conversion still delivers a result
  // that the tests compare.
  ok = CFNumberGetValue(n, type, storage);
  // The argument serves only to name the type: get(int8_t()) overwrites its copy with the first
  // byte of storage.
  auto get = [&](auto v) {
    std::memcpy(&v, storage, sizeof v);
    return v;
  };
  switch (type) {
    case kCFNumberSInt8Type: case kCFNumberCharType: return I(get(int8_t()));
    case kCFNumberSInt16Type: case kCFNumberShortType: return I(get(int16_t()));
    case kCFNumberSInt32Type: case kCFNumberIntType: case kCFNumberLongType: case kCFNumberCFIndexType: return I(get(int32_t()));
    case kCFNumberSInt64Type: case kCFNumberLongLongType: return I(get(int64_t()));
    case kCFNumberFloat32Type: case kCFNumberFloatType: return R(get(float()));
    default: return R(get(double()));
  }
}

std::string show(Value v) { return v.real ? std::to_string(v.d) : std::to_string(v.i); }

}  // namespace

// False means the value changed, not that nothing was written. Integers keep their low bits: 300
// is 0x12C, so eight bits leave 0x2C, which is 44. Reals are cut toward zero (-2.7 gives -2) and
// held at the nearest limit when out of range (1e20 gives INT32_MAX). A float has 24 significant
// bits, so 16777217 becomes 16777216.
TEST(CFNumberGetValue, ReportsLossOfRangeOrPrecision) {
  const struct {
    CFNumberType from;
    Value in;
    CFNumberType to;
    bool exact;
    Value out;
  } cases[] = {
      {kCFNumberSInt32Type, I(100), kCFNumberSInt8Type, true, I(100)},
      {kCFNumberSInt32Type, I(300), kCFNumberSInt8Type, false, I(44)},  // low bits
      {kCFNumberSInt32Type, I(-1), kCFNumberSInt64Type, true, I(-1)},
      {kCFNumberSInt64Type, I(1LL << 40), kCFNumberSInt32Type, false, I(0)},
      {kCFNumberCharType, I(-5), kCFNumberIntType, true, I(-5)},
      {kCFNumberLongType, I(5), kCFNumberCFIndexType, true, I(5)},
      {kCFNumberSInt32Type, I(7), kCFNumberFloat64Type, true, R(7)},
      {kCFNumberSInt32Type, I(16777217), kCFNumberFloat32Type, false, R(16777216)},
      {kCFNumberSInt64Type, I((1LL << 53) + 1), kCFNumberFloat64Type, false, R(9007199254740992.0)},
      {kCFNumberSInt64Type, I(INT64_MAX), kCFNumberFloat64Type, false, R(9223372036854775808.0)},
      {kCFNumberFloat64Type, R(2.0), kCFNumberSInt32Type, true, I(2)},
      {kCFNumberFloat64Type, R(1.5), kCFNumberSInt32Type, false, I(1)},
      {kCFNumberFloat64Type, R(-2.7), kCFNumberSInt32Type, false, I(-2)},
      {kCFNumberFloat64Type, R(1e20), kCFNumberSInt32Type, false, I(INT32_MAX)},
      {kCFNumberFloat64Type, R(-1e20), kCFNumberSInt64Type, false, I(INT64_MIN)},
      {kCFNumberFloat64Type, R(0.5), kCFNumberFloat32Type, true, R(0.5)},
      {kCFNumberFloat64Type, R(0.1), kCFNumberFloat32Type, false, R(0.1f)},
      {kCFNumberFloat32Type, R(0.1f), kCFNumberFloat64Type, true, R(0.1f)},
      {kCFNumberFloat64Type, R(1e40), kCFNumberFloat32Type, false, R(std::numeric_limits<float>::infinity())},
  };
  for (const auto& c : cases) {
    auto n = number(c.from, c.in);
    ASSERT_TRUE(n);
    // Starts as the wrong answer, so the check below passes only if the call really set it.
    bool ok = !c.exact;
    Value out = valueAs(n.get(), c.to, ok);
    std::string where = show(c.in) + " from type " + std::to_string(c.from) + " to type " + std::to_string(c.to);
    EXPECT_EQ(ok, c.exact) << where;
    EXPECT_EQ(out.real, isRealType(c.to));
    if (out.real) {
      // An exact comparison on purpose: the expected values are what the conversion must give to
      // the last bit, and infinity equals itself.
      EXPECT_EQ(out.d, c.out.d) << where;
    } else {
      EXPECT_EQ(out.i, c.out.i) << where;
    }
  }

  // NaN is unequal even to itself, so it cannot go through the table's comparison. As an integer
  // it becomes 0 and counts as loss; as a float it stays NaN and does not.
  auto nan = number(kCFNumberFloat64Type, R(NAN));
  bool ok = true;
  EXPECT_EQ(valueAs(nan.get(), kCFNumberSInt32Type, ok).i, 0);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(std::isnan(valueAs(nan.get(), kCFNumberFloat32Type, ok).d));
  EXPECT_TRUE(ok);
}

// The C type names are stored as fixed-width types, so a number reports the type it was turned
// into, not the one it was given. Long and CFIndex both come back as four-byte integers.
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
    // The integer 1 is used for the two real types as well; number() turns it into 1.0 for them.
    auto n = number(c.given, I(1));
    EXPECT_EQ(CFNumberGetType(n.get()), c.type);
    EXPECT_EQ(CFNumberGetByteSize(n.get()), c.size);
    EXPECT_EQ(static_cast<bool>(CFNumberIsFloatType(n.get())), c.isFloat);
  }
  SInt32 value = 1;
  EXPECT_FALSE(CFNumberCreate(nullptr, 99, &value));
  EXPECT_FALSE(CFNumberCreate(nullptr, kCFNumberSInt32Type, nullptr));
  EXPECT_FALSE(CFNumberGetValue(nullptr, kCFNumberSInt32Type, &value));
}

// Numbers that are equal must hash alike, or a dictionary could miss a key stored as another type.
// Here 1 is held as a 32-bit integer, a double and a single byte.
TEST(CFNumberEquality, ComparesValuesAcrossTypesAndHashesAlike) {
  auto one = number(kCFNumberSInt32Type, I(1));
  auto oneReal = number(kCFNumberFloat64Type, R(1.0));
  auto oneByte = number(kCFNumberSInt8Type, I(1));
  auto oneAndHalf = number(kCFNumberFloat32Type, R(1.5));
  EXPECT_TRUE(CFEqual(one.get(), oneReal.get()));
  EXPECT_TRUE(CFEqual(one.get(), oneByte.get()));
  EXPECT_EQ(CFHash(one.get()), CFHash(oneReal.get()));
  EXPECT_EQ(CFHash(one.get()), CFHash(oneByte.get()));
  EXPECT_FALSE(CFEqual(one.get(), oneAndHalf.get()));
  EXPECT_EQ(CFNumberCompare(one.get(), oneAndHalf.get(), nullptr), kCFCompareLessThan);
  EXPECT_EQ(CFNumberCompare(oneAndHalf.get(), oneReal.get(), nullptr), kCFCompareGreaterThan);

  // INT64_MAX and 2^63 differ by one: compared exactly, not through double.
  auto maximum = number(kCFNumberSInt64Type, I(INT64_MAX));
  // Turned into a double, INT64_MAX would round up to this very value and the two would look
  // equal.
  auto twoTo63 = number(kCFNumberFloat64Type, R(9223372036854775808.0));
  EXPECT_FALSE(CFEqual(maximum.get(), twoTo63.get()));
  EXPECT_EQ(CFNumberCompare(maximum.get(), twoTo63.get(), nullptr), kCFCompareLessThan);

  EXPECT_FALSE(CFEqual(one.get(), kCFBooleanTrue));  // a boolean is not a number
  EXPECT_EQ(cftest::describe(oneAndHalf.get()), "1.5");
  // The float nearest to 0.1 prints as 0.100000001... when widened to a double, so the description
  // has to use the float's own precision.
  EXPECT_EQ(cftest::describe(number(kCFNumberFloat32Type, R(0.1f)).get()), "0.1");

  // Just below and above an integer, and the integer itself.
  auto three = number(kCFNumberSInt64Type, I(3));
  // Comparing only whole parts would fail here: 3.001 cut to 3 would equal three, and -0.5 cut to
  // 0 would equal zero. The fraction has to decide.
  EXPECT_EQ(CFNumberCompare(three.get(), number(kCFNumberFloat64Type, R(2.999)).get(), nullptr), kCFCompareGreaterThan);
  EXPECT_EQ(CFNumberCompare(three.get(), number(kCFNumberFloat64Type, R(3.001)).get(), nullptr), kCFCompareLessThan);
  EXPECT_EQ(CFNumberCompare(number(kCFNumberFloat64Type, R(-0.5)).get(), number(kCFNumberSInt8Type, I(0)).get(), nullptr),
            kCFCompareLessThan);
}

TEST(CFBoolean, ConstantsAreImmortal) {
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  EXPECT_FALSE(CFBooleanGetValue(nullptr));
  EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
  // Read before the releases and compared afterwards, so the test does not depend on which count
  // the constant reports.
  CFIndex count = CFGetRetainCount(kCFBooleanTrue);
  // Two releases without a retain would destroy an ordinary object; for the constants they must
  // have no effect.
  CFRelease(kCFBooleanTrue);
  CFRelease(kCFBooleanTrue);
  EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), count);
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
}
