// The plug-in factory and the factory object's IUnknown operations.
#include <Plugin/PluginFactory.h>

#include <CoreFoundation/CFRef.h>
#include <Printing/PDEInterface.h>

#include <Plugin/PDEInterfaceObject.h>
#include <Plugin/PluginMemory.h>

namespace {

HRESULT factoryQueryInterface(void* thisPointer, REFIID iid, LPVOID* ppv);
ULONG factoryAddRef(void* thisPointer);
ULONG factoryRelease(void* thisPointer);

// Answers the interfaces the factory object offers: IUnknown (itself) and the PDE interface (a
// new interface object each time). Anything else gets E_NOINTERFACE and a null pointer.
HRESULT factoryQueryInterface(void* thisPointer, REFIID iid, LPVOID* ppv) {
  if (!ppv) return E_NOINTERFACE;
  *ppv = nullptr;
  if (!thisPointer) return E_NOINTERFACE;
  CFRef<CFUUIDRef> asked(CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid));
  if (!asked) return E_FAIL;

  if (CFEqual(asked.get(), IUnknownUUID)) {
    AccountingFactory* factory = static_cast<AccountingFactory*>(thisPointer);
    factory->vtable->AddRef(factory);
    *ppv = factory;
    return S_OK;
  }
  if (CFEqual(asked.get(), kPDEInterfaceID)) {
    // A failure to build the object is reported as one: a host that trusts S_OK must never
    // get a null interface.
    AccountingPDEInterface* object = PDECreateInterface();
    if (!object) return E_FAIL;
    *ppv = &object->boundary;
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Adds a reference to the factory object and returns the new count; 0 for NULL.
ULONG factoryAddRef(void* thisPointer) {
  if (!thisPointer) return 0;
  AccountingFactory* factory = static_cast<AccountingFactory*>(thisPointer);
  return ++factory->refCount;
}

// Drops a reference; at zero the instance registration goes and the object is freed.
ULONG factoryRelease(void* thisPointer) {
  if (!thisPointer) return 0;
  AccountingFactory* factory = static_cast<AccountingFactory*>(thisPointer);
  if (factory->refCount == 0) return 0;
  if (--factory->refCount > 0) return factory->refCount;
  if (factory->factoryID) {
    CFPlugInRemoveInstanceForFactory(factory->factoryID);
    // A constant UUID: the release does nothing, but the object says what it holds.
    CFRelease(factory->factoryID);
    factory->factoryID = nullptr;
  }
  PDEFree(factory);
  return 0;
}

}  // namespace

// Makes the factory object for the PDE type.
void* AccountingPluginFactory(CFAllocatorRef, CFUUIDRef typeID) {
  if (!typeID || !CFEqual(typeID, kPDETypeID)) return nullptr;

  AccountingFactory* factory = static_cast<AccountingFactory*>(PDEAllocate(sizeof(AccountingFactory)));
  if (!factory) return nullptr;
  factory->vtable = &factory->table;
  factory->table._reserved = nullptr;
  factory->table.QueryInterface = factoryQueryInterface;
  factory->table.AddRef = factoryAddRef;
  factory->table.Release = factoryRelease;
  factory->factoryID = kAccountingFactoryID;
  factory->refCount = 1;
  CFPlugInAddInstanceForFactory(factory->factoryID);
  return factory;
}
