// The state of one Accounting pane instance, shared by the plug-in frame and the accounting code.
// This header is the whole of the AccountingContextRecord target: accounting/ and plugin/ both
// include it, neither includes the other's units for it.
//
// Prolog allocates the record zero-filled and sets its defaults; its address is the context
// handle that the host passes back to every later PDE operation; Terminate frees it. References
// are pointer-sized, numbers are 32-bit signed (ticket values), flags are 8-bit Booleans. Controls
// belong to the print dialog's window once the pane is embedded; the record only points at them.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <Printing/Printing.h>
#include <Support/ImageImportManager.h>
#include <Toolbox/Toolbox.h>

// Size of every code buffer of the record: at most 79 bytes of text and the terminating NUL.
enum { kAccountingTextBufferSize = 80 };

struct AccountingContext {
  // The plug-in's own bundle, found by its identifier; not owned.
  CFBundleRef pluginBundle;
  // Localized pane title handed to the host; owned, released by Terminate.
  CFStringRef paneTitle;

  // Accounting choice as a ticket value: 1 none, 3 enabled; 2 and 9 are acted on as well.
  SInt32 accountingMode;
  // Account type as a ticket value: 1 default group, 2 general, 3 group account.
  SInt32 accountType;
  // 1: the user is prompted for codes at every job; 0: the default codes are used.
  SInt32 promptForEveryJob;
  // 1: the User ID is typed into a masked field.
  SInt32 maskUserID;
  // 1: the Account ID is typed into a masked field.
  SInt32 maskAccountID;
  // 1: an auxiliary accounting device is in use.
  SInt32 auxiliaryInterface;
  // 1: the codes are entered at the device instead of in the prompt.
  SInt32 enterAtDevice;
  // The last accounting prompt ended with Cancel; the Print it came from is stopped.
  Boolean promptCancelled;

  // Codes of the current job as the prompt took them, and the pane's default codes. These are
  // secrets: never logged or printed.
  char jobUserID[kAccountingTextBufferSize];
  char jobAccountID[kAccountingTextBufferSize];
  char defaultUserID[kAccountingTextBufferSize];
  char defaultAccountID[kAccountingTextBufferSize];

  // Where the Default Account ID label and field stood before the row was moved up into the
  // account type row's place; a top of 0 means the control is not moved.
  Rect savedAccountIDLabelBounds;
  Rect savedAccountIDFieldBounds;

  // The pane has been built by the first Open; it never goes back.
  Boolean panelBuilt;

  // The host's parent user pane, given to Initialize; the pane is embedded into it.
  ControlRef embedderControl;
  // Root control of the pane (ID 50) and the pane's controls (signature 'SRVa', IDs in comments).
  ControlRef panelControl;
  ControlRef accountingPopup;     // 101
  ControlRef accountingIcon;      // 102, the accounting on/off image
  ControlRef errorIcon;           // 51 of the prompt's "Alert" window
  ControlRef alertMessageText;    // 52 of the prompt's "Alert" window
  ControlRef defaultUserIDField;  // 122
  ControlRef defaultUserIDLabel;  // 121
  ControlRef defaultAccountIDField;  // 126
  ControlRef defaultAccountIDLabel;  // 125
  ControlRef promptEveryJobButton;   // 110
  ControlRef maskUserIDCheckBox;     // 111
  ControlRef maskAccountIDCheckBox;  // 112
  ControlRef useDefaultCodesButton;  // 120
  // The print dialog window's default button, the Print button.
  ControlRef printButton;
  ControlRef accountTypePopup;    // 124
  ControlRef accountTypeLabel;    // 123
  ControlRef noAccountingMessage;  // 103, shown when accounting is off
  ControlRef auxiliaryInterfaceCheckBox;  // 127
  // Controls of the prompt dialog, valid only while it is up.
  ControlRef enterAtDeviceButton;  // 600
  ControlRef auxInfoNote;          // 601
  ControlRef enterNowButton;       // 602

  // Value of the prompt-mode popup: 1 do not prompt ... 5 only for colour and fax.
  SInt32 promptMode;
  // Texts of the two default-code fields, saved when the prompt mode changes.
  char savedUserIDText[kAccountingTextBufferSize];
  char savedAccountIDText[kAccountingTextBufferSize];

  // The session given to Initialize; not owned.
  PMPrintSession printSession;
  // The print dialog window that holds embedderControl; not owned.
  WindowRef hostWindow;
  // The accounting prompt's window, owned while the prompt runs.
  WindowRef promptWindow;

  // accountingEventHandler as installed by Initialize on the host's window (control hits and
  // commands), removed by Terminate.
  EventHandlerUPP windowHandlerUPP;
  EventHandlerRef windowHandlerRef;
  // accountingEventHandler as installed by Open on the host's window (commands), removed by Close.
  EventHandlerUPP commandHandlerUPP;
  EventHandlerRef commandHandlerRef;

  // Bundle whose help book the Help commands open, from the Print button's 'SPDE'/'MBND'
  // property; not owned.
  CFBundleRef helpBundle;
  // Images of the bundle's Resources folder; made by the first Open, destroyed by Terminate.
  ImageImportManager* imageManager;

  // The installations that the first Open makes with the record as user data, kept so that
  // Terminate can remove them while the print dialog's window lives on: accountingEventHandler
  // on the pane's root control (control hits), AccountingDrawEventHandler on the accounting
  // image (control draw), and the key filter routine of the two default-code fields.
  EventHandlerUPP panelHandlerUPP;
  EventHandlerRef panelHandlerRef;
  EventHandlerUPP drawHandlerUPP;
  EventHandlerRef drawHandlerRef;
  ControlKeyFilterUPP keyFilterUPP;
};

// The record made by the most recent Prolog, until its Terminate (then NULL). Defined and written
// only by Prolog and Terminate (plugin/AccountingLifecycle.cpp); the key filter reads it to learn
// the accounting mode. Main thread only.
extern AccountingContext* gContext;
