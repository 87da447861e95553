/* Key-value collections with optional key and value callbacks. */
#pragma once

#include <CoreFoundation/CFBase.h>

PDE_EXTERN_C_BEGIN

typedef const void* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void* value1, const void* value2);
/* Must agree with the equal callback: keys that compare equal need the same hash, or a lookup can
   miss an entry. For the same reason a key must not change its hash while it is stored. */
typedef CFHashCode (*CFDictionaryHashCallBack)(const void* value);
/* Unlike the value callbacks, these include a hash, because entries are found by key. */
typedef struct {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
  CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;
/* The equal callback here serves searches by value, such as CFDictionaryContainsValue; finding an
   entry by key does not need it. */
typedef struct {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;

/* Keys: retained, compared with CFEqual, hashed with CFHash. */
PDE_EXPORT extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
/* Keys copied when mutable strings, otherwise as above. */
PDE_EXPORT extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
/* Values: retained, compared with CFEqual. */
PDE_EXPORT extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

/* Called once per entry; context is passed through from CFDictionaryApplyFunction untouched. */
typedef void (*CFDictionaryApplierFunction)(const void* key, const void* value, void* context);
typedef const struct __CFDictionary* CFDictionaryRef;
/* Converts to CFDictionaryRef without a cast, so the reading functions take a mutable dictionary
   too. */
typedef struct __CFDictionary* CFMutableDictionaryRef;

PDE_EXPORT CFTypeID CFDictionaryGetTypeID(void);
/* NULL callbacks store keys or values as plain pointers, compared by identity and never
 * retained or released. */
PDE_EXPORT CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex numValues,
                                              const CFDictionaryKeyCallBacks* keyCallBacks,
                                              const CFDictionaryValueCallBacks* valueCallBacks);
/* The caller owns the new dictionary and releases it. */
PDE_EXPORT CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict);
/* The key and value callbacks are chosen separately and stay fixed; retained keys can go with
   plain pointer values. */
PDE_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                            const CFDictionaryKeyCallBacks* keyCallBacks,
                                                            const CFDictionaryValueCallBacks* valueCallBacks);
PDE_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDictionaryRef theDict);
PDE_EXPORT CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
/* Keys are unique, so this is 0 or 1. */
PDE_EXPORT CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef theDict, const void* key);
/* Several keys may hold equal values, so this can be more than 1; it has to look through the
   values rather than use a key's hash. */
PDE_EXPORT CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef theDict, const void* value);
PDE_EXPORT Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key);
PDE_EXPORT Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value);
/* The value is borrowed: retain it to keep it beyond its entry. NULL can mean a missing key or a
   stored NULL; CFDictionaryGetValueIfPresent tells them apart. */
PDE_EXPORT const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key);
PDE_EXPORT Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value);
/* Keys and values in the same order; either array may be NULL. */
PDE_EXPORT void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values);
/* The applier should not add or remove entries of the dictionary being walked; collect the keys
   first and change it afterwards. */
PDE_EXPORT void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context);
/* Acts only when the key is absent: with k holding 1, adding 2 for k leaves 1. */
PDE_EXPORT void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value);
/* Adds the key or replaces its value: with k holding 1, setting 2 leaves 2, and a missing k is
   added. */
PDE_EXPORT void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value);
/* Acts only when the key is present: a missing k stays missing. */
PDE_EXPORT void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value);
/* Values borrowed from this entry may go with it, so retain them before the removal if they are
   still needed. */
PDE_EXPORT void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key);
PDE_EXPORT void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict);

PDE_EXTERN_C_END
