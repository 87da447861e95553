// Array helpers for the other units of the library (not exported).
#pragma once

#include <CoreFoundation/CFArray.h>

#include <vector>

// A new array with kCFTypeArrayCallBacks holding the objects in values (none NULL), in order,
// without retaining them again: it takes over the caller's references and leaves values empty.
// NULL when memory runs out or there are too many values; the references are released then.
CFArrayRef CFArrayCreateTakingObjects(std::vector<const void*>& values, bool isMutable);
