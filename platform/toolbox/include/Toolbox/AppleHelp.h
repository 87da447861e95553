/* The help viewer: pages and anchors of help books go to the host's presenter. */
#pragma once

#include <CoreFoundation/CoreFoundation.h>

PDE_EXTERN_C_BEGIN

/* Opens the page (a path inside the book, may be NULL for the book's start) at the anchor (may
 * be NULL). paramErr without a book name. */
PDE_EXPORT OSStatus AHGotoPage(CFStringRef bookname, CFStringRef path, CFStringRef anchor);
/* Looks the anchor up in the book and opens what it names. paramErr without book or anchor. */
PDE_EXPORT OSStatus AHLookupAnchor(CFStringRef bookname, CFStringRef anchor);

PDE_EXTERN_C_END
