// The PDE interface object handed to the host: the table of the ten operations and, behind the
// part the host sees, the object's reference count.
#pragma once

#include <Printing/PDEInterface.h>

// The bundle's interface object. The host sees only `boundary` (its table pointer first); the
// count is the bundle's own.
struct AccountingPDEInterface {
  PDEInterface boundary;
  UInt32 refCount;
};

// A new interface object with count 1 and its own zero-filled, then filled, table; nullptr when
// either block cannot be allocated (nothing is left behind then).
AccountingPDEInterface* PDECreateInterface() noexcept;

// The bundle's object behind an interface pointer that the host passes back; nullptr for NULL.
inline AccountingPDEInterface* PDEInterfaceObject(PDEInterface* boundary) noexcept {
  return reinterpret_cast<AccountingPDEInterface*>(boundary);
}

// Slots 0 to 2 of the table.
OSStatus PDERetain(PDEInterface* obj) noexcept;
OSStatus PDERelease(PDEInterface** objPtr) noexcept;
OSStatus PDEGetAPIVersion(PDEInterface* obj, PMPlugInAPIVersion* versionPtr) noexcept;
