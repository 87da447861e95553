// The accounting prompt: the check of the default codes and the modal dialog that asks for the
// job's codes when Print is pressed.
#pragma once

#include <Accounting/AccountingControls.h>
#include <Plugin/AccountingContext.h>
#include <Toolbox/Toolbox.h>

#include <cstddef>

// The statuses a Print sees from the prompt: eventNotHandledErr lets the print go on; any other
// status stops it. kAccountingPromptCancelled is the result of a cancelled prompt from 10.5 on.
enum : OSStatus { kAccountingPromptCancelled = -12345678 };

// The numbers that the prompt's nib fields take once a password field stands in their place
// (kMaskedUserIDFieldID, kMaskedAccountIDFieldID) are among the named controls.

// Checks the default codes (default codes in use, no auxiliary device) or runs the prompt
// dialog, and stores the job's codes in the record on OK.
//   eventNotHandledErr  the job may print (default codes complete, or the dialog ended with OK);
//   0                   a default code is missing: the "Alert" window was shown;
//   the modal loop's status (normally 0) after Cancel, with promptCancelled set; an error status
//                       with promptCancelled set when the loop ended in an error (input ran dry);
//   the nib or window creation error when the dialog cannot be made; paramErr for a null record.
// Every window it makes is disposed of before it returns, and the record's references into the
// dialog (promptWindow, errorIcon, alertMessageText, enterAtDeviceButton, auxInfoNote,
// enterNowButton) are cleared.
OSStatus RunModalAccountingDialog(AccountingContext* ctx);

// Brings the prompt's controls and its OK button in line with the record and the typed codes.
// In mode 2 the radio buttons, the note and the code rows follow the Enter at Device choice and
// the account type. OK is enabled when Enter at Device is chosen in a dialog that offers it
// (controls 600 and 602 were found), otherwise exactly when the User ID field holds text and, if
// the mode and account type need one, the Account ID field too. Nothing happens without a
// prompt window.
void setAccountingPromptControls(AccountingContext* ctx);

// Handler of the prompt's windows (control hits, raw key up, commands); userData is the record.
// 'Shlp' opens the dialog's help page (its status is the result). Hits with the signature 'SRVa':
// 1 (OK) clears promptCancelled and 2 (Cancel) sets it, both end the modal loop and pass the hit
// on; 603 sets it, ends the loop and consumes the hit; 505 takes the account type, 600 and 602
// the Enter at Device choice. A raw key up re-evaluates OK. Everything else is passed on.
OSStatus AccountingDialogEventHandler(EventHandlerCallRef handlerCall, EventRef event, void* userData);

// The nib window the prompt is built from: "Accounting", "Tallimar" (mode 2), "FDI" (auxiliary
// device) or "FDI Tallimar" (both). A constant string, not to be released.
CFStringRef accountingPromptWindowName(const AccountingContext* ctx);

// The most bytes of a job code the prompt keeps for the record's mode: 12 for mode 2, 64 for
// modes 3 and 9, the buffer's 79 otherwise.
size_t accountingJobCodeLimit(const AccountingContext* ctx);
