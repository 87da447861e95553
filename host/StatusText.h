// Platform statuses in words, for the host's errors and alerts.
#pragma once

#include <CoreFoundation/MacTypes.h>

#include <string>

namespace host {

// What the status means, in a few words ("a required argument is missing or wrong"); null for
// a status the host does not know.
const char* StatusWords(OSStatus status);

// "-50: a required argument is missing or wrong", or just "-50" for an unknown status: the
// number for whoever looks it up, the words for everyone else.
std::string StatusText(OSStatus status);

}  // namespace host
