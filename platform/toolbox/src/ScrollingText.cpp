// The scrolling text view: a user pane taken over by the text view kit.
#include "ControlObject.h"
#include "Registries.h"

extern "C" {

OSStatus YASTControlAttachToExistingControl(ControlRef theControl) {
  if (!TBIsLiveControl(theControl)) return errUnknownControl;
  if (theControl->kind == ControlKind::ScrollingText) return noErr;
  if (theControl->kind != ControlKind::UserPane || theControl->isRoot || !theControl->children.empty())
    return errDataNotSupported;
  theControl->kind = ControlKind::ScrollingText;
  theControl->singleLine = TBKindInfo(ControlKind::ScrollingText).singleLine;
  return noErr;
}

}  // extern "C"
