// The pane's event handler: control hits and commands of the print dialog.
#pragma once

#include <Toolbox/Toolbox.h>

// Installed by Initialize on the print dialog's window (control hits and commands) and by Open on
// the window (commands); userData is the record. The reactions to the pane's controls and to
// Print are not written yet: today it passes every event on (eventNotHandledErr), so the host's
// own handling goes ahead.
OSStatus accountingEventHandler(EventHandlerCallRef handlerCall, EventRef event, void* userData);
