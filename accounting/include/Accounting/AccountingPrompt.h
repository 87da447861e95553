// The accounting prompt: the check of the default codes and the modal dialog that asks for the
// job's codes when Print is pressed.
#pragma once

#include <Plugin/AccountingContext.h>
#include <Toolbox/Toolbox.h>

// The statuses a Print sees from the prompt: eventNotHandledErr lets the print go on; any other
// status stops it. kAccountingPromptCancelled is the result of a cancelled prompt from 10.5 on.
enum : OSStatus { kAccountingPromptCancelled = -12345678 };

// Checks the default codes (default codes in use, no auxiliary device) or runs the prompt
// dialog, and stores the job's codes in the record on OK. eventNotHandledErr: the job may print.
OSStatus RunModalAccountingDialog(AccountingContext* ctx);

// Brings the prompt's controls and its OK button in line with the record and the typed codes.
void setAccountingPromptControls(AccountingContext* ctx);

// Handler of the prompt's windows (control hits, raw key up, commands); userData is the record.
OSStatus AccountingDialogEventHandler(EventHandlerCallRef handlerCall, EventRef event, void* userData);
