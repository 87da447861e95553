// SysBeep: a beep is handed to the host's presenter.
#include "Presenters.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"

extern "C" {

void SysBeep(SInt16 duration) {
  TBGuardVoid([&] { TBPresentBeep(duration); });
}

}  // extern "C"
