// Controls: creation and disposal, the view tree, lookup by ID, values, state, bounds and
// embedding.
#include "AccessibilityHooks.h"
#include "ControlObject.h"
#include "MenuObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "WindowObject.h"

#include <PlatformBase/Wipe.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Builds and maintains each window's tree of controls: creation, disposal, lookup, values, state
// and geometry. Frames are stored relative to the parent and window-local bounds are computed by
// climbing to the root, so moving a container moves its contents without touching them. The value
// and state setters check for a live control, change it and mark its area for repaint; value,
// enabling and visibility changes are reported to accessibility only when something differs. A
// control and its menu point at each other, which lets a change of items reach the control's
// maximum and value. Disposal works from the inside out and rechecks liveness after events.
SInt16 clamp16(int v) { return static_cast<SInt16>(std::clamp(v, -32768, 32767)); }

// Kinds that hold other controls.
bool isEmbedder(const OpaqueControlRef* c) { return c->isRoot || TBKindInfo(c->kind).embedder; }

// Whether a lies inside b's tree (b included).
bool isWithin(const OpaqueControlRef* a, const OpaqueControlRef* b) {
  // Climbing from a costs only its depth; searching down from b would visit the whole subtree.
  for (const OpaqueControlRef* c = a; c; c = c->parent) {
    if (c == b) return true;
  }
  return false;
}

// The control's value is the number of its chosen item, so its maximum is the item count.
bool valueIsItem(const OpaqueControlRef* c) {
  ItemChoice choice = TBKindInfo(c->kind).items;
  return choice == ItemChoice::Value || choice == ItemChoice::ValueCommand;
}

// Depth first, a control before its children and siblings in list order, so with duplicate IDs the
// first in that order wins. GetControlByID starts at the root with includeSelf false, so the root
// is not returned whatever ID it holds.
OpaqueControlRef* findByID(OpaqueControlRef* c, const ControlID& id, bool includeSelf) {
  if (includeSelf && c->id.signature == id.signature && c->id.id == id.id) return c;
  for (auto* child : c->children) {
    if (auto* found = findByID(child, id, true)) return found;
  }
  return nullptr;
}

// Takes the focus away when it lies in the control's tree.
void dropFocusWithin(OpaqueControlRef* c) {
  OpaqueWindowPtr* w = c->window;
  // Needs c->window to name the window that holds the focus, so a move between windows calls this
  // before TBSetControlWindow.
  if (w && w->focus && isWithin(w->focus, c)) TBSetFocusInternal(w, nullptr, false);
}

}  // namespace

// A field's text may be an accounting code: it is wiped before its buffer goes.
OpaqueControlRef::~OpaqueControlRef() {
  if (TBIsEditKind(kind)) PlatformBase::WipeString(text);
}

// The root control of a new window.
OpaqueControlRef* TBNewRootControl(OpaqueWindowPtr* window) {
  auto* root = new (std::nothrow) OpaqueControlRef;
  if (!root) return nullptr;
  root->isRoot = true;
  root->window = window;
  // The root sits at the content area's own origin: content bounds from top 50 to bottom 350 give
  // a frame from 0 to 300.
  root->frame = Rect{0, 0, static_cast<SInt16>(window->contentBounds.bottom - window->contentBounds.top),
                     static_cast<SInt16>(window->contentBounds.right - window->contentBounds.left)};
  try {
    TBRegisterControl(root);
  } catch (...) {
    delete root;
    return nullptr;
  }
  return root;
}

// A new control in the window's root control.
OpaqueControlRef* TBNewControl(OpaqueWindowPtr* window, ControlKind kind, const Rect& windowBounds) {
  auto* c = new (std::nothrow) OpaqueControlRef;
  if (!c) return nullptr;
  c->kind = kind;
  c->window = window;
  // Window-local bounds serve as the frame unchanged, because the parent will be the root, which
  // adds nothing to an origin.
  c->frame = windowBounds;
  const ControlKindInfo& info = TBKindInfo(kind);
  c->minimum = info.minimum;
  c->maximum = info.maximum;
  c->singleLine = info.singleLine;
  if (TBHasItems(kind)) {
    MenuRef menu = nullptr;
    if (CreateNewMenu(0, 0, &menu) != noErr) {
      delete c;
      return nullptr;
    }
    // Set directly rather than through TBSetControlMenu, which would count a second reference: the
    // one from CreateNewMenu becomes the control's own.
    c->menu = menu;
    menu->owners.push_back(c);  // reserved by CreateNewMenu, cannot throw
  }
  try {
    TBRegisterControl(c);
    window->root->children.push_back(c);
  } catch (...) {
    TBUnregisterControl(c);
    // Takes the control out of the menu's owner list and gives up its reference; deleting the
    // control first would leave the menu pointing at freed memory.
    TBSetControlMenu(c, nullptr);
    delete c;
    return nullptr;
  }
  c->parent = window->root;
  return c;
}

// The frame is taken as already relative to the new parent; no coordinates are converted here. The
// push comes first because it may throw, and the damage last because the painted area depends on
// the new parent's origin.
void TBAttachControl(OpaqueControlRef* parent, OpaqueControlRef* child) {
  parent->children.push_back(child);
  child->parent = parent;
  if (child->visible) TBDamageControl(child);
}

// Damages before unlinking, while the parent chain still gives the control's place in the window.
// Window, frame and the parent's reference stay as they are; TBDisposeControlTree releases that
// reference itself.
void TBDetachControl(OpaqueControlRef* control) {
  OpaqueControlRef* p = control->parent;
  if (!p) return;
  if (control->visible) TBDamageControl(control);
  p->children.erase(std::remove(p->children.begin(), p->children.end(), control), p->children.end());
  control->parent = nullptr;
}

// Adds up the frame offsets below the root: a control at top 10, left 20 in a group at top 100,
// left 50 has its origin at 110, 70. The sums are kept in int and clamped once at the end, so a
// large intermediate offset cannot wrap.
Point TBControlOrigin(const OpaqueControlRef* control) {
  int top = 0, left = 0;
  for (const OpaqueControlRef* c = control; c && !c->isRoot; c = c->parent) {
    top += c->frame.top;
    left += c->frame.left;
  }
  return Point{clamp16(top), clamp16(left)};
}

// The size comes from the frame, the place from the origin: the frame {10, 20, 30, 80} with origin
// 110, 70 gives {110, 70, 130, 130}.
Rect TBControlWindowBounds(const OpaqueControlRef* control) {
  Point o = TBControlOrigin(control);
  return Rect{o.v, o.h, clamp16(o.v + control->frame.bottom - control->frame.top),
              clamp16(o.h + control->frame.right - control->frame.left)};
}

void TBSetControlWindow(OpaqueControlRef* control, OpaqueWindowPtr* window) {
  // The old window must drop its focus, default, cancel and open-menu pointers to this control, or
  // it would go on using a control that now belongs elsewhere. The recursion does the same for the
  // controls inside.
  if (control->window && control->window != window) TBForgetControlInWindow(control->window, control);
  control->window = window;
  for (auto* child : control->children) TBSetControlWindow(child, window);
}

// Appends without clearing the list, each control before its children. The entries are plain
// pointers and take no references.
void TBCollectControls(OpaqueControlRef* control, std::vector<OpaqueControlRef*>* out) {
  out->push_back(control);
  for (auto* child : control->children) TBCollectControls(child, out);
}

// Hiding a container hides its contents without changing their own flags, so they come back as
// they were when it is shown again.
bool TBIsEffectivelyVisible(const OpaqueControlRef* control) {
  for (const OpaqueControlRef* c = control; c; c = c->parent) {
    if (!c->visible) return false;
  }
  return true;
}

bool TBIsEffectivelyEnabled(const OpaqueControlRef* control) {
  for (const OpaqueControlRef* c = control; c; c = c->parent) {
    if (!c->enabled) return false;
  }
  return true;
}

// Only clears pointers; unlike dropFocusWithin it does not go through TBSetFocusInternal. The
// highlight belongs to the open menu and is reset with it.
void TBForgetControlInWindow(OpaqueWindowPtr* window, OpaqueControlRef* control) {
  if (window->defaultButton == control) window->defaultButton = nullptr;
  if (window->cancelButton == control) window->cancelButton = nullptr;
  if (window->focus == control) window->focus = nullptr;
  if (window->openMenu == control) {
    window->openMenu = nullptr;
    window->menuHighlight = 0;
  }
}

void TBClampValue(OpaqueControlRef* control) {
  // An inverted range leaves the value alone, since std::clamp is undefined when the low bound
  // exceeds the high one. That happens when a caller raises the minimum past the maximum before
  // raising the maximum too.
  if (control->maximum >= control->minimum) control->value = std::clamp(control->value, control->minimum, control->maximum);
}

// Where the value is an item number, the maximum follows the count: with value 4, minimum 1 and
// two items left, maximum and value both become 2. The other owners keep their range but are still
// repainted.
void TBMenuItemCountChanged(OpaqueMenuRef* menu) {
  for (auto* c : menu->owners) {
    if (!valueIsItem(c)) continue;
    c->maximum = static_cast<SInt32>(menu->items.size());
    TBClampValue(c);
  }
  TBMenuItemsChanged(menu);
}

void TBMenuItemsChanged(OpaqueMenuRef* menu) {
  for (auto* c : menu->owners) {
    if (TBIsEffectivelyVisible(c)) TBDamageControl(c);
  }
}

// Gives the control another menu (or none); the control holds one reference on its menu.
void TBSetControlMenu(OpaqueControlRef* control, OpaqueMenuRef* menu) {
  // Going on with the same menu would add a second owner entry and then erase both, and the menu
  // would lose track of the control.
  if (control->menu == menu) return;
  if (menu) {
    menu->owners.push_back(control);  // may throw before anything changed
    ++menu->refCount;
  }
  if (OpaqueMenuRef* old = control->menu) {
    // The control leaves the owner list before the release, which may free the menu if this was
    // the last reference.
    old->owners.erase(std::remove(old->owners.begin(), old->owners.end(), control), old->owners.end());
    ReleaseMenu(old);
  }
  control->menu = menu;
  // Brings the range in line at once; later changes arrive through TBMenuItemCountChanged.
  // Removing the menu leaves the old maximum in place.
  if (menu && valueIsItem(control)) {
    control->maximum = static_cast<SInt32>(menu->items.size());
    TBClampValue(control);
  }
  TBDamageControl(control);
}

// The control's font: size, boldness and justification from its font style.
void TBControlFont(const OpaqueControlRef* control, double* size, bool* isBold, int* justification) {
  // Later settings override earlier ones: the font constant picks size and weight, then an
  // explicit size and face replace them. The small bold font with size 14 set gives 14 bold, and a
  // face without the bold bit turns the bold off.
  const ControlFontStyleRec& f = control->font;
  double s = 13.0;
  bool b = false;
  if (f.flags & kControlUseFontMask) {
    switch (f.font) {
      case kControlFontSmallSystemFont:
        s = 11.0;
        break;
      case kControlFontSmallBoldSystemFont:
        s = 11.0, b = true;
        break;
      case kControlFontViewSystemFont:
        s = 12.0;
        break;
      default:
        break;
    }
  }
  if ((f.flags & kControlUseSizeMask) && f.size > 0) s = f.size;
  if (f.flags & kControlUseFaceMask) b = (f.style & 1) != 0;
  int j = 0;
  // The result is 1 for centred, -1 for flush right and 0 for anything else.
  if (f.flags & kControlUseJustMask) j = f.just == teCenter ? 1 : f.just == teFlushRight ? -1 : 0;
  *size = s;
  *isBold = b;
  *justification = j;
}

// Disposes of the control's tree, inner controls first.
void TBDisposeControlTree(OpaqueControlRef* control) {
  if (!TBIsLiveControl(control) || control->isRoot) return;
  // A copy, because each child removes itself from control->children as it goes. A child that a
  // handler has already disposed of is stopped by the liveness test at the top.
  auto children = control->children;
  for (auto* child : children) TBDisposeControlTree(child);
  // A handler run for a child may have disposed of this control as well.
  if (!TBIsLiveControl(control)) return;
  TBSendControlEvent(control, kEventClassControl, kEventControlDispose);
  // The dispose handler may itself have called DisposeControl; that inner call then did all the
  // work below.
  if (!TBIsLiveControl(control)) return;
  TBNotifyControlDisposed(control);
  // From here on, calls made with this control fail their liveness check, so the teardown cannot
  // be entered twice.
  TBUnregisterControl(control);
  TBRemoveAllHandlers(control);
  control->alive = false;
  if (control->window) TBForgetControlInWindow(control->window, control);
  TBSetControlMenu(control, nullptr);
  TBDetachControl(control);
  // Comes last because it may free the control; the steps above still read its window, menu and
  // parent.
  TBReleaseTarget(control);  // the parent's reference
}

extern "C" {

void DisposeControl(ControlRef theControl) {
  TBGuardVoid([&] { TBDisposeControlTree(theControl); });
}

Boolean IsValidControlHandle(ControlRef theControl) { return TBIsLiveControl(theControl); }

// The first control of the window with the ID.
OSStatus GetControlByID(WindowRef inWindow, const ControlID* inID, ControlRef* outControl) {
  // Cleared before the checks, so a failed call does not leave the caller with a stale pointer.
  if (outControl) *outControl = nullptr;
  if (!TBIsLiveWindow(inWindow)) return errInvalidWindowRef;
  if (!inID || !outControl) return paramErr;
  *outControl = findByID(inWindow->root, *inID, false);
  return *outControl ? OSStatus(noErr) : OSStatus(errUnknownControl);
}

OSStatus GetControlID(ControlRef inControl, ControlID* outID) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!outID) return paramErr;
  *outID = inControl->id;
  return noErr;
}

OSStatus SetControlID(ControlRef inControl, const ControlID* inID) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!inID) return paramErr;
  inControl->id = *inID;
  return noErr;
}

WindowRef GetControlOwner(ControlRef inControl) { return TBIsLiveControl(inControl) ? inControl->window : nullptr; }

SInt32 GetControl32BitValue(ControlRef theControl) { return TBIsLiveControl(theControl) ? theControl->value : 0; }

void SetControl32BitValue(ControlRef theControl, SInt32 newValue) {
  if (!TBIsLiveControl(theControl)) return;
  SInt32 before = theControl->value;
  theControl->value = newValue;
  TBClampValue(theControl);
  TBDamageControl(theControl);
  // Compares the clamped result, not the request: asking for 9 in a range of 0 to 5 when the value
  // is already 5 reports nothing.
  if (theControl->value != before) TBNotifyControlChanged(theControl, kTBAccessibleValueChanged);
}

SInt32 GetControl32BitMinimum(ControlRef theControl) { return TBIsLiveControl(theControl) ? theControl->minimum : 0; }

void SetControl32BitMinimum(ControlRef theControl, SInt32 newMinimum) {
  if (!TBIsLiveControl(theControl)) return;
  SInt32 before = theControl->value;
  theControl->minimum = newMinimum;
  // A higher minimum can push the value up: value 2 becomes 5 when the minimum goes to 5 and the
  // maximum is 10.
  TBClampValue(theControl);
  TBDamageControl(theControl);
  if (theControl->value != before) TBNotifyControlChanged(theControl, kTBAccessibleValueChanged);
}

SInt32 GetControl32BitMaximum(ControlRef theControl) { return TBIsLiveControl(theControl) ? theControl->maximum : 0; }

void SetControl32BitMaximum(ControlRef theControl, SInt32 newMaximum) {
  if (!TBIsLiveControl(theControl)) return;
  SInt32 before = theControl->value;
  theControl->maximum = newMaximum;
  TBClampValue(theControl);
  TBDamageControl(theControl);
  if (theControl->value != before) TBNotifyControlChanged(theControl, kTBAccessibleValueChanged);
}

// Values outside 16 bits are pinned rather than wrapped: 70000 reads as 32767.
SInt16 GetControlValue(ControlRef theControl) { return clamp16(GetControl32BitValue(theControl)); }
void SetControlValue(ControlRef theControl, SInt16 newValue) { SetControl32BitValue(theControl, newValue); }

// Sets only the control's own flag; inside a disabled container it still counts as disabled for
// IsControlEnabled.
OSStatus EnableControl(ControlRef inControl) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  bool changed = !inControl->enabled;
  inControl->enabled = true;
  TBDamageControl(inControl);
  if (changed) TBNotifyControlChanged(inControl, kTBAccessibleEnablingChanged);
  return noErr;
}

OSStatus DisableControl(ControlRef inControl) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  bool changed = inControl->enabled;
  inControl->enabled = false;
  TBDamageControl(inControl);
  // The whole subtree is searched, since controls inside a disabled one are disabled in effect
  // too.
  dropFocusWithin(inControl);
  if (changed) TBNotifyControlChanged(inControl, kTBAccessibleEnablingChanged);
  return noErr;
}

Boolean IsControlEnabled(ControlRef inControl) { return TBIsLiveControl(inControl) && TBIsEffectivelyEnabled(inControl); }

OSStatus ActivateControl(ControlRef inControl) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  inControl->active = true;
  TBDamageControl(inControl);
  return noErr;
}

OSStatus DeactivateControl(ControlRef inControl) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  inControl->active = false;
  TBDamageControl(inControl);
  return noErr;
}

Boolean IsControlActive(ControlRef inControl) {
  if (!TBIsLiveControl(inControl)) return false;
  // A control counts as active only if its ancestors are active too, so deactivating a container
  // covers its contents.
  for (const OpaqueControlRef* c = inControl; c; c = c->parent) {
    if (!c->active) return false;
  }
  return true;
}

// Shows or hides; a shown control is drawn when asked and its window is visible.
OSStatus SetControlVisibility(ControlRef inControl, Boolean inIsVisible, Boolean inDoDraw) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  return TBGuard([&]() -> OSStatus {
    bool changed = inControl->visible != (inIsVisible != 0);
    // One call serves both directions: the area is the same before and after, and TBDamageControl
    // does not look at the visible flag.
    if (changed) TBDamageControl(inControl);
    inControl->visible = inIsVisible != 0;
    if (!inControl->visible) {
      dropFocusWithin(inControl);
    } else if (inDoDraw && inControl->window && inControl->window->visible) {
      Draw1Control(inControl);
    }
    // Dropping the focus or drawing can run handlers that dispose of the control, hence the second
    // liveness test.
    if (changed && TBIsLiveControl(inControl)) TBNotifyControlChanged(inControl, kTBAccessibleVisibilityChanged);
    return noErr;
  });
}

void ShowControl(ControlRef inControl) { SetControlVisibility(inControl, true, true); }
void HideControl(ControlRef inControl) { SetControlVisibility(inControl, false, false); }

Boolean IsControlVisible(ControlRef inControl) { return TBIsLiveControl(inControl) && TBIsEffectivelyVisible(inControl); }

// Paints the control and its contents at once instead of waiting for a repaint, and does nothing
// when an ancestor is hidden.
void Draw1Control(ControlRef theControl) {
  if (!TBIsLiveControl(theControl) || !TBIsEffectivelyVisible(theControl)) return;
  TBGuardVoid([&] { TBDrawControlTree(theControl); });
}

void DrawOneControl(ControlRef theControl) { Draw1Control(theControl); }

// Window-local bounds.
Rect* GetControlBounds(ControlRef control, Rect* bounds) {
  if (!bounds) return bounds;
  *bounds = TBIsLiveControl(control) ? TBControlWindowBounds(control) : Rect{0, 0, 0, 0};
  return bounds;
}

// Moves and resizes to window-local bounds; what the control holds moves with it.
void SetControlBounds(ControlRef control, const Rect* bounds) {
  if (!TBIsLiveControl(control) || !bounds || control->isRoot) return;
  Point parentOrigin = control->parent ? TBControlOrigin(control->parent) : Point{0, 0};
  // Where it was and where it goes both change.
  TBDamageControl(control);
  // Subtracts the parent's origin, the reverse of TBControlOrigin: bounds {110, 70, 130, 130}
  // under a parent at 100, 50 are stored as {10, 20, 30, 80}.
  control->frame = Rect{clamp16(bounds->top - parentOrigin.v), clamp16(bounds->left - parentOrigin.h),
                        clamp16(bounds->bottom - parentOrigin.v), clamp16(bounds->right - parentOrigin.h)};
  TBDamageControl(control);
}

void MoveControl(ControlRef theControl, SInt16 h, SInt16 v) {
  if (!TBIsLiveControl(theControl)) return;
  Rect b = TBControlWindowBounds(theControl);
  // The parameters come as h, v but a Rect starts with top, left, so they swap places here.
  Rect moved{v, h, clamp16(v + b.bottom - b.top), clamp16(h + b.right - b.left)};
  SetControlBounds(theControl, &moved);
}

void SizeControl(ControlRef theControl, SInt16 w, SInt16 h) {
  if (!TBIsLiveControl(theControl)) return;
  Rect b = TBControlWindowBounds(theControl);
  Rect sized{b.top, b.left, clamp16(b.top + h), clamp16(b.left + w)};
  SetControlBounds(theControl, &sized);
}

// Moves the control into the container, keeping its window-local bounds.
OSErr EmbedControl(ControlRef inControl, ControlRef inContainer) {
  if (!TBIsLiveControl(inControl) || !TBIsLiveControl(inContainer)) return errUnknownControl;
  if (inControl->isRoot) return errCantEmbedRoot;
  // Also refuses the control itself as container. Either case would close a loop in the parent
  // links, and the walks up to the root would not end.
  if (isWithin(inContainer, inControl)) return errCantEmbedIntoSelf;
  if (!isEmbedder(inContainer)) return errControlIsNotEmbedder;
  return static_cast<OSErr>(TBGuard([&]() -> OSStatus {
    inContainer->children.reserve(inContainer->children.size() + 1);  // nothing throws after this
    // Read while the old parent chain is intact; the frame means something else under the new
    // parent until SetControlBounds converts these bounds back.
    Rect bounds = TBControlWindowBounds(inControl);
    dropFocusWithin(inControl);
    TBDetachControl(inControl);
    // Sits between detaching and attaching so that the first damages the old window and the second
    // the new one.
    if (inControl->window != inContainer->window) TBSetControlWindow(inControl, inContainer->window);
    TBAttachControl(inContainer, inControl);
    SetControlBounds(inControl, &bounds);
    return noErr;
  }));
}

OSErr GetRootControl(WindowRef inWindow, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  if (!TBIsLiveWindow(inWindow)) return errInvalidWindowRef;
  if (!outControl) return paramErr;
  *outControl = inWindow->root;
  return noErr;
}

// Makes nothing: it hands back the root the window already has.
OSErr CreateRootControl(WindowRef inWindow, ControlRef* outControl) { return GetRootControl(inWindow, outControl); }

OSErr GetSuperControl(ControlRef inControl, ControlRef* outParent) {
  if (outParent) *outParent = nullptr;
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!outParent) return paramErr;
  // Reached for a root control and for one that is detached.
  if (!inControl->parent) return errNoRootControl;
  *outParent = inControl->parent;
  return noErr;
}

OSErr CountSubControls(ControlRef inControl, UInt16* outNumChildren) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!outNumChildren) return paramErr;
  *outNumChildren = static_cast<UInt16>(std::min<size_t>(inControl->children.size(), 0xFFFF));
  return noErr;
}

OSErr GetIndexedSubControl(ControlRef inControl, UInt16 inIndex, ControlRef* outSubControl) {
  if (outSubControl) *outSubControl = nullptr;
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!outSubControl) return paramErr;
  // Indexes start at 1, so 0 is refused and the last valid index equals the number of children.
  if (inIndex < 1 || inIndex > inControl->children.size()) return paramErr;
  *outSubControl = inControl->children[inIndex - 1u];
  return noErr;
}

}  // extern "C"
