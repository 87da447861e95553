// Showing and hiding the accounting pane inside the print dialog: the pane built from its nib,
// the Open/Close pair and the command handler that lives between them, and the draw handler of
// the pane's and the prompt's images.
#pragma once

#include <Plugin/AccountingContext.h>
#include <Printing/PDEInterface.h>

// Slot 7 of the PDE interface: the pane is about to be shown. Every Open installs
// accountingEventHandler for commands on the host's window (a second Open without a Close
// replaces the first installation) and reads the Print button's 'SPDE'/'MBND' bundle into
// helpBundle. The first Open that gets past the nib builds the pane from the window "Window" of
// the nib "Accounting": centred in the parent user pane, its controls found and set up, the
// default codes in its fields, its handlers and key filters installed. -9530 for a null
// context; the nib's status when the nib or its window cannot be made (the next Open tries
// again); otherwise the status of the pane's control-hit installation.
OSStatus Open(PMPDEContext context) noexcept;
// Slot 8: the pane is about to be hidden. Removes the command handler that Open installed.
// -9530 for a null context.
OSStatus Close(PMPDEContext context) noexcept;

// Finds the pane's controls in the host's window, keeps them in the record and gives them their
// texts, items and values; installs the accounting image's draw handler. 0, or paramErr for a
// null record.
OSStatus InitializeWindow(AccountingContext* ctx);

// Control draw handler of the accounting image (102) and of the prompt's error image (51), with
// the record as user data: "Accounting-Off.gif" for accounting mode 1, "Accounting-On.gif"
// otherwise, "ErrorIcon.gif" for the record's errorIcon. 0 when it drew, eventNotHandledErr for
// any other event or control.
OSStatus AccountingDrawEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

// Makes the record's image manager over the bundle's Resources folder, once per record: the pane's
// Open and the prompt's "Alert" (which may come up before the pane was ever shown) both need it.
void ensureAccountingImageManager(AccountingContext* ctx);

// Where a pane of bounds pane goes to stand centred in embedder: the same size, its left and top
// moved by half the difference of widths and heights (each half truncated toward zero, the
// results truncated to 16 bits).
Rect CenteredPaneBounds(const Rect& embedder, const Rect& pane) noexcept;

// Removes and disposes of the command handler installation of Open, if there is one. Close
// calls it, and Terminate for a pane that was never closed.
void RemoveAccountingCommandHandler(AccountingContext* ctx) noexcept;
// Removes the installations that the first Open made with the record as user data (the pane's
// control-hit handler, the image's draw handler) and detaches the key filter from the code
// fields that still exist. Terminate calls it: the print dialog's window outlives the record.
void RemoveAccountingPaneHandlers(AccountingContext* ctx) noexcept;
