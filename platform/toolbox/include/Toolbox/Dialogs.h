/* Standard alerts: a message, an optional explanation and up to three buttons plus help, run
 * application-modally. */
#pragma once

#include <Toolbox/MacWindows.h>

PDE_EXTERN_C_BEGIN

typedef SInt16 DialogItemIndex;
typedef SInt16 AlertType;
enum { kAlertStopAlert = 0, kAlertNoteAlert = 1, kAlertCautionAlert = 2, kAlertPlainAlert = 3 };

/* Items of a standard alert: also the ID numbers of its buttons (signature 'alrt'). */
enum {
  kAlertStdAlertOKButton = 1,
  kAlertStdAlertCancelButton = 2,
  kAlertStdAlertOtherButton = 3,
  kAlertStdAlertHelpButton = 4
};
enum { kTBAlertButtonSignature = PDE_FOUR_CHAR('a', 'l', 'r', 't') };

enum { kStdCFStringAlertVersionOne = 1 };
/* Button texts: the standard text ("OK", "Cancel", "Don't Save"). */
#define kAlertDefaultOKText ((CFStringRef)(intptr_t)-1)
#define kAlertDefaultCancelText ((CFStringRef)(intptr_t)-1)
#define kAlertDefaultOtherText ((CFStringRef)(intptr_t)-1)
enum { kWindowDefaultPosition = 0, kWindowAlertPositionParentWindowScreen = 0x700A };

typedef struct AlertStdCFStringAlertParamRec {
  UInt32 version;
  Boolean movable;
  Boolean helpButton;
  CFStringRef defaultText; /* NULL or kAlertDefaultOKText: "OK" */
  CFStringRef cancelText;  /* NULL: no cancel button */
  CFStringRef otherText;   /* NULL: no third button */
  SInt16 defaultButton;    /* the item that Return presses */
  SInt16 cancelButton;     /* the item that Escape presses; 0 for none */
  UInt16 position;
  OptionBits flags;
} AlertStdCFStringAlertParamRec;
typedef AlertStdCFStringAlertParamRec* AlertStdCFStringAlertParamPtr;

struct EventRecord;
typedef Boolean (*ModalFilterProcPtr)(DialogRef theDialog, struct EventRecord* theEvent, DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;

/* Fills the record with the defaults: an OK button as default, no other buttons. */
PDE_EXPORT OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamPtr param, UInt32 version);
/* A new alert window (hidden) with the message, the explanation (may be NULL) and the buttons
 * of param (NULL: the defaults). The caller runs it with RunStandardAlert or disposes of it. */
PDE_EXPORT OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                                        const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
/* Shows the alert in front, tells the host's presenter, runs a modal loop until a button is
 * pressed, disposes of the alert and stores the button's item in *outItemHit. The filter is
 * accepted and not called. kTBInputExhaustedErr (and item 0) when the input ran dry first. */
PDE_EXPORT OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit);
PDE_EXPORT WindowRef GetDialogWindow(DialogRef dialog);
PDE_EXPORT void DisposeDialog(DialogRef theDialog);

PDE_EXTERN_C_END
