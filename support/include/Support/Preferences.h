// Property-list files of the maker's PDEs: shared store files in the machine-wide folder
// "Sarvi" (inside the local Application Support folder) and the current user's preference
// files (inside the user's Preferences folder), such as the input-history file.
//
// A file name is one path component: NULL, an empty name, "." and "..", and names with a "/"
// name no file. Files are XML (or binary, when read) property lists whose root is a dictionary;
// they are read with mutable containers and leaves. Every function returns a new reference that
// the caller releases, or none.
//
// Threads: main thread only; no locking. Two processes writing one file: the last writer wins.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

PDE_EXTERN_C_BEGIN

// The URL of the file in the shared store folder, which is created when missing; NULL when the
// Application Support folder cannot be found or "Sarvi" cannot be made.
PDE_EXPORT CFURLRef CopyPreferenceFileURL(CFStringRef name);
// The root dictionary of the shared store file; NULL when it is missing, unreadable, not a
// property list (the parser's complaint goes to standard error) or its root is no dictionary.
PDE_EXPORT CFMutableDictionaryRef CopyXMLData(CFStringRef name);
// The root dictionary of the user preference file; a new empty dictionary when the file is
// missing, unreadable, unparsable or its root is no dictionary; NULL only when the Preferences
// folder cannot be found or the name is no file name.
PDE_EXPORT CFMutableDictionaryRef CopyUserPreferences(CFStringRef name);
// Writes plist as an XML property list to the user preference file, replacing it atomically: a
// failed write leaves the old file whole. True when the whole file was written.
PDE_EXPORT Boolean WriteUserPreferences(CFStringRef name, CFPropertyListRef plist);

PDE_EXTERN_C_END
