// The help book of a PDE bundle.
//
// Threads: main thread only. Ownership: every argument is borrowed.
#pragma once

#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// Opens a page of the bundle's help book (Info.plist key "CFBundleHelpBookName"): with a null
// page and an anchor, the anchor is looked up in the book; otherwise the page is opened at the
// anchor (both may be null). -50 for a null bundle or a bundle that names no book as a string;
// otherwise the help viewer's status.
PDE_EXPORT OSStatus DisplayHelp(CFBundleRef bundle, CFStringRef page, CFStringRef anchor);

PDE_EXTERN_C_END
