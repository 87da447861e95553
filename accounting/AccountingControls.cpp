// The one finder of the pane's and the prompt's named controls.
#include <Accounting/AccountingControls.h>

ControlRef FindAccountingControl(WindowRef window, SInt32 number) {
  if (!window) return nullptr;
  ControlID id{kAccountingSignature, number};
  ControlRef control = nullptr;
  if (GetControlByID(window, &id, &control) != noErr) return nullptr;
  return control;
}

bool GetAccountingControlNumber(ControlRef control, SInt32& number) {
  ControlID id{};
  if (!control || GetControlID(control, &id) != noErr || id.signature != kAccountingSignature) return false;
  number = id.id;
  return true;
}
