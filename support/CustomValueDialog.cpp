// The custom value dialog: one limited field in a modal window of the "Utilities" nib.
#include <Support/CustomValueDialog.h>

#include <Support/HelpBook.h>
#include <Support/LimitedInput.h>
#include <Support/LocalizedControls.h>

#include <CoreFoundation/CFRef.h>

namespace {

// The handler's own test for class and kind repeats this pair, so a further event kind must be
// added in both places.
const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};
const UInt32 kHelpCommand = PDE_FOUR_CHAR('S', 'h', 'l', 'p');
#define kCustomValueHelpPage CFSTR("image_options/db_custom_color_d.htm")

// The dialog's other controls, whose nib texts are keys of the strings table.
enum : SInt32 { kPromptID = 1, kOKButtonID = 2, kCancelButtonID = 3 };

ControlRef dialogControl(WindowRef window, SInt32 id) {
  ControlID controlID{kSarviPDEPropertyCreator, id};
  ControlRef control = nullptr;
  if (GetControlByID(window, &controlID, &control) != noErr) return nullptr;
  return control;
}

// Puts the localized texts in place of the nib's keys.
void localizeDialog(CFBundleRef bundle, WindowRef window) {
  SetLocalizedWindowTitle(bundle, CFSTR("Custom Value"), window);
  SetLocalizedStaticText(bundle, CFSTR("Custom Value Prompt"), dialogControl(window, kPromptID));
  SetLocalizedControlTitle(bundle, CFSTR("OK Command"), dialogControl(window, kOKButtonID));
  SetLocalizedControlTitle(bundle, CFSTR("Cancel Command"), dialogControl(window, kCancelButtonID));
}

// Ends the dialog with the result.
OSStatus finish(CustomValueDialogState* state, SInt16 result) {
  // The result is stored before the loop is told to quit, because RunModalCustomValueDialog reads
  // it once the loop returns.
  state->result = result;
  QuitAppModalLoopForWindow(state->window);
  return noErr;
}

}  // namespace

extern "C" {

// The early returns leave *ioText and *outResult untouched. Once the loop has run both are
// written: *ioText becomes the entered string after OK and NULL after Cancel.
OSStatus RunModalCustomValueDialog(CFBundleRef bundle, SInt32 minimumLength, SInt32 maximumLength, CFStringRef* ioText,
                                   SInt16* outResult) {
  if (!bundle || !ioText || !outResult) return paramErr;
  IBNibRef nib = nullptr;
  OSStatus status = CreateNibReferenceWithCFBundle(bundle, CFSTR("Utilities"), &nib);
  if (status != noErr) return status;
  WindowRef window = nullptr;
  status = CreateWindowFromNib(nib, CFSTR("CustomValue"), &window);
  if (status != noErr) {
    DisposeNibReference(nib);
    return status;
  }
  ControlRef field = dialogControl(window, kCustomValueFieldID);
  if (!field) {
    DisposeWindow(window);
    DisposeNibReference(nib);
    return errUnknownControl;
  }

  // The handler receives the address of this stack object as its user data, which holds because
  // the window, and its handler with it, is disposed of before this function returns.
  CustomValueDialogState state{window, bundle, kCustomValueRunning};
  status = InstallWindowEventHandler(window, CustomValueEventHandler, 1, kCommandEvents, &state, nullptr);
  LimitInputLengthAndCharacters(field, minimumLength, maximumLength, nullptr);
  // The CFString tag takes the address of a string reference, hence ioText itself with the size of
  // a pointer.
  if (*ioText) SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof *ioText, ioText);
  localizeDialog(bundle, window);

  ShowWindow(window);
  AdvanceKeyboardFocus(window);
  RunAppModalLoopForWindow(window);

  *outResult = state.result;
  // Stays NULL unless the dialog was confirmed and the field could be read. A string read here is
  // a new reference that the caller must release. The incoming reference is overwritten without a
  // release, so a caller that owns it must keep it elsewhere.
  CFStringRef entered = nullptr;
  if (state.result == kCustomValueConfirmed &&
      GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof entered, &entered, nullptr) != noErr)
    entered = nullptr;
  *ioText = entered;

  // The field goes away with its window, so its text has to be read before this.
  DisposeWindow(window);
  DisposeNibReference(nib);
  return status;
}

OSStatus CustomValueEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* state = static_cast<CustomValueDialogState*>(userData);
  if (!event || !state || GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess)
    return eventNotHandledErr;
  HICommand command{};
  OSStatus status =
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  if (status != noErr) return status;
  switch (command.commandID) {
    case kHICommandCancel:
      return finish(state, kCustomValueCancelled);
    case kHICommandOK:
      return finish(state, kCustomValueConfirmed);
    case kHelpCommand:
      // Help neither sets a result nor quits the loop, so the dialog stays up; status is noErr
      // here, which marks the command as handled.
      DisplayHelp(state->bundle, kCustomValueHelpPage, nullptr);
      return status;
    default:
      return status;
  }
}

}  // extern "C"
