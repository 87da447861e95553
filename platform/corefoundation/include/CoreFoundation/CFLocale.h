/* Locales: a locale identifier ("en_US", "de_DE") that number formatters render for. */
#pragma once

#include <CoreFoundation/CFString.h>

PDE_EXTERN_C_BEGIN

PDE_EXPORT CFTypeID CFLocaleGetTypeID(void);

/* The user's locale, new for each call (the caller releases it). It is read from the
 * environment the way the C library picks the numeric locale: LC_ALL, then LC_NUMERIC, then
 * LANG, the first that is set and not empty; its encoding (".UTF-8") and modifier ("@euro") are
 * dropped. "C", "POSIX", nothing set or an identifier with characters other than letters,
 * digits, '_' and '-' give "en_US_POSIX". */
PDE_EXPORT CFLocaleRef CFLocaleCopyCurrent(void);
/* A locale for the identifier as given ("de_DE"; '-' is taken as '_'); NULL for NULL, an empty
 * identifier or one with other characters than the above. */
PDE_EXPORT CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFStringRef localeIdentifier);
/* The locale's identifier, borrowed from the locale. */
PDE_EXPORT CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);

PDE_EXTERN_C_END
