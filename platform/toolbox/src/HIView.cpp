// The HIView calls over the control tree: frames relative to the superview, subview lists,
// visibility and lookup.
#include "ControlObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "WindowObject.h"

#include <Toolbox/Repaint.h>

#include <algorithm>
#include <cmath>

namespace {

// Moves, nests, shows and finds views by working on the control tree that the window and control
// code shares. Frames are stored as 16-bit integer edges, so floating-point input is rounded on
// its way in, and moving or placing a view goes through HIViewGetFrame and HIViewSetFrame. Sibling
// and subview queries read the order of the parent's child list. Entry points check that a
// reference is live before they read through it, and changes to a frame are reported as damage for
// a later repaint.
SInt16 toCoord(CGFloat v) {
  if (std::isnan(v)) return 0;
  return static_cast<SInt16>(std::clamp(std::lround(v), -32768L, 32767L));
}

// Finds the view by a linear scan of its parent's list; only the sign of step counts. A root, a
// dead view and a view at that end of the list all give null.
OpaqueControlRef* sibling(HIViewRef view, int step) {
  if (!TBIsLiveControl(view) || !view->parent) return nullptr;
  auto& list = view->parent->children;
  auto it = std::find(list.begin(), list.end(), view);
  if (it == list.end()) return nullptr;
  if (step > 0) return it + 1 == list.end() ? nullptr : *(it + 1);
  return it == list.begin() ? nullptr : *(it - 1);
}

// Searches depth first, the starting view before its subviews and those in list order, so the
// first match wins when IDs repeat.
OpaqueControlRef* findByID(OpaqueControlRef* c, const HIViewID& id) {
  if (c->id.signature == id.signature && c->id.id == id.id) return c;
  for (auto* child : c->children) {
    if (auto* found = findByID(child, id)) return found;
  }
  return nullptr;
}

}  // namespace

extern "C" {

OSStatus HIViewGetFrame(HIViewRef inView, HIRect* outRect) {
  if (!TBIsLiveControl(inView)) return errUnknownControl;
  if (!outRect) return paramErr;
  const Rect& f = inView->frame;
  *outRect = CGRectMake(f.left, f.top, f.right - f.left, f.bottom - f.top);
  return noErr;
}

OSStatus HIViewSetFrame(HIViewRef inView, const HIRect* inRect) {
  if (!TBIsLiveControl(inView)) return errUnknownControl;
  if (!inRect || inView->isRoot) return paramErr;
  SInt16 left = toCoord(inRect->origin.x);
  SInt16 top = toCoord(inRect->origin.y);
  // The damage is recorded on both sides of the change: here for the area the view leaves, below
  // for the area it comes to cover.
  TBDamageControl(inView);
  // The far edges are rounded from origin plus size, not from the rounded origin, so the stored
  // size can differ by one: x 0.4 with width 10.2 gives left 0 and right 11.
  inView->frame = Rect{top, left, toCoord(inRect->origin.y + inRect->size.height),
                       toCoord(inRect->origin.x + inRect->size.width)};
  TBDamageControl(inView);
  return noErr;
}

OSStatus HIViewGetBounds(HIViewRef inView, HIRect* outRect) {
  if (!TBIsLiveControl(inView)) return errUnknownControl;
  if (!outRect) return paramErr;
  const Rect& f = inView->frame;
  *outRect = CGRectMake(0, 0, f.right - f.left, f.bottom - f.top);
  return noErr;
}

// The sum is rounded again when stored, so small steps do not add up: a left edge of 10 moved by
// 0.4 stays at 10 however often the call is repeated.
OSStatus HIViewMoveBy(HIViewRef inView, CGFloat inDX, CGFloat inDY) {
  HIRect frame;
  OSStatus status = HIViewGetFrame(inView, &frame);
  if (status != noErr) return status;
  frame.origin.x += inDX;
  frame.origin.y += inDY;
  return HIViewSetFrame(inView, &frame);
}

OSStatus HIViewPlaceInSuperviewAt(HIViewRef inView, CGFloat inX, CGFloat inY) {
  HIRect frame;
  OSStatus status = HIViewGetFrame(inView, &frame);
  if (status != noErr) return status;
  frame.origin.x = inX;
  frame.origin.y = inY;
  return HIViewSetFrame(inView, &frame);
}

// Makes the child the parent's last subview with the same frame relative to its superview.
OSStatus HIViewAddSubview(HIViewRef inParent, HIViewRef inNewChild) {
  if (!TBIsLiveControl(inParent) || !TBIsLiveControl(inNewChild)) return errUnknownControl;
  if (inNewChild->isRoot) return errCantEmbedRoot;
  // The walk starts at the new parent itself, so it refuses both a view placed into itself and one
  // placed below its own descendant, either of which would make a cycle.
  for (const OpaqueControlRef* c = inParent; c; c = c->parent) {
    if (c == inNewChild) return errCantEmbedIntoSelf;
  }
  return TBGuard([&]() -> OSStatus {
    // Growing the list can fail for lack of memory, so it comes before the child is detached; a
    // failure here leaves the child where it was.
    inParent->children.reserve(inParent->children.size() + 1);
    OpaqueWindowPtr* oldWindow = inNewChild->window;
    if (oldWindow && oldWindow->focus) {
      // Focus is dropped when the focused view is the moved child or lies anywhere inside it, even
      // if the window stays the same. The old window is read before the child is given its new
      // one.
      for (const OpaqueControlRef* c = oldWindow->focus; c; c = c->parent) {
        if (c == inNewChild) {
          TBSetFocusInternal(oldWindow, nullptr, false);
          break;
        }
      }
    }
    TBDetachControl(inNewChild);
    if (inNewChild->window != inParent->window) TBSetControlWindow(inNewChild, inParent->window);
    TBAttachControl(inParent, inNewChild);
    return noErr;
  });
}

// Takes the view out of its window: it is disposed of, as a view without a superview cannot
// stand on its own here.
OSStatus HIViewRemoveFromSuperview(HIViewRef inView) {
  if (!TBIsLiveControl(inView)) return errUnknownControl;
  if (inView->isRoot) return paramErr;
  DisposeControl(inView);
  return noErr;
}

HIViewRef HIViewGetSuperview(HIViewRef inView) { return TBIsLiveControl(inView) ? inView->parent : nullptr; }

HIViewRef HIViewGetFirstSubview(HIViewRef inView) {
  return TBIsLiveControl(inView) && !inView->children.empty() ? inView->children.front() : nullptr;
}

HIViewRef HIViewGetLastSubview(HIViewRef inView) {
  return TBIsLiveControl(inView) && !inView->children.empty() ? inView->children.back() : nullptr;
}

HIViewRef HIViewGetNextView(HIViewRef inView) { return sibling(inView, 1); }
HIViewRef HIViewGetPreviousView(HIViewRef inView) { return sibling(inView, -1); }

HIViewRef HIViewGetRoot(WindowRef inWindow) { return TBIsLiveWindow(inWindow) ? inWindow->root : nullptr; }

OSStatus HIViewSetVisible(HIViewRef inView, Boolean inVisible) { return SetControlVisibility(inView, inVisible, false); }

Boolean HIViewIsVisible(HIViewRef inView) { return IsControlVisible(inView); }

// Reads the view's own flag without looking at its superviews.
Boolean HIViewIsLatentlyVisible(HIViewRef inView) { return TBIsLiveControl(inView) && inView->visible; }

// Records the view's area as damaged; a window front end repaints it. false asks nothing.
OSStatus HIViewSetNeedsDisplay(HIViewRef inView, Boolean inNeedsDisplay) {
  if (!TBIsLiveControl(inView)) return errUnknownControl;
  if (inNeedsDisplay) {
    // A root that has a window stands for all of it, so the whole window is marked.
    if (inView->isRoot && inView->window)
      TBDamageWholeWindow(inView->window);
    else
      TBDamageControl(inView);
  }
  return noErr;
}

OSStatus HIViewFindByID(HIViewRef inStartView, HIViewID inID, HIViewRef* outControl) {
  if (outControl) *outControl = nullptr;
  if (!TBIsLiveControl(inStartView)) return errUnknownControl;
  if (!outControl) return paramErr;
  *outControl = findByID(inStartView, inID);
  // No match gives the same error as a dead starting view, with *outControl null in both cases.
  return *outControl ? OSStatus(noErr) : OSStatus(errUnknownControl);
}

}  // extern "C"
