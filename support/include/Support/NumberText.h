// Numbers as text: locale-formatted decimals and digit counts.
//
// Threads: main thread only. Ownership: CreateLocalizedCFStringFromNumberWithDecimals returns a
// new string (the caller releases it).
#pragma once

#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// value / 10^decimals rendered for the user's locale in the decimal style with at least
// `decimals` fraction digits (at most 100 are shown); NULL when no locale or formatter can be
// had. The division is done in double precision, so every 32-bit value keeps its digits.
// value is a long of the platform (32-bit here).
PDE_EXPORT CFStringRef CreateLocalizedCFStringFromNumberWithDecimals(SInt32 value, UInt32 decimals);

// The number of decimal digits of value, sign not counted (1 for 0; 10 for -2147483648).
// value and the result are longs of the platform (32-bit here).
PDE_EXPORT SInt32 CountDigits(SInt32 value);

PDE_EXTERN_C_END
