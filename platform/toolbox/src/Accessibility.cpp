// The accessibility observer and the read API that an assistive technology bridge walks the
// windows and controls with.
#include "AccessibilityHooks.h"
#include "ControlObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <Toolbox/Accessibility.h>

namespace {

// Keeps one process-wide observer, passes focus, control and window changes on to it, and answers
// queries about windows and controls. Toolbox code calls the TBNotify functions, which run the
// matching callback synchronously with the observer's own context, or do nothing when that
// callback is unset. The exported queries test that a reference is live before following it, so a
// stale one yields false, NULL or an error status.
TBAccessibilityObserver& observer() {
  static TBAccessibilityObserver registered{};
  return registered;
}

}  // namespace

void TBNotifyFocusChanged(OpaqueWindowPtr* window, OpaqueControlRef* lost, OpaqueControlRef* gained) noexcept {
  const TBAccessibilityObserver& o = observer();
  // A focus move to the same control is dropped; otherwise lost and gained go on unchecked, so
  // either may be NULL.
  if (o.focusChanged && lost != gained) o.focusChanged(o.context, window, lost, gained);
}

void TBNotifyControlChanged(OpaqueControlRef* control, TBAccessibleChange change) noexcept {
  const TBAccessibilityObserver& o = observer();
  // Changes to a window's root control are not reported.
  if (o.controlChanged && control && !control->isRoot) o.controlChanged(o.context, control, change);
}

void TBNotifyControlDisposed(OpaqueControlRef* control) noexcept {
  const TBAccessibilityObserver& o = observer();
  // Unlike changes, disposal is reported for root controls too.
  if (o.controlDisposed && control) o.controlDisposed(o.context, control);
}

void TBNotifyWindowShown(OpaqueWindowPtr* window) noexcept {
  const TBAccessibilityObserver& o = observer();
  if (o.windowShown && window) o.windowShown(o.context, window);
}

void TBNotifyWindowClosed(OpaqueWindowPtr* window) noexcept {
  const TBAccessibilityObserver& o = observer();
  if (o.windowClosed && window) o.windowClosed(o.context, window);
}

void TBNotifyWindowDisposed(OpaqueWindowPtr* window) noexcept {
  const TBAccessibilityObserver& o = observer();
  if (o.windowDisposed && window) o.windowDisposed(o.context, window);
}

extern "C" {

void TBSetAccessibilityObserver(const TBAccessibilityObserver* newObserver) {
  // The struct is copied, but its context pointer must stay valid until the observer is replaced
  // or cleared with NULL.
  observer() = newObserver ? *newObserver : TBAccessibilityObserver{};
}

UInt32 TBCountWindows(void) { return static_cast<UInt32>(TBWindowList().size()); }

WindowRef TBGetIndexedWindow(UInt32 index) {
  const auto& list = TBWindowList();
  // Indexes start at 0 and hold only while the window list is unchanged.
  return index < list.size() ? list[index] : nullptr;
}

Boolean TBIsStandardAlertWindow(WindowRef window) { return TBIsLiveWindow(window) && window->isStandardAlert; }

Boolean TBIsWindowBlocked(WindowRef window) {
  return TBIsLiveWindow(window) && TBGuardValue(false, [&] { return TBWindowBlockedByModal(window); });
}

OSStatus TBGetControlWindowBounds(ControlRef control, Rect* outBounds) {
  // Cleared before the liveness test, so errUnknownControl comes with an empty rectangle.
  if (!outBounds) return paramErr;
  *outBounds = Rect{};
  if (!TBIsLiveControl(control)) return errUnknownControl;
  *outBounds = TBControlWindowBounds(control);
  return noErr;
}

Boolean TBIsControlShowing(ControlRef control) { return TBIsLiveControl(control) && TBIsEffectivelyVisible(control); }

// What Tab reaches: fields, and with full keyboard access the buttons, boxes and popups too.
Boolean TBIsControlFocusable(ControlRef control) { return TBIsLiveControl(control) && TBCanTakeFocus(control); }

Boolean TBIsPasswordField(ControlRef control) {
  return TBIsLiveControl(control) && control->kind == ControlKind::PasswordText;
}

CFStringRef TBCopyAccessibleText(ControlRef control) {
  if (!TBIsLiveControl(control)) return nullptr;
  return TBGuardValue<CFStringRef>(nullptr, [&]() -> CFStringRef {
    // Tested before the edit kinds so that the typed text can't be returned: a text of size 5
    // gives five bullets.
    if (control->kind == ControlKind::PasswordText)
      return TBCreateCFString(std::u16string(control->text.size(), u'\u2022'));
    if (TBIsEditKind(control->kind) || control->kind == ControlKind::StaticText ||
        control->kind == ControlKind::ScrollingText)
      return TBCreateCFString(control->text);
    // Remaining kinds, such as buttons, answer with their title.
    return TBCreateCFString(control->title);
  });
}

}  // extern "C"
