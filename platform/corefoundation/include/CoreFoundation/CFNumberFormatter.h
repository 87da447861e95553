/* Number formatters: numbers rendered as text in a locale's style (digits, decimal and
 * grouping separators), through ICU's number formatting. */
#pragma once

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFNumber.h>

PDE_EXTERN_C_BEGIN

typedef struct __CFNumberFormatter* CFNumberFormatterRef;

typedef CFIndex CFNumberFormatterStyle;
enum {
  kCFNumberFormatterNoStyle = 0,      /* digits only: no grouping, no fraction digits */
  kCFNumberFormatterDecimalStyle = 1, /* grouping, up to three fraction digits */
  kCFNumberFormatterCurrencyStyle = 2,
  kCFNumberFormatterPercentStyle = 3,
  kCFNumberFormatterScientificStyle = 4
};

/* Property keys. The digit counts take and give CFNumbers (an integer; a negative one counts as
 * 0, one above 100 as 100); the use of grouping a CFBoolean; the separators CFStrings. */
PDE_EXPORT extern const CFStringRef kCFNumberFormatterMinFractionDigits;
PDE_EXPORT extern const CFStringRef kCFNumberFormatterMaxFractionDigits;
PDE_EXPORT extern const CFStringRef kCFNumberFormatterMinIntegerDigits;
PDE_EXPORT extern const CFStringRef kCFNumberFormatterMaxIntegerDigits;
PDE_EXPORT extern const CFStringRef kCFNumberFormatterUseGroupingSeparator;
PDE_EXPORT extern const CFStringRef kCFNumberFormatterDecimalSeparator;
PDE_EXPORT extern const CFStringRef kCFNumberFormatterGroupingSeparator;

PDE_EXPORT CFTypeID CFNumberFormatterGetTypeID(void);

/* A new formatter for the locale (retained) in the style; NULL for a NULL locale, a style not
 * listed above, or when the locale's data cannot be had. */
PDE_EXPORT CFNumberFormatterRef CFNumberFormatterCreate(CFAllocatorRef allocator, CFLocaleRef locale,
                                                        CFNumberFormatterStyle style);
/* The formatter's locale, borrowed; its style. */
PDE_EXPORT CFLocaleRef CFNumberFormatterGetLocale(CFNumberFormatterRef formatter);
PDE_EXPORT CFNumberFormatterStyle CFNumberFormatterGetStyle(CFNumberFormatterRef formatter);

/* Sets a property listed above; an unknown key or a value of the wrong type changes nothing.
 * Setting a minimum above the maximum raises the maximum with it, and the other way round. */
PDE_EXPORT void CFNumberFormatterSetProperty(CFNumberFormatterRef formatter, CFStringRef key, CFTypeRef value);
/* A new reference to the property's current value; NULL for an unknown key. */
PDE_EXPORT CFTypeRef CFNumberFormatterCopyProperty(CFNumberFormatterRef formatter, CFStringRef key);

/* The number as text. Integers (every integer type) are rendered exactly, floating-point
 * values as their double. NULL for a NULL formatter or number, or an unknown type. */
PDE_EXPORT CFStringRef CFNumberFormatterCreateStringWithNumber(CFAllocatorRef allocator, CFNumberFormatterRef formatter,
                                                               CFNumberRef number);
/* The same for a value of the number type that valuePtr points to. */
PDE_EXPORT CFStringRef CFNumberFormatterCreateStringWithValue(CFAllocatorRef allocator, CFNumberFormatterRef formatter,
                                                              CFNumberType numberType, const void* valuePtr);

PDE_EXTERN_C_END
