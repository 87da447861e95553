// ICU and libplist, loaded at the first call that needs them rather than with this library.
// Most runs never call them: plain comparison, UTF-8 and UTF-16 conversion and XML property
// lists are this library's own code, and ICU (with its 30 MB of data) and libplist together
// cost about a millisecond and a half of every start. The library therefore links neither:
// SystemLibraries.cpp defines each of their functions that it calls, with the libraries' own
// declarations, as a forwarder to the function of the library loaded on first use. A function
// used here and not forwarded there fails the link (-Wl,--no-undefined).
#pragma once

#include <unicode/ucnv.h>

namespace cf_internal {

// ICU's converter callbacks that stop at the first unmappable character, as ICU's own
// functions: ICU tells its callbacks apart by address, so a forwarder would not do.
UConverterToUCallback IcuToUnicodeStopCallback();
UConverterFromUCallback IcuFromUnicodeStopCallback();

}  // namespace cf_internal
