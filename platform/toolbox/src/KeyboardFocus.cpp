// Keyboard focus: which control of a window takes typed keys, and its movement with Tab and
// Shift+Tab: between fields only, or, with full keyboard access, through every control a user
// can work from the keyboard, in reading order.
#include "AccessibilityHooks.h"
#include "ControlObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "WindowObject.h"

#include <algorithm>

namespace {

bool gFullKeyboardAccess = false;

// The kinds that full keyboard access adds to the fields.
bool isKeyboardControlKind(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton ||
         kind == ControlKind::PopupButton;
}

bool canTakeFocus(const OpaqueControlRef* c) { return TBCanTakeFocus(c); }

// The control's children in reading order: rows from the top, each row from the left. A child
// joins the row of the one above it when its top lies above that one's middle, so that a label
// and a field a pixel or two lower read as one row.
std::vector<OpaqueControlRef*> readingOrder(const OpaqueControlRef* parent) {
  std::vector<OpaqueControlRef*> byTop(parent->children);
  std::stable_sort(byTop.begin(), byTop.end(),
                   [](const OpaqueControlRef* a, const OpaqueControlRef* b) { return a->frame.top < b->frame.top; });
  std::vector<OpaqueControlRef*> out;
  size_t row = 0;
  while (row < byTop.size()) {
    const Rect& first = byTop[row]->frame;
    int middle = (first.top + first.bottom) / 2;
    size_t end = row + 1;
    while (end < byTop.size() && byTop[end]->frame.top < middle) ++end;
    std::stable_sort(byTop.begin() + static_cast<long>(row), byTop.begin() + static_cast<long>(end),
                     [](const OpaqueControlRef* a, const OpaqueControlRef* b) { return a->frame.left < b->frame.left; });
    out.insert(out.end(), byTop.begin() + static_cast<long>(row), byTop.begin() + static_cast<long>(end));
    row = end;
  }
  return out;
}

// Every control that can take the focus, each embedder's in reading order at its own place.
void collectFocusable(const OpaqueControlRef* parent, std::vector<OpaqueControlRef*>* out) {
  for (OpaqueControlRef* c : readingOrder(parent)) {
    if (canTakeFocus(c)) out->push_back(c);
    collectFocusable(c, out);
  }
}

// Moves the focus to the next (step 1) or previous (step -1) control, wrapping round.
OSStatus moveFocus(WindowRef window, int step) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  return TBGuard([&]() -> OSStatus {
    std::vector<OpaqueControlRef*> order;
    if (window->root) collectFocusable(window->root, &order);
    if (order.empty()) return noErr;
    auto it = std::find(order.begin(), order.end(), window->focus);
    size_t next;
    if (it == order.end()) {
      next = step > 0 ? 0 : order.size() - 1;
    } else {
      size_t at = static_cast<size_t>(it - order.begin());
      next = step > 0 ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
    }
    TBSetFocusInternal(window, order[next], true);
    return noErr;
  });
}

}  // namespace

bool TBCanTakeFocus(const OpaqueControlRef* c) {
  bool kind = TBIsEditKind(c->kind) || (gFullKeyboardAccess && isKeyboardControlKind(c->kind));
  return kind && TBIsEffectivelyVisible(c) && TBIsEffectivelyEnabled(c);
}

// Gives the control the focus; a field gets all its text selected, or the caret after it.
void TBSetFocusInternal(OpaqueWindowPtr* window, OpaqueControlRef* control, bool selectAll) {
  // The control losing the focus loses its ring and caret, the one taking it gains them.
  if (window->focus && window->focus != control && TBIsLiveControl(window->focus)) TBDamageControl(window->focus);
  if (control) TBDamageControl(control);
  OpaqueControlRef* losing = window->focus != control && TBIsLiveControl(window->focus) ? window->focus : nullptr;
  bool moved = window->focus != control;
  window->focus = control;
  if (moved) TBNotifyFocusChanged(window, losing, control);
  // Without the focus a field shows its text from the start.
  if (losing) TBKeepCaretInView(losing);
  if (!control || !TBIsEditKind(control->kind)) return;
  auto length = static_cast<SInt16>(std::min<size_t>(control->text.size(), 32767));
  control->selStart = selectAll ? 0 : length;
  control->selEnd = length;
  TBKeepCaretInView(control);
}

// The radio button before (step -1) or after (step 1) the radio among the enabled, visible radio
// buttons of its embedder, in reading order and wrapping round; the radio itself when alone.
OpaqueControlRef* TBNextRadioInGroup(OpaqueControlRef* radio, int step) {
  if (!radio->parent) return radio;
  std::vector<OpaqueControlRef*> group;
  for (OpaqueControlRef* c : readingOrder(radio->parent))
    if (c->kind == ControlKind::RadioButton && (c == radio || canTakeFocus(c))) group.push_back(c);
  auto it = std::find(group.begin(), group.end(), radio);
  if (it == group.end()) return radio;
  size_t at = static_cast<size_t>(it - group.begin());
  return group[step > 0 ? (at + 1) % group.size() : (at + group.size() - 1) % group.size()];
}

extern "C" {

void TBSetFullKeyboardAccess(Boolean on) { gFullKeyboardAccess = on; }

Boolean TBFullKeyboardAccess(void) { return gFullKeyboardAccess; }

OSStatus SetKeyboardFocus(WindowRef inWindow, ControlRef inControl, ControlFocusPart inPart) {
  if (!TBIsLiveWindow(inWindow)) return errInvalidWindowRef;
  if (inPart == kControlFocusNoPart || !inControl) {
    TBSetFocusInternal(inWindow, nullptr, false);
    return noErr;
  }
  if (!TBIsLiveControl(inControl) || inControl->window != inWindow) return errUnknownControl;
  if (!TBIsEditKind(inControl->kind) && !(gFullKeyboardAccess && isKeyboardControlKind(inControl->kind)))
    return errControlDoesntSupportFocus;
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
