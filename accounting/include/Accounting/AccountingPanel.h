// Showing and hiding the accounting pane inside the print dialog: the Open/Close pair and the
// command handler that lives between them.
#pragma once

#include <Plugin/AccountingContext.h>
#include <Printing/PDEInterface.h>

// Slot 7 of the PDE interface: the pane is about to be shown. Installs accountingEventHandler
// for commands on the host's window (a second Open without a Close replaces the first
// installation). Building the pane from its nib is not written yet. -9530 for a null context.
OSStatus Open(PMPDEContext context) noexcept;
// Slot 8: the pane is about to be hidden. Removes the command handler that Open installed.
// -9530 for a null context.
OSStatus Close(PMPDEContext context) noexcept;

// Removes and disposes of the command handler installation of Open, if there is one. Close
// calls it, and Terminate for a pane that was never closed.
void RemoveAccountingCommandHandler(AccountingContext* ctx) noexcept;
