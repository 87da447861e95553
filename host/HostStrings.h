// Conversions between Core Foundation strings and the host's UTF-8 std::strings.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <string>
#include <string_view>

namespace host {

// The string's text in UTF-8; "" for NULL or a string that does not convert.
std::string ToUTF8(CFStringRef string);

// A new string from UTF-8 text (null when the text is not UTF-8).
CFRef<CFStringRef> MakeCFString(std::string_view utf8);

}  // namespace host
