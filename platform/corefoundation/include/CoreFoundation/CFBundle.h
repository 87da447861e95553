/* Directory bundles: Contents/Info.plist, Contents/MacOS/<executable> (a shared library),
 * Contents/Resources (with <Language>.lproj folders) and Contents/PlugIns. */
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFURL.h>

PDE_EXTERN_C_BEGIN

typedef struct __CFBundle* CFBundleRef;

PDE_EXPORT extern const CFStringRef kCFBundleInfoDictionaryVersionKey;
PDE_EXPORT extern const CFStringRef kCFBundleExecutableKey;
PDE_EXPORT extern const CFStringRef kCFBundleIdentifierKey;
PDE_EXPORT extern const CFStringRef kCFBundleVersionKey;
PDE_EXPORT extern const CFStringRef kCFBundleNameKey;
PDE_EXPORT extern const CFStringRef kCFBundleDevelopmentRegionKey;
PDE_EXPORT extern const CFStringRef kCFBundleLocalizationsKey;

PDE_EXPORT CFTypeID CFBundleGetTypeID(void);
/* Opens the bundle at the directory URL. NULL when the folder is missing or its Info.plist is
 * missing or malformed (the reason goes to standard error). A bundle stays known to the process
 * (for CFBundleGetBundleWithIdentifier) while a reference to it lives. */
PDE_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
/* The bundle of the main program: the process's executable folder, without an Info.plist. */
PDE_EXPORT CFBundleRef CFBundleGetMainBundle(void);
/* A bundle known to the process, borrowed; NULL when none has the identifier. */
PDE_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
PDE_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
PDE_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
PDE_EXPORT CFDictionaryRef CFBundleGetLocalInfoDictionary(CFBundleRef bundle);
PDE_EXPORT CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
PDE_EXPORT UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);
PDE_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
PDE_EXPORT CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
PDE_EXPORT CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
PDE_EXPORT CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle);
/* Finds Resources/<lang>.lproj/<subDir>/<name>.<type> for the preferred localization, then
 * Resources/<subDir>/<name>.<type>. type may be NULL when name carries its extension. */
PDE_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                            CFStringRef subDirName);
PDE_EXPORT CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef bundle, CFStringRef resourceType, CFStringRef subDirName);
/* The localizations that the bundle has (the .lproj folders without the extension). */
PDE_EXPORT CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle);
/* The localization used for lookups: the first of LANGUAGE/LC_ALL/LC_MESSAGES/LANG that the
 * bundle has, then the development region, then "English", then any it has. */
PDE_EXPORT CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray);
/* Looks key up in <tableName>.strings (Localizable.strings when tableName is NULL) of the
 * preferred localization. A missing key gives value (or key when value is NULL or empty).
 * Returns a new reference. */
PDE_EXPORT CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName);
#define CFCopyLocalizedStringFromTableInBundle(key, tbl, bundle, comment) CFBundleCopyLocalizedString((bundle), (key), (key), (tbl))

/* Executable code. */
PDE_EXPORT Boolean CFBundleLoadExecutable(CFBundleRef bundle);
PDE_EXPORT Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
PDE_EXPORT void CFBundleUnloadExecutable(CFBundleRef bundle);
/* Loads the executable if needed; NULL when it or the symbol is missing. */
PDE_EXPORT void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
PDE_EXPORT void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);

PDE_EXTERN_C_END
