// Copying the accounting settings between the print-settings ticket and the pane instance.
#pragma once

#include <Printing/PDEInterface.h>

// Slot 5 of the PDE interface. Today it checks its arguments and that the session has a
// print-settings ticket, in either direction, and moves nothing yet: the record keeps its
// values and the ticket is not written. (The accounting keys, AccountingTicketKeys.h, are to
// travel with kSyncDirectionSetUserSettings from the ticket into the record and the pane, and
// with kSyncDirectionSetTicket back.) -30879 for a null context or session; the status of the
// ticket lookup when the session has no print-settings ticket; 0 otherwise.
OSStatus Sync(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection) noexcept;
