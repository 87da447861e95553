// The custom value dialog: a small app-modal window from the bundle's nib "Utilities" (window
// "CustomValue") in which the user types one value into a length-limited field, then confirms
// it (OK, command 'ok  '), cancels it ('not!') or asks for help ('Shlp', the help page
// "image_options/db_custom_color_d.htm" of the bundle's help book; the dialog stays up).
//
// Threads: main thread only; the dialog runs a modal loop nested in the caller's event handling.
#pragma once

#include <Toolbox/Toolbox.h>

// The value field of the "CustomValue" window.
enum : SInt32 { kCustomValueFieldID = 123456 };

// Results of the dialog.
enum : SInt16 { kCustomValueRunning = 0, kCustomValueConfirmed = 1, kCustomValueCancelled = 2 };

PDE_EXTERN_C_BEGIN

// The handler data of the dialog's window, in this field order.
typedef struct CustomValueDialogState {
  WindowRef window;   // the dialog window, borrowed
  CFBundleRef bundle; // the PDE bundle, for help; borrowed
  SInt16 result;      // kCustomValueRunning, then kCustomValueConfirmed or kCustomValueCancelled
} CustomValueDialogState;

// Runs the dialog. The field is limited to minimumLength...maximumLength UTF-16 units (any
// characters; a bound below 1 is none). *ioText is the initial text (NULL: empty) and stays the
// caller's. When the dialog ran, *outResult receives its result and *ioText a new string with the
// field's text after OK (the caller releases it) or NULL otherwise. Returns the status of the
// handler's installation once the dialog ran (also when the input ran out and it ended with no
// result), or the status of what failed before it was shown: the nib's or window's status,
// errUnknownControl for a window without the value field, paramErr for a null bundle, ioText or
// outResult. When it fails, nothing is shown and *ioText and *outResult stay as they were.
// minimumLength and maximumLength are longs of the platform (32-bit here).
PDE_EXPORT OSStatus RunModalCustomValueDialog(CFBundleRef bundle, SInt32 minimumLength, SInt32 maximumLength,
                                              CFStringRef* ioText, SInt16* outResult);

// The dialog window's command handler; userData is the CustomValueDialogState. 'not!' and 'ok  '
// set the result, end the modal loop and give 0; 'Shlp' shows the help page and gives the status
// of reading the command, as every other command does (0: handled, it goes no further). Other
// events give eventNotHandledErr.
PDE_EXPORT OSStatus CustomValueEventHandler(EventHandlerCallRef call, EventRef event, void* userData);

PDE_EXTERN_C_END
