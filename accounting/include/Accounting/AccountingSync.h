// Copying the accounting settings between the print-settings ticket and the pane instance.
#pragma once

#include <Printing/PDEInterface.h>

// Slot 5 of the PDE interface. kSyncDirectionSetUserSettings (1) reads the nine accounting keys
// (AccountingTicketKeys.h) into the record, with the defaults of absent keys (On, Prm, CU, CA
// and AT 1; EAD and FDI 0; the codes read only when default codes are in use; an accounting
// choice other than 1, 2, 3 or 9 reads as 1), updates the pane's controls when the pane exists
// and runs setControls. kSyncDirectionSetTicket (0) writes the record, and the default codes
// typed into the pane's fields, into the ticket under the client
// "com.pmvendor.printingmanager", unlocked; every key is written, and the result is the first
// failing write of On, UID or AID (the flags' write statuses are not tested). Any other
// direction does nothing. -30879 for a null context or session;
// the status of the ticket lookup when the session has no print-settings ticket.
OSStatus Sync(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection) noexcept;
