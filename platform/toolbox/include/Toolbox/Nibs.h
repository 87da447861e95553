/* Nib files: windows described in a property list file in a bundle's Resources, <Name>.nib.
 * The format is described in platform/toolbox/NIB.md. */
#pragma once

#include <Toolbox/MacWindows.h>

PDE_EXTERN_C_BEGIN

typedef struct OpaqueIBNibRef* IBNibRef;

enum {
  kIBCarbonRuntimeCantFindNibFile = -10960,         /* no such nib file in the bundle */
  kIBCarbonRuntimeObjectNotOfRequestedType = -10961, /* the file is not a valid nib */
  kIBCarbonRuntimeCantFindObject = -10962           /* the nib has no window of that name */
};

/* Opens Resources/<inNibName>.nib of the bundle (localized folders first) and reads it whole.
 * kIBCarbonRuntimeCantFindNibFile when there is no such file, kIBCarbonRuntimeObjectNotOfRequestedType
 * when it is not a valid nib (the reason goes to standard error), paramErr for NULL arguments.
 * The caller disposes of the reference. */
PDE_EXPORT OSStatus CreateNibReferenceWithCFBundle(CFBundleRef inBundle, CFStringRef inNibName, IBNibRef* outNibRef);
/* The same in the main bundle. */
PDE_EXPORT OSStatus CreateNibReference(CFStringRef inNibName, IBNibRef* outNibRef);
/* The same for a nib file named by its path, or for nib contents in memory. */
PDE_EXPORT OSStatus TBCreateNibReferenceFromFile(const char* path, IBNibRef* outNibRef);
PDE_EXPORT OSStatus TBCreateNibReferenceFromData(const void* bytes, size_t length, IBNibRef* outNibRef);
PDE_EXPORT void DisposeNibReference(IBNibRef inNibRef);
/* A new array (the caller releases it) of the nib's window names, in sorted order. */
PDE_EXPORT OSStatus TBCopyNibWindowNames(IBNibRef inNibRef, CFArrayRef* outNames);

/* A new hidden window built from the nib's window inName, with all its controls; the caller
 * disposes of it. kIBCarbonRuntimeCantFindObject when the nib has no such window. */
PDE_EXPORT OSStatus CreateWindowFromNib(IBNibRef inNibRef, CFStringRef inName, WindowRef* outWindow);

PDE_EXTERN_C_END
