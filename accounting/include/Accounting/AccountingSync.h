// Copying the accounting settings between the print-settings ticket and the pane instance.
#pragma once

#include <Printing/PDEInterface.h>

// Slot 5 of the PDE interface. Direction kSyncDirectionSetPane loads the record (and the pane)
// from the ticket, kSyncDirectionSetTicket writes them into it. -30879 for a null context or
// session; the status of the ticket lookup when the session has no print-settings ticket.
OSStatus Sync(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection) noexcept;
