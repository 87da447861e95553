// The PDE interface object handed to the host: a count and a table of the ten operations.
#pragma once

#include <Printing/PDEInterface.h>

// A new interface object with count 1 and its own zero-filled, then filled, table; nullptr when
// either block cannot be allocated (nothing is left behind then).
PDEInterface* PDECreateInterface() noexcept;

// Slots 0 to 2 of the table.
OSStatus PDERetain(PDEInterface* obj) noexcept;
OSStatus PDERelease(PDEInterface** objPtr) noexcept;
OSStatus PDEGetAPIVersion(PDEInterface* obj, PMPlugInAPIVersion* versionPtr) noexcept;
