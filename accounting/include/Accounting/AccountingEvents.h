// The pane's event handler: control hits and commands of the print dialog.
#pragma once

#include <Toolbox/Toolbox.h>

// Installed by Initialize on the print dialog's window (control hits and commands), by Open on the
// window (commands) and on the pane's root control (control hits); userData is the record.
// Returns eventNotHandledErr for every event it passes on to the host.
OSStatus accountingEventHandler(EventHandlerCallRef handlerCall, EventRef event, void* userData);
