// Reactions of the pane to control hits and commands.
#include <Accounting/AccountingEvents.h>

// Passes every event on: the reactions to the pane's controls and to Print are not built yet.
OSStatus accountingEventHandler(EventHandlerCallRef, EventRef, void*) { return eventNotHandledErr; }
