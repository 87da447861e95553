// The PDE interface object: its creation, reference counting and API version.
#include <Plugin/PDEInterfaceObject.h>

#include <Accounting/AccountingPanel.h>
#include <Accounting/AccountingSync.h>
#include <Plugin/AccountingLifecycle.h>
#include <Plugin/PluginMemory.h>

// Builds the object and its table in slot order.
AccountingPDEInterface* PDECreateInterface() noexcept {
  auto* object = static_cast<AccountingPDEInterface*>(PDEAllocate(sizeof(AccountingPDEInterface)));
  if (!object) return nullptr;
  PDEInterfaceTable* table = static_cast<PDEInterfaceTable*>(PDEAllocate(sizeof(PDEInterfaceTable)));
  if (!table) {
    PDEFree(object);
    return nullptr;
  }
  table->Retain = PDERetain;
  table->Release = PDERelease;
  table->GetAPIVersion = PDEGetAPIVersion;
  table->Prolog = Prolog;
  table->Initialize = Initialize;
  table->Sync = Sync;
  table->GetSummaryText = GetSummaryText;
  table->Open = Open;
  table->Close = Close;
  table->Terminate = Terminate;
  object->boundary.vtable = table;
  object->refCount = 1;
  return object;
}

// Adds a reference to the interface object. Always 0, never the count.
OSStatus PDERetain(PDEInterface* obj) noexcept {
  if (obj) ++PDEInterfaceObject(obj)->refCount;
  return noErr;
}

// Drops the host's reference: its pointer is cleared at once, and at count 0 the table and the
// object are freed. Always 0.
OSStatus PDERelease(PDEInterface** objPtr) noexcept {
  if (!objPtr || !*objPtr) return noErr;
  AccountingPDEInterface* obj = PDEInterfaceObject(*objPtr);
  *objPtr = nullptr;
  if (obj->refCount == 0) return noErr;
  if (--obj->refCount == 0) {
    PDEFree(obj->boundary.vtable);
    PDEFree(obj);
  }
  return noErr;
}

// Reports build version 1.0 and base version 1.0, whatever the interface argument is.
OSStatus PDEGetAPIVersion(PDEInterface*, PMPlugInAPIVersion* versionPtr) noexcept {
  // A host that passes no record gets an error instead of a write through NULL.
  if (!versionPtr) return paramErr;
  versionPtr->buildVersionMajor = 1;
  versionPtr->buildVersionMinor = 0;
  versionPtr->baseVersionMajor = 1;
  versionPtr->baseVersionMinor = 0;
  return noErr;
}
