// The bundle's entry point: the CFPlugIn factory and its COM-style factory object.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

// The factory's identifier: the string form is the one resources/Info.plist registers the
// factory under, the constant UUID object the one the code uses.
#define kAccountingFactoryIDStr "A3DC874A-1B23-49DF-835F-6D7CD55AF9C7"
#define kAccountingFactoryID                                                                                    \
  CFUUIDGetConstantUUIDWithBytes(NULL, 0xA3, 0xDC, 0x87, 0x4A, 0x1B, 0x23, 0x49, 0xDF, 0x83, 0x5F, 0x6D, 0x7C, \
                                 0xD5, 0x5A, 0xF9, 0xC7)

// The factory object. Its leading entries have the platform's fixed layout for plug-in objects:
// the table pointer points at the table stored right after it in the same object.
struct AccountingFactory {
  IUnknownVTbl* vtable;
  IUnknownVTbl table;
  // The factory identifier (the constant kAccountingFactoryID); registered with
  // CFPlugInAddInstanceForFactory while the object lives.
  CFUUIDRef factoryID;
  UInt32 refCount;
};

PDE_EXTERN_C_BEGIN
// Makes a factory object (count 1) when typeID is the PDE type; NULL for any other type, a NULL
// type or no memory. The allocator is not used. This is the only symbol the host looks up by name.
PDE_EXPORT void* AccountingPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID);
PDE_EXTERN_C_END
