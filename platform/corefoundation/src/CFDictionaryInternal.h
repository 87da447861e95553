// Dictionary helpers for the other units of the library (not exported).
#pragma once

#include <CoreFoundation/CFDictionary.h>

#include <vector>

// A new dictionary with kCFTypeDictionaryKeyCallBacks and kCFTypeDictionaryValueCallBacks
// holding keys[k] = values[k] (none NULL), hashing each key once, without retaining them again:
// it takes over the caller's references and leaves both vectors empty. A key that comes again
// keeps the first key object with the later value, as setting the pairs in order would. NULL
// when memory runs out or there are too many pairs; the references are released then.
CFDictionaryRef CFDictionaryCreateTakingObjects(std::vector<const void*>& keys, std::vector<const void*>& values,
                                                bool isMutable);
