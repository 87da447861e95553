// The named controls of the bundle's nib: every control of the pane and of the prompt's windows
// has the signature 'SRVa' and one of the numbers below (resources/Accounting.nib is made by
// scripts/make-accounting-nib.py with the same numbers), and is found through one finder.
#pragma once

#include <Toolbox/Toolbox.h>

// The signature of every control of the pane and the prompt.
inline constexpr OSType kAccountingSignature = PDE_FOUR_CHAR('S', 'R', 'V', 'a');

// The pane ("Accounting" window of the nib), embedded into the host's window.
enum : SInt32 {
  kPaneRootID = 50,                     // the user pane that holds the rest
  kPaneSystemLabelID = 100,             // "Accounting System"
  kPaneAccountingPopupID = 101,         // None / Accounting Enabled
  kPaneAccountingIconID = 102,          // the accounting on/off image
  kPaneNoAccountingMessageID = 103,     // the text shown while accounting is off
  kPanePromptEveryJobID = 110,          // radio button
  kPaneMaskUserIDID = 111,              // check box
  kPaneMaskAccountIDID = 112,           // check box
  kPaneUseDefaultCodesID = 120,         // radio button
  kPaneDefaultUserIDLabelID = 121,
  kPaneDefaultUserIDFieldID = 122,      // password field
  kPaneAccountTypeLabelID = 123,
  kPaneAccountTypePopupID = 124,
  kPaneDefaultAccountIDLabelID = 125,
  kPaneDefaultAccountIDFieldID = 126,   // password field
  kPaneAuxiliaryInterfaceID = 127,      // check box
  // Not in this nib: layouts of the family that have a prompt-mode popup send hits from these.
  kPaneRefreshID = 200,                 // a hit brings the pane's states up to date
  kPanePromptModePopupID = 201,         // prompt mode (1 to 5)
};

// The prompt's windows: the dialog that asks for the job's codes and the "Alert" window.
enum : SInt32 {
  kPromptOKButtonID = 1,
  kPromptCancelButtonID = 2,
  kPromptErrorIconID = 51,              // of the "Alert" window
  kPromptAlertMessageID = 52,           // of the "Alert" window
  kPromptUserIDLabelID = 500,
  kPromptUserIDFieldID = 501,
  kPromptAccountIDLabelID = 502,
  kPromptAccountIDFieldID = 503,
  kPromptAccountTypeLabelID = 504,
  kPromptAccountTypePopupID = 505,
  kPromptEnterAtDeviceID = 600,
  kPromptAuxInfoNoteID = 601,
  kPromptEnterNowID = 602,
  kPromptCancelledOKID = 603,           // the one button of the "cancelled" window
  // The numbers that the nib's code fields take once a password field stands in their place
  // (hidden from then on).
  kMaskedUserIDFieldID = 9998,
  kMaskedAccountIDFieldID = 9999,
};

// The control of window with the signature 'SRVa' and number; null when window is null or has
// no such control.
ControlRef FindAccountingControl(WindowRef window, SInt32 number);

// The control's number when it has the signature 'SRVa'; false for any other control or null.
bool GetAccountingControlNumber(ControlRef control, SInt32& number);
