// Number formatters over ICU's C number formatting (unum): one UNumberFormat per formatter,
// opened for the locale's identifier in the chosen style.
#include "CFLocaleInternal.h"
#include "CFStringInternal.h"

#include <CoreFoundation/CFNumberFormatter.h>

#include <unicode/unum.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

// Builds locale-aware number formatters, adjusts their digit counts, grouping and separators by
// string key, and turns numbers into text. A formatter holds one ICU handle, and property changes
// go straight into that handle, so they shape later output and can be read back from it. Keys
// reach ICU through a single lookup table that says whether each one is an attribute or a symbol.
// A number object is first unpacked to a double or a 64-bit integer, then takes the same path as a
// raw value; text comes back through a shared routine that sizes the buffer.
const CFStringRef kCFNumberFormatterMinFractionDigits = CFSTR("kCFNumberFormatterMinFractionDigits");
const CFStringRef kCFNumberFormatterMaxFractionDigits = CFSTR("kCFNumberFormatterMaxFractionDigits");
const CFStringRef kCFNumberFormatterMinIntegerDigits = CFSTR("kCFNumberFormatterMinIntegerDigits");
const CFStringRef kCFNumberFormatterMaxIntegerDigits = CFSTR("kCFNumberFormatterMaxIntegerDigits");
const CFStringRef kCFNumberFormatterUseGroupingSeparator = CFSTR("kCFNumberFormatterUseGroupingSeparator");
const CFStringRef kCFNumberFormatterDecimalSeparator = CFSTR("kCFNumberFormatterDecimalSeparator");
const CFStringRef kCFNumberFormatterGroupingSeparator = CFSTR("kCFNumberFormatterGroupingSeparator");

// Owns both the ICU handle and one reference to the locale; the destructor gives them back, so
// code that copies either pointer out must not close or release it.
struct __CFNumberFormatter : CFObject {
  ~__CFNumberFormatter() override {
    if (format) unum_close(format);
    if (locale) CFRelease(locale);
  }
  CFTypeID typeID() const override { return kCFRuntimeIDNumberFormatter; }

  UNumberFormat* format = nullptr;
  CFLocaleRef locale = nullptr;  // retained
  // Kept because the ICU handle can't give it back: the no-style and decimal styles both open as
  // UNUM_DECIMAL.
  CFNumberFormatterStyle style = kCFNumberFormatterNoStyle;
};

namespace {

// More digits than this say nothing about a 64-bit number or a double; ICU caps its own counts lower than a 32-bit value.
constexpr int32_t kMaxDigits = 100;

// Gives null for null or for an object of another type, which is how the exported calls that take
// a formatter turn down a bad argument.
__CFNumberFormatter* formatterFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDNumberFormatter) ? static_cast<__CFNumberFormatter*>(CFMutableObjectFrom(ref)) : nullptr;
}

// Leaves out untouched when it returns false, so callers may read it only after a true result.
bool styleFor(CFNumberFormatterStyle style, UNumberFormatStyle& out) {
  switch (style) {
    case kCFNumberFormatterNoStyle: out = UNUM_DECIMAL; return true;
    case kCFNumberFormatterDecimalStyle: out = UNUM_DECIMAL; return true;
    case kCFNumberFormatterCurrencyStyle: out = UNUM_CURRENCY; return true;
    case kCFNumberFormatterPercentStyle: out = UNUM_PERCENT; return true;
    case kCFNumberFormatterScientificStyle: out = UNUM_SCIENTIFIC; return true;
    default: return false;
  }
}

// The attribute and symbol behind a property key.
struct Property {
  CFStringRef key;
  // Selects which of the next two fields counts. The other one is a filler that the table rows
  // need for their shape, so test this flag before using either.
  bool isAttribute;
  UNumberFormatAttribute attribute;
  UNumberFormatSymbol symbol;
};

// Finds the row by string equality rather than by pointer, so a key built at run time works as
// well as the constants. The table is filled on the first call and the returned pointer stays
// valid for the life of the process.
const Property* propertyFor(CFStringRef key) {
  static const Property kProperties[] = {
      {kCFNumberFormatterMinFractionDigits, true, UNUM_MIN_FRACTION_DIGITS, UNUM_DECIMAL_SEPARATOR_SYMBOL},
      {kCFNumberFormatterMaxFractionDigits, true, UNUM_MAX_FRACTION_DIGITS, UNUM_DECIMAL_SEPARATOR_SYMBOL},
      {kCFNumberFormatterMinIntegerDigits, true, UNUM_MIN_INTEGER_DIGITS, UNUM_DECIMAL_SEPARATOR_SYMBOL},
      {kCFNumberFormatterMaxIntegerDigits, true, UNUM_MAX_INTEGER_DIGITS, UNUM_DECIMAL_SEPARATOR_SYMBOL},
      {kCFNumberFormatterUseGroupingSeparator, true, UNUM_GROUPING_USED, UNUM_DECIMAL_SEPARATOR_SYMBOL},
      {kCFNumberFormatterDecimalSeparator, false, UNUM_DECIMAL_ALWAYS_SHOWN, UNUM_DECIMAL_SEPARATOR_SYMBOL},
      {kCFNumberFormatterGroupingSeparator, false, UNUM_DECIMAL_ALWAYS_SHOWN, UNUM_GROUPING_SEPARATOR_SYMBOL},
  };
  // Rejects null and non-string keys before CFEqual sees them.
  if (!CFStringFrom(key)) return nullptr;
  for (const Property& p : kProperties)
    if (CFEqual(p.key, key)) return &p;
  return nullptr;
}

// The minimum and maximum of the same count travel together, as ICU keeps them.
void setDigits(UNumberFormat* format, UNumberFormatAttribute attribute, int32_t value) {
  // Done before the comparisons below, so that the partner count is measured against the value
  // really set.
  value = std::clamp<int32_t>(value, 0, kMaxDigits);
  unum_setAttribute(format, attribute, value);
  // The count set last wins and drags its partner along. With a maximum of 3, setting the minimum
  // to 5 raises the maximum to 5; setting the maximum to 2 afterwards lowers the minimum to 2.
  auto keep = [&](UNumberFormatAttribute min, UNumberFormatAttribute max) {
    if (attribute == min && unum_getAttribute(format, max) < value) unum_setAttribute(format, max, value);
    if (attribute == max && unum_getAttribute(format, min) > value) unum_setAttribute(format, min, value);
  };
  keep(UNUM_MIN_FRACTION_DIGITS, UNUM_MAX_FRACTION_DIGITS);
  keep(UNUM_MIN_INTEGER_DIGITS, UNUM_MAX_INTEGER_DIGITS);
}

// Runs one of ICU's formatting calls with a buffer that grows to what it asks for.
template <typename F>
CFStringRef formatWith(F&& call) {
  // Long enough for common results, so one call usually does. If ICU reports a length of 40, the
  // second pass gets 41 units, the extra one for the terminating zero.
  std::u16string text(32, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Must start fresh on each pass, because ICU calls do nothing when they are handed a status
    // that already holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
    // Only the first pass may retry; an overflow on the second falls through to the failure check
    // and gives null.
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
      text.assign(static_cast<size_t>(length) + 1, u'\0');
      continue;
    }
    if (U_FAILURE(status) || length < 0) return nullptr;
    // Cuts the unused tail and the terminator. A length of 0 is valid and gives an empty string,
    // not null.
    text.resize(static_cast<size_t>(length));
    return CFStringCreateFromUTF16(text);
  }
  return nullptr;
}

// Lists the C names next to the sized types because it is given the caller's own type constant,
// not the sized one that a number object stores.
bool isFloatType(CFNumberType type) {
  return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type || type == kCFNumberFloatType ||
         type == kCFNumberDoubleType;
}

}  // namespace

extern "C" {

CFTypeID CFNumberFormatterGetTypeID(void) { return kCFRuntimeIDNumberFormatter; }

CFNumberFormatterRef CFNumberFormatterCreate(CFAllocatorRef, CFLocaleRef locale, CFNumberFormatterStyle style) {
  const __CFLocale* l = CFLocaleFrom(locale);
  UNumberFormatStyle icuStyle;
  if (!l || !styleFor(style, icuStyle)) return nullptr;
  return PlatformBase::Guarded<CFNumberFormatterRef>(nullptr, [&]() -> CFNumberFormatterRef {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(icuStyle, nullptr, 0, l->identifier.c_str(), nullptr, &status);
    // Until the formatter object takes the handle over, each early return has to close it here.
    if (U_FAILURE(status) || !format) {
      if (format) unum_close(format);
      return nullptr;
    }
    auto* formatter = new (std::nothrow) __CFNumberFormatter();
    if (!formatter) {
      unum_close(format);
      return nullptr;
    }
    formatter->format = format;
    formatter->locale = static_cast<CFLocaleRef>(CFRetain(locale));
    formatter->style = style;
    if (style == kCFNumberFormatterNoStyle) {
      // Digits only: whole numbers, no separators.
      unum_setAttribute(format, UNUM_GROUPING_USED, 0);
      // Reals are rounded rather than cut, so 1234.6 becomes 1235. Both settings are only starting
      // values, which a later property call can change.
      unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, 0);
    }
    return formatter;
  });
}

// The result is borrowed: the formatter keeps its reference, so a caller that needs the locale for
// longer must retain it.
CFLocaleRef CFNumberFormatterGetLocale(CFNumberFormatterRef formatter) {
  const __CFNumberFormatter* f = formatterFrom(formatter);
  return f ? f->locale : nullptr;
}

// A bad formatter gives the same answer as a real one made with no style.
CFNumberFormatterStyle CFNumberFormatterGetStyle(CFNumberFormatterRef formatter) {
  const __CFNumberFormatter* f = formatterFrom(formatter);
  return f ? f->style : kCFNumberFormatterNoStyle;
}

// Unknown keys, null values and values of the wrong type leave the formatter as it was, without
// any report. Separators take a string, the grouping switch a boolean and the digit counts a
// number.
void CFNumberFormatterSetProperty(CFNumberFormatterRef formatter, CFStringRef key, CFTypeRef value) {
  __CFNumberFormatter* f = formatterFrom(formatter);
  const Property* p = propertyFor(key);
  if (!f || !p || !value) return;
  PlatformBase::GuardedVoid([&] {
    if (!p->isAttribute) {
      if (!CFStringFrom(value)) return;
      std::u16string_view units = CFStringUnits(static_cast<CFStringRef>(value));
      UErrorCode status = U_ZERO_ERROR;
      unum_setSymbol(f->format, p->symbol, reinterpret_cast<const UChar*>(units.data()),
                     static_cast<int32_t>(units.size()), &status);
      return;
    }
    if (p->attribute == UNUM_GROUPING_USED) {
      if (CFGetTypeID(value) == CFBooleanGetTypeID())
        unum_setAttribute(f->format, UNUM_GROUPING_USED, CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0);
      return;
    }
    if (CFGetTypeID(value) != CFNumberGetTypeID()) return;
    int64_t count = 0;
    // The result is ignored on purpose of range: a lossy conversion still stores a usable count,
    // so 2.7 gives 2 and NaN gives 0.
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &count);
    // Clamps while still 64 bits wide. Narrowing first would turn 4294967297 into 1 instead of
    // 100.
    setDigits(f->format, p->attribute, static_cast<int32_t>(std::clamp<int64_t>(count, 0, kMaxDigits)));
  });
}

// The caller owns the result, whichever kind it is: a string for separators, a boolean for
// grouping, a 32-bit number for digit counts.
CFTypeRef CFNumberFormatterCopyProperty(CFNumberFormatterRef formatter, CFStringRef key) {
  const __CFNumberFormatter* f = formatterFrom(formatter);
  const Property* p = propertyFor(key);
  if (!f || !p) return nullptr;
  return PlatformBase::Guarded<CFTypeRef>(nullptr, [&]() -> CFTypeRef {
    if (!p->isAttribute) {
      return formatWith([&](UChar* buffer, int32_t size, UErrorCode* status) {
        return unum_getSymbol(f->format, p->symbol, buffer, size, status);
      });
    }
    int32_t value = unum_getAttribute(f->format, p->attribute);
    // The retain matches the ownership of the newly created objects that the other branches
    // return.
    if (p->attribute == UNUM_GROUPING_USED) return CFRetain(value ? kCFBooleanTrue : kCFBooleanFalse);
    return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
  });
}

CFStringRef CFNumberFormatterCreateStringWithNumber(CFAllocatorRef allocator, CFNumberFormatterRef formatter,
                                                    CFNumberRef number) {
  if (!formatterFrom(formatter) || CFGetTypeID(number) != CFNumberGetTypeID()) return nullptr;
  // Widening loses nothing, since a number object already stores its value as a double or a 64-bit
  // integer.
  if (CFNumberIsFloatType(number)) {
    double value = 0;
    CFNumberGetValue(number, kCFNumberFloat64Type, &value);
    return CFNumberFormatterCreateStringWithValue(allocator, formatter, kCFNumberFloat64Type, &value);
  }
  int64_t value = 0;
  CFNumberGetValue(number, kCFNumberSInt64Type, &value);
  return CFNumberFormatterCreateStringWithValue(allocator, formatter, kCFNumberSInt64Type, &value);
}

// The bytes behind valuePtr must match numberType, as that decides how many are read: an 8-bit -1
// is read as one byte and sign-extended to a 64-bit -1.
CFStringRef CFNumberFormatterCreateStringWithValue(CFAllocatorRef, CFNumberFormatterRef formatter, CFNumberType numberType,
                                                   const void* valuePtr) {
  const __CFNumberFormatter* f = formatterFrom(formatter);
  if (!f || !valuePtr) return nullptr;
  // A number made from the value reads it with the platform's rules for every type.
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, numberType, valuePtr));
  // Unknown types end here, so whatever is not a floating type below is an integer type.
  if (!number) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    if (isFloatType(numberType)) {
      double value = 0;
      CFNumberGetValue(number.get(), kCFNumberFloat64Type, &value);
      return formatWith([&](UChar* buffer, int32_t size, UErrorCode* status) {
        return unum_formatDouble(f->format, value, buffer, size, nullptr, status);
      });
    }
    int64_t value = 0;
    CFNumberGetValue(number.get(), kCFNumberSInt64Type, &value);
    return formatWith([&](UChar* buffer, int32_t size, UErrorCode* status) {
      return unum_formatInt64(f->format, value, buffer, size, nullptr, status);
    });
  });
}

}  // extern "C"
