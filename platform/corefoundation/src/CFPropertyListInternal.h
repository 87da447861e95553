// Property list helpers that bundles use (not exported).
#pragma once

#include "CFBaseInternal.h"

#include <CoreFoundation/CFDictionary.h>

#include <string>
#include <string_view>

// Containers nested deeper than this are refused by the readers and the writer: the nesting of
// real property lists stays in the single digits, and the limit keeps recursion bounded.
constexpr int kCFPropertyListMaxDepth = 512;

// Reads a strings table: the old-style text format
//     /* comment */  "key" = "value";   // comment
// in UTF-8 or UTF-16 (with or without a byte order mark), or an XML or binary property list
// whose top level is a dictionary. Returns a new dictionary (NULL when nothing could be read).
// A syntax error ends the reading: the entries before it are kept and error says what and on
// which line; error stays empty when the whole table was read.
CFDictionaryRef CFStringsTableCreateFromBytes(std::string_view bytes, std::string& error);
