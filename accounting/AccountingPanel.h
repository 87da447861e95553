// Showing the accounting pane inside the print dialog.
#pragma once

#include <Printing/PDEInterface.h>

// Slot 7 of the PDE interface: the pane is about to be shown. Installs the command handler that
// Close removes. -9530 for a null context.
OSStatus Open(PMPDEContext context) noexcept;
