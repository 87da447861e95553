// The accounting prompt: the check of the default codes and the modal dialog that asks for the
// job's codes when Print is pressed.
#pragma once

#include <Plugin/AccountingContext.h>
#include <Toolbox/Toolbox.h>

#include <cstddef>

// The statuses a Print sees from the prompt: eventNotHandledErr lets the print go on; any other
// status stops it. kAccountingPromptCancelled is the result of a cancelled prompt from 10.5 on.
enum : OSStatus { kAccountingPromptCancelled = -12345678 };

// IDs (signature 'SRVa') that the prompt's nib fields take once a password field stands in their
// place: the nib's User ID field becomes 9998, its Account ID field 9999, both hidden.
enum : SInt32 { kMaskedUserIDFieldID = 9998, kMaskedAccountIDFieldID = 9999 };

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
void setAccountingPromptControls(AccountingContext* ctx);

// Handler of the prompt's windows (control hits, raw key up, commands); userData is the record.
OSStatus AccountingDialogEventHandler(EventHandlerCallRef handlerCall, EventRef event, void* userData);

// The nib window the prompt is built from: "Accounting", "Tallimar" (mode 2), "FDI" (auxiliary
// device) or "FDI Tallimar" (both). A constant string, not to be released.
CFStringRef accountingPromptWindowName(const AccountingContext* ctx);

// The most bytes of a job code the prompt keeps for the record's mode: 12 for mode 2, 64 for
// modes 3 and 9, the buffer's 79 otherwise.
size_t accountingJobCodeLimit(const AccountingContext* ctx);

// The length of the longest prefix of the UTF-8 text (length bytes) that holds at most limit
// bytes and ends on a character boundary.
size_t utf8PrefixLength(const char* text, size_t length, size_t limit);
