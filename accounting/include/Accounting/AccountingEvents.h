// The pane's behaviour: bringing its controls in line with the record, and the event handler
// of control hits and commands of the print dialog.
#pragma once

#include <Plugin/AccountingContext.h>
#include <Toolbox/Toolbox.h>

// The byte limit of a job code read from the prompt: 0 when the bundle is loaded, then 64 for
// modes 3 and 9 and 12 for mode 2, as the last setControls of any instance left it. Main
// thread only.
extern SInt32 gMaxChars;

// The parameter (type typeBoolean) that a Print event carries once accountingEventHandler has
// checked or prompted for it. The same 'ok  ' reaches the handler through two installations on
// the window while the pane is open; a later delivery of a marked event is passed on untouched,
// so one Print never prompts twice.
enum : EventParamName { kAccountingPromptedEventParam = PDE_FOUR_CHAR('S', 'R', 'V', 'p') };

// Shows, hides, enables and sets the pane's controls for the record's settings, and moves the
// Account ID row up into the account type row's place (modes 3 and 9) or puts it back (mode 2).
// Controls the record does not hold yet are skipped. A null record does nothing.
void setControls(AccountingContext* ctx);

// Installed by Initialize on the print dialog's window (control hits and commands), by Open on
// the window (commands) and on the pane's root control (control hits); userData is the record.
// Stores each choice of the pane in the record, opens the accounting help for 'help' and, on
// Print with accounting on, runs RunModalAccountingDialog: from 10.5 on from the 'ok  '
// command, before 10.5 from the hit on the Print button. eventNotHandledErr lets the event go
// on; any other status stops it (-12345678 for a cancelled prompt).
OSStatus accountingEventHandler(EventHandlerCallRef handlerCall, EventRef event, void* userData);

// Clears the prompt-mode toggle (the process-wide state of control 201), as when the bundle is
// loaded; for tests that need a known start.
void ResetPromptModeToggle();
