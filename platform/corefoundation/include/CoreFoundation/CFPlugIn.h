/* Plug-ins: bundles whose Info.plist registers factories for types.
 *
 * Info.plist keys: CFPlugInFactories (factory UUID string -> factory function name) and
 * CFPlugInTypes (type UUID string -> array of factory UUID strings). */
#pragma once

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFUUID.h>

PDE_EXTERN_C_BEGIN

typedef struct __CFBundle* CFPlugInRef;
/* The factory function exported by a plug-in: returns an IUnknown-style object or NULL. */
typedef void* (*CFPlugInFactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeUUID);

PDE_EXPORT extern const CFStringRef kCFPlugInFactoriesKey;
PDE_EXPORT extern const CFStringRef kCFPlugInTypesKey;

PDE_EXPORT CFTypeID CFPlugInGetTypeID(void);
/* Opens the bundle and registers its factories and types. NULL as CFBundleCreate. */
PDE_EXPORT CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL);
PDE_EXPORT CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn);
/* Factory UUIDs registered for the type, as a new array (empty when none). */
PDE_EXPORT CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID);
PDE_EXPORT CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn);
/* Loads the factory's code and calls its function; NULL when the factory is unknown, its
 * function cannot be found, or it made nothing. */
PDE_EXPORT void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID);

/* Instance bookkeeping that factory objects do while they live. */
PDE_EXPORT void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID);
PDE_EXPORT void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID);
/* The number of live instances for the factory (a stand-in extension used by hosts and tests). */
PDE_EXPORT CFIndex CFPlugInGetInstanceCountForFactory(CFUUIDRef factoryID);

/* COM-style base of every plug-in interface. */
typedef CFUUIDBytes REFIID;
typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
#define S_OK ((HRESULT)0x00000000L)
#define E_NOINTERFACE ((HRESULT)0x80000004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define IUnknownUUID                                                                                            \
  CFUUIDGetConstantUUIDWithBytes(NULL, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, \
                                 0x00, 0x00, 0x00, 0x46)

#define IUNKNOWN_C_GUTS                                                 \
  void* _reserved;                                                      \
  HRESULT (*QueryInterface)(void* thisPointer, REFIID iid, LPVOID* ppv); \
  ULONG (*AddRef)(void* thisPointer);                                   \
  ULONG (*Release)(void* thisPointer)

typedef struct IUnknownVTbl {
  IUNKNOWN_C_GUTS;
} IUnknownVTbl;

PDE_EXTERN_C_END
