// Numbers (integers up to 64 bits and floating point) and the two booleans.
#include "CFBaseInternal.h"

#include <CoreFoundation/CFNumber.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// --- Booleans -----------------------------------------------------------------------------------

struct __CFBoolean : CFObject {
  constexpr explicit __CFBoolean(bool v) : value(v) { immortal = true; }
  CFTypeID typeID() const override { return kCFRuntimeIDBoolean; }
  CFHashCode hash() const override { return value ? 1 : 0; }
  std::string describe() const override { return value ? "true" : "false"; }
  bool value;
};

namespace {
constinit __CFBoolean gTrue(true);
constinit __CFBoolean gFalse(false);
}  // namespace

const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;

// The type ID of booleans.
CFTypeID CFBooleanGetTypeID(void) { return kCFRuntimeIDBoolean; }

// The boolean's value; false for NULL or another type.
Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  if (!CFIsType(boolean, kCFRuntimeIDBoolean)) return false;
  return static_cast<const __CFBoolean*>(CFObjectFrom(boolean))->value;
}

// --- Numbers ------------------------------------------------------------------------------------

struct __CFNumber : CFObject {
  CFTypeID typeID() const override { return kCFRuntimeIDNumber; }
  bool equals(const CFObject* other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  CFNumberType type = kCFNumberSInt32Type;  // one of the six sized types
  bool isFloat = false;
  int64_t integer = 0;   // when !isFloat
  double real = 0.0;     // when isFloat (a Float32 is held exactly as a double)
};

namespace {

const __CFNumber* numberFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDNumber) ? static_cast<const __CFNumber*>(CFObjectFrom(ref)) : nullptr;
}

// The sized type that a C type name stands for; 0 for an unknown type. Long and CFIndex are
// 32-bit here, as they are in the interfaces that use them.
CFNumberType sizedType(CFNumberType type) {
  switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: return kCFNumberSInt8Type;
    case kCFNumberSInt16Type:
    case kCFNumberShortType: return kCFNumberSInt16Type;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    case kCFNumberLongType:
    case kCFNumberCFIndexType: return kCFNumberSInt32Type;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: return kCFNumberSInt64Type;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: return kCFNumberFloat32Type;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: return kCFNumberFloat64Type;
    default: return 0;
  }
}

CFIndex byteSize(CFNumberType sized) {
  switch (sized) {
    case kCFNumberSInt8Type: return 1;
    case kCFNumberSInt16Type: return 2;
    case kCFNumberSInt32Type:
    case kCFNumberFloat32Type: return 4;
    default: return 8;
  }
}

template <typename T>
T load(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void store(void* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

// Stores an integer into an integer type; false when it did not fit (the low bits are stored).
template <typename T>
bool storeInteger(void* out, int64_t value) {
  store<T>(out, static_cast<T>(value));
  return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

// Stores a real into an integer type, truncated toward zero and clamped into range; false when
// that lost a fraction or range (NaN stores 0).
template <typename T>
bool storeRealAsInteger(void* out, double value) {
  if (std::isnan(value)) {
    store<T>(out, T(0));
    return false;
  }
  double truncated = std::trunc(value);
  constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
  // 2^(bits-1) exactly, the first value above the range.
  constexpr double beyond = -lowest;
  T result;
  bool inRange = truncated >= lowest && truncated < beyond;
  if (inRange)
    result = static_cast<T>(truncated);
  else
    result = truncated < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  store<T>(out, result);
  return inRange && truncated == value;
}

// Orders an integer against a real exactly (no rounding of the integer through double).
CFComparisonResult compareIntegerToReal(int64_t i, double d) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (d >= kTwoTo63) return kCFCompareLessThan;
  if (d < -kTwoTo63) return kCFCompareGreaterThan;
  double whole = std::trunc(d);
  auto t = static_cast<int64_t>(whole);  // in range, so exact
  if (i != t) return i < t ? kCFCompareLessThan : kCFCompareGreaterThan;
  double fraction = d - whole;
  return fraction > 0 ? kCFCompareLessThan : (fraction < 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// Orders two numbers by value across integer and floating types; NaN equals NaN and comes
// before every other value.
CFComparisonResult compareNumbers(const __CFNumber* a, const __CFNumber* b) {
  if (!a->isFloat && !b->isFloat)
    return a->integer < b->integer ? kCFCompareLessThan : (a->integer > b->integer ? kCFCompareGreaterThan : kCFCompareEqualTo);
  bool nanA = a->isFloat && std::isnan(a->real), nanB = b->isFloat && std::isnan(b->real);
  if (nanA || nanB) return nanA == nanB ? kCFCompareEqualTo : (nanA ? kCFCompareLessThan : kCFCompareGreaterThan);
  if (!a->isFloat) return compareIntegerToReal(a->integer, b->real);
  if (!b->isFloat) {
    CFComparisonResult reversed = compareIntegerToReal(b->integer, a->real);
    return static_cast<CFComparisonResult>(-reversed);
  }
  return a->real < b->real ? kCFCompareLessThan : (a->real > b->real ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// True when the real holds exactly the integer.
bool sameValue(int64_t i, double d) { return !std::isnan(d) && compareIntegerToReal(i, d) == kCFCompareEqualTo; }

}  // namespace

// Numbers are equal when their values are, whatever their types (1 equals 1.0).
bool __CFNumber::equals(const CFObject* other) const {
  return compareNumbers(this, static_cast<const __CFNumber*>(other)) == kCFCompareEqualTo;
}

// Integral values hash as integers so that equal numbers of different types hash alike.
CFHashCode __CFNumber::hash() const {
  int64_t whole = integer;
  if (isFloat) {
    if (std::isnan(real)) return 0x7ff8;
    double truncated = std::trunc(real);
    if (truncated != real || !(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
      return CFHashBytes(&real, sizeof real);
    whole = static_cast<int64_t>(truncated);
  }
  return CFHashBytes(&whole, sizeof whole);
}

// The value in decimal, reals in their shortest exact form ("1.5", "0.1").
std::string __CFNumber::describe() const {
  char text[64];
  std::to_chars_result result;
  if (!isFloat)
    result = std::to_chars(text, text + sizeof text, integer);
  else if (type == kCFNumberFloat32Type)
    result = std::to_chars(text, text + sizeof text, static_cast<float>(real));
  else
    result = std::to_chars(text, text + sizeof text, real);
  return std::string(text, result.ptr);
}

// The type ID of numbers.
CFTypeID CFNumberGetTypeID(void) { return kCFRuntimeIDNumber; }

// A new number from the value that valuePtr points to, read as theType.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  CFNumberType sized = sizedType(theType);
  if (!sized || !valuePtr) return nullptr;
  auto* number = new (std::nothrow) __CFNumber();
  if (!number) return nullptr;
  number->type = sized;
  switch (sized) {
    case kCFNumberSInt8Type: number->integer = load<int8_t>(valuePtr); break;
    case kCFNumberSInt16Type: number->integer = load<int16_t>(valuePtr); break;
    case kCFNumberSInt32Type: number->integer = load<int32_t>(valuePtr); break;
    case kCFNumberSInt64Type: number->integer = load<int64_t>(valuePtr); break;
    case kCFNumberFloat32Type:
      number->isFloat = true;
      number->real = load<float>(valuePtr);
      break;
    default:
      number->isFloat = true;
      number->real = load<double>(valuePtr);
      break;
  }
  return number;
}

// The sized type the number holds (kCFNumberSInt32Type for an int, a long or a CFIndex).
CFNumberType CFNumberGetType(CFNumberRef number) {
  const __CFNumber* n = numberFrom(number);
  return n ? n->type : 0;
}

// Bytes of the number's own type.
CFIndex CFNumberGetByteSize(CFNumberRef number) {
  const __CFNumber* n = numberFrom(number);
  return n ? byteSize(n->type) : 0;
}

// True for Float32 and Float64 numbers.
Boolean CFNumberIsFloatType(CFNumberRef number) {
  const __CFNumber* n = numberFrom(number);
  return n && n->isFloat;
}

// Converts the value into theType at valuePtr; false when that lost range or precision (a
// value is still stored: truncated, clamped or rounded).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  const __CFNumber* n = numberFrom(number);
  CFNumberType sized = sizedType(theType);
  if (!n || !sized || !valuePtr) return false;
  if (!n->isFloat) {
    int64_t v = n->integer;
    switch (sized) {
      case kCFNumberSInt8Type: return storeInteger<int8_t>(valuePtr, v);
      case kCFNumberSInt16Type: return storeInteger<int16_t>(valuePtr, v);
      case kCFNumberSInt32Type: return storeInteger<int32_t>(valuePtr, v);
      case kCFNumberSInt64Type: return storeInteger<int64_t>(valuePtr, v);
      case kCFNumberFloat32Type: {
        float f = static_cast<float>(v);
        store(valuePtr, f);
        return sameValue(v, f);
      }
      default: {
        double d = static_cast<double>(v);
        store(valuePtr, d);
        return sameValue(v, d);
      }
    }
  }
  double v = n->real;
  switch (sized) {
    case kCFNumberSInt8Type: return storeRealAsInteger<int8_t>(valuePtr, v);
    case kCFNumberSInt16Type: return storeRealAsInteger<int16_t>(valuePtr, v);
    case kCFNumberSInt32Type: return storeRealAsInteger<int32_t>(valuePtr, v);
    case kCFNumberSInt64Type: return storeRealAsInteger<int64_t>(valuePtr, v);
    case kCFNumberFloat32Type: {
      float f;
      if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
        f = v < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
      else
        f = static_cast<float>(v);
      store(valuePtr, f);
      return static_cast<double>(f) == v || (std::isnan(v) && std::isnan(f));
    }
    default:
      store(valuePtr, v);
      return true;
  }
}

// Orders two numbers by value.
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*) {
  const __CFNumber* a = numberFrom(number);
  const __CFNumber* b = numberFrom(otherNumber);
  if (!a || !b) return a == b ? kCFCompareEqualTo : (a ? kCFCompareGreaterThan : kCFCompareLessThan);
  return compareNumbers(a, b);
}
