// Locale-formatted decimals and digit counts.
#include <Support/NumberText.h>

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" {

CFStringRef CreateLocalizedCFStringFromNumberWithDecimals(SInt32 value, UInt32 decimals) {
  CFRef<CFLocaleRef> locale(CFLocaleCopyCurrent());
  if (!locale) return nullptr;
  CFRef<CFNumberFormatterRef> formatter(CFNumberFormatterCreate(nullptr, locale.get(), kCFNumberFormatterDecimalStyle));
  if (!formatter) return nullptr;
  // The formatter caps the count itself; a 32-bit count passes through a 32-bit number clamped.
  SInt32 minimum = static_cast<SInt32>(std::min<UInt32>(decimals, INT32_MAX));
  CFRef<CFNumberRef> digits(CFNumberCreate(nullptr, kCFNumberSInt32Type, &minimum));
  CFNumberFormatterSetProperty(formatter.get(), kCFNumberFormatterMinFractionDigits, digits.get());
  if (decimals == 0) return CFNumberFormatterCreateStringWithValue(nullptr, formatter.get(), kCFNumberSInt32Type, &value);
  // Every 32-bit value is exact in a double, and so is the quotient's rounding to the nearest
  // double: 9999999 with one decimal shows 999999.9.
  double quotient = static_cast<double>(value) / std::pow(10.0, static_cast<double>(decimals));
  return CFNumberFormatterCreateStringWithValue(nullptr, formatter.get(), kCFNumberFloat64Type, &quotient);
}

SInt32 CountDigits(SInt32 value) {
  if (value == 0) return 1;
  // The magnitude in 64 bits, so that -2147483648 has one.
  double magnitude = std::fabs(static_cast<double>(static_cast<int64_t>(value)));
  // The small addend keeps exact powers of ten from falling one short.
  return static_cast<SInt32>(std::log10(magnitude) + 1.0 + 2.220446049250313e-16);
}

}  // extern "C"
