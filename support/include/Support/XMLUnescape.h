// XML character references and named entities turned back into plain text.
//
// Threads: any thread; the function keeps no state between calls. Ownership: the arguments are
// borrowed; the result is new (Create rule) and the caller releases it.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

PDE_EXTERN_C_BEGIN

// A new mutable string holding string with its references decoded: "&amp;", "&quot;", "&lt;",
// "&gt;", "&apos;", decimal ("&#65;") and hexadecimal ("&#x41;") character references, and the
// caller's own named entities (entities: name without "&" and ";" to replacement string, or
// NULL). A caller's entry for one of the five predefined names wins over the predefined one.
//
// Malformed input is never refused; every reference ends in one outcome:
//   - a name that is not in the table is copied as written, terminator included;
//   - a reference runs up to and including the next ";" (the rest of a numeric reference after
//     its digits is dropped), or to the end of the input; a name that reaches the end without a
//     ";" is looked up without its last character ("&amp" finds "am", "&ampx" gives "&");
//   - a numeric reference without digits ("&#;", "&#X41;") gives U+0000; one whose value is
//     exactly 0xFFFF ("&#65535;") is looked up by the name "#65535" like a named one;
//   - a value above 0xFFFF gives its surrogate pair; a value that is no Unicode scalar value (a
//     surrogate, above 0x10FFFF, or too large to hold) gives U+FFFD.
// Plain text between references is copied unchanged.
//
// allocator is passed to every object the function makes. NULL when string is NULL or not a
// string, when entities is neither NULL nor a dictionary, or when memory runs out; an empty
// input gives an empty string.
PDE_EXPORT CFMutableStringRef XMLCreateStringByUnescapingEntities(CFAllocatorRef allocator, CFStringRef string,
                                                                  CFDictionaryRef entities);

PDE_EXTERN_C_END

#ifdef __cplusplus
namespace XMLUnescape {

// How the input's characters are read: straight from the string's own UTF-16 storage when the
// string gives it, or always through a look-ahead buffer of 64 units refilled around the
// position being read (what a string without storage of its own gets). Not exported from the
// bundle; the tests use it to run every case through both readers.
enum class Reading { kStorageWhenAvailable, kLookAheadBuffer };

// XMLCreateStringByUnescapingEntities with the reading chosen.
CFMutableStringRef CreateStringByUnescapingEntities(CFAllocatorRef allocator, CFStringRef string,
                                                    CFDictionaryRef entities, Reading reading) noexcept;

}  // namespace XMLUnescape
#endif
