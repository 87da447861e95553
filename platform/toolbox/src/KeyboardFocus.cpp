// Keyboard focus: which field of a window takes typed keys, and its movement with Tab.
#include "AccessibilityHooks.h"
#include "ControlObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "WindowObject.h"

#include <algorithm>

namespace {

bool canTakeFocus(const OpaqueControlRef* c) {
  return TBIsEditKind(c->kind) && TBIsEffectivelyVisible(c) && TBIsEffectivelyEnabled(c);
}

// Moves the focus to the next (step 1) or previous (step -1) field, wrapping round.
OSStatus moveFocus(WindowRef window, int step) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  return TBGuard([&]() -> OSStatus {
    std::vector<OpaqueControlRef*> all;
    TBCollectControls(window->root, &all);
    std::vector<OpaqueControlRef*> fields;
    std::copy_if(all.begin(), all.end(), std::back_inserter(fields), canTakeFocus);
    if (fields.empty()) return noErr;
    auto it = std::find(fields.begin(), fields.end(), window->focus);
    size_t next;
    if (it == fields.end()) {
      next = step > 0 ? 0 : fields.size() - 1;
    } else {
      size_t at = static_cast<size_t>(it - fields.begin());
      next = step > 0 ? (at + 1) % fields.size() : (at + fields.size() - 1) % fields.size();
    }
    TBSetFocusInternal(window, fields[next], true);
    return noErr;
  });
}

}  // namespace

// Gives the field the focus with all its text selected, or the caret after it.
void TBSetFocusInternal(OpaqueWindowPtr* window, OpaqueControlRef* control, bool selectAll) {
  // The field losing the focus loses its ring and caret, the one taking it gains them.
  if (window->focus && window->focus != control && TBIsLiveControl(window->focus)) TBDamageControl(window->focus);
  if (control) TBDamageControl(control);
  OpaqueControlRef* losing = window->focus != control && TBIsLiveControl(window->focus) ? window->focus : nullptr;
  bool moved = window->focus != control;
  window->focus = control;
  if (moved) TBNotifyFocusChanged(window, losing, control);
  // Without the focus a field shows its text from the start.
  if (losing) TBKeepCaretInView(losing);
  if (!control) return;
  auto length = static_cast<SInt16>(std::min<size_t>(control->text.size(), 32767));
  control->selStart = selectAll ? 0 : length;
  control->selEnd = length;
  TBKeepCaretInView(control);
}

extern "C" {

OSStatus SetKeyboardFocus(WindowRef inWindow, ControlRef inControl, ControlFocusPart inPart) {
  if (!TBIsLiveWindow(inWindow)) return errInvalidWindowRef;
  if (inPart == kControlFocusNoPart || !inControl) {
    TBSetFocusInternal(inWindow, nullptr, false);
    return noErr;
  }
  if (!TBIsLiveControl(inControl) || inControl->window != inWindow) return errUnknownControl;
  if (!TBIsEditKind(inControl->kind)) return errControlDoesntSupportFocus;
  if (!canTakeFocus(inControl)) return errCouldntSetFocus;
  TBSetFocusInternal(inWindow, inControl, true);
  return noErr;
}

OSStatus GetKeyboardFocus(WindowRef inWindow, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  if (!TBIsLiveWindow(inWindow)) return errInvalidWindowRef;
  if (!outControl) return paramErr;
  *outControl = inWindow->focus;
  return noErr;
}

OSStatus ClearKeyboardFocus(WindowRef inWindow) { return SetKeyboardFocus(inWindow, nullptr, kControlFocusNoPart); }

OSStatus AdvanceKeyboardFocus(WindowRef inWindow) { return moveFocus(inWindow, 1); }

OSStatus ReverseKeyboardFocus(WindowRef inWindow) { return moveFocus(inWindow, -1); }

}  // extern "C"
