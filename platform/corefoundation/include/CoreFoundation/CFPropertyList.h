/* Property lists: strings, numbers, booleans, data, dates (as numbers), arrays and dictionaries,
 * read from XML or binary and written as XML. */
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>

PDE_EXTERN_C_BEGIN

typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum {
  kCFPropertyListImmutable = 0,
  kCFPropertyListMutableContainers = 1,
  kCFPropertyListMutableContainersAndLeaves = 2
};
typedef CFIndex CFPropertyListFormat;
enum { kCFPropertyListOpenStepFormat = 1, kCFPropertyListXMLFormat_v1_0 = 100, kCFPropertyListBinaryFormat_v1_0 = 200 };

/* Reads XML or binary property list data. On failure returns NULL and, when errorString is not
 * NULL, stores a new string saying what was wrong (the caller releases it). */
PDE_EXPORT CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                             CFOptionFlags mutabilityOption, CFStringRef* errorString);
/* XML property list data for the object; NULL when it holds something a property list cannot. */
PDE_EXPORT CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList);
/* The length in bytes of the data CFPropertyListCreateXMLData would make for the object, found
 * without making it; -1 when it would make none. An extension of this layer: a reader can check
 * that what it read could be saved, and within what size, without holding the text. */
PDE_EXPORT CFIndex CFPropertyListGetXMLLength(CFPropertyListRef propertyList);
PDE_EXPORT CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                                          CFOptionFlags mutabilityOption);
/* True when the tree holds only property list objects (string keys) that the format can carry:
 * for XML, strings (keys and values) without control characters other than tab, line feed and
 * carriage return, exactly what CFPropertyListCreateXMLData writes. */
PDE_EXPORT Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);
/* This stand-in's own addition: why the format cannot carry the tree, as a new string naming
 * the first object it cannot carry and the keys (and array indexes) that lead to it, e.g.
 * `string holds a character XML cannot carry, at "items" / "Name" / "value"`; NULL when
 * CFPropertyListIsValid is true. The caller releases the string. */
PDE_EXPORT CFStringRef CFPropertyListCopyFormatProblem(CFPropertyListRef plist, CFPropertyListFormat format);

PDE_EXTERN_C_END
