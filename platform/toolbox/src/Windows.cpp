// Windows: creation and disposal, front-to-back order, showing and hiding, titles, bounds,
// ports, default and cancel buttons, reference constants and properties.
#include "AccessibilityHooks.h"
#include "ControlObject.h"
#include "Port.h"
#include "Presenters.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <Toolbox/Repaint.h>

#include <algorithm>

namespace {

constexpr int kTitleBarHeight = 22;

// How every window's pixels are laid out (TBSetRasterStyle).
TBRasterStyle gRasterStyle{true, 1};

// The 16-bit Rect edges are promoted to int before the subtraction, so even -32768 to 32767 gives
// 65535 without overflow. An inverted rectangle gives a negative result, which callers test for.
int width(const Rect& r) { return r.right - r.left; }
int height(const Rect& r) { return r.bottom - r.top; }

// Index 0 of the list is the front. The window is taken out before it is put back, so it never
// appears twice, and the erase leaves room for the insert, so a listed window moves without a new
// allocation.
void bringToFront(OpaqueWindowPtr* window) {
  auto& list = TBWindowList();
  auto it = std::find(list.begin(), list.end(), window);
  if (it != list.end()) list.erase(it);
  list.insert(list.begin(), window);
}

// A port for the window's current size in the raster style; false when out of memory (the old
// port stays).
bool rebuildPort(OpaqueWindowPtr* window) {
  // The title bar takes up rows of the port only when the raster style paints it; otherwise the
  // port holds the content alone and starts at row 0.
  int top = gRasterStyle.paintsTitleBar ? TBTitleBarHeight(window) : 0;
  // A zero width or height is raised to 1 so that an empty window still gets a port. A document
  // window 200 wide and 0 high, with a painted title bar, asks for 200 by 23: one content row plus
  // 22 above it.
  OpaqueGrafPtr* port = PortCreate(std::max(1, width(window->contentBounds)),
                                    std::max(1, height(window->contentBounds)) + top, top, gRasterStyle.scale);
  if (!port) return false;
  // The old port goes only once the new one exists, which is what lets a failed call leave the
  // window drawable. Port pointers obtained earlier are dangling after this.
  if (window->port) PortDestroy(window->port);
  window->port = port;
  return true;
}

}  // namespace

OpaqueWindowPtr::~OpaqueWindowPtr() = default;

// Windows, front first. Never destroyed: windows may be disposed of during exit.
std::vector<OpaqueWindowPtr*>& TBWindowList() {
  // Built on the first call, so the list is ready whatever order static objects are initialized
  // in. Callers get the shared list itself, and its order is the stacking order.
  static auto* list = new std::vector<OpaqueWindowPtr*>;
  return *list;
}

// Document windows and movable dialogs have a title bar; alerts, sheets and plain windows none.
int TBTitleBarHeight(const OpaqueWindowPtr* window) {
  switch (window->windowClass) {
    case kDocumentWindowClass:
    case kMovableModalWindowClass:
    case kMovableAlertWindowClass:
    case kFloatingWindowClass:
      return kTitleBarHeight;
    // Any class not named above counts as having no title bar, so its structure and content bounds
    // are the same.
    default:
      return 0;
  }
}

extern "C" {

OSStatus TBSetRasterStyle(const TBRasterStyle* style) {
  if (!style || style->scale < 1 || style->scale > kTBMaxRasterScale) return paramErr;
  return TBGuard([&]() -> OSStatus {
    // The flag is normalized to true or false, whatever nonzero value the caller passed. The style
    // is stored before the loop because rebuildPort reads it from gRasterStyle.
    gRasterStyle = TBRasterStyle{style->paintsTitleBar ? Boolean(true) : Boolean(false), style->scale};
    OSStatus status = noErr;
    for (OpaqueWindowPtr* window : TBWindowList()) {
      if (!TBIsLiveWindow(window)) continue;
      if (!rebuildPort(window)) {
        // One failure does not stop the loop: this window keeps its port in the former layout, the
        // rest are still converted, and the caller learns of it from the final status.
        status = memFullErr;
        continue;
      }
      TBDamageWholeWindow(window);
    }
    return status;
  });
}

void TBGetRasterStyle(TBRasterStyle* outStyle) {
  if (outStyle) *outStyle = gRasterStyle;
}

// A new hidden window in front of the others.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow) {
  // Cleared before any check, so every failing path leaves the caller with a null window.
  if (outWindow) *outWindow = nullptr;
  if (!contentBounds || !outWindow) return paramErr;
  // Zero sizes are accepted and only inverted rectangles are refused.
  if (width(*contentBounds) < 0 || height(*contentBounds) < 0) return paramErr;
  return TBGuard([&]() -> OSStatus {
    auto* w = new OpaqueWindowPtr;
    w->windowClass = windowClass;
    w->attributes = attributes;
    w->contentBounds = *contentBounds;
    w->root = TBNewRootControl(w);
    // The window is not in any list yet, so a failure here needs only the root released and the
    // object deleted.
    if (!w->root || !rebuildPort(w)) {
      if (w->root) TBReleaseTarget(w->root);
      delete w;
      return memFullErr;
    }
    try {
      // Insertion at the front changes the stacking order only; visible is not set and no event is
      // sent until ShowWindow.
      TBWindowList().insert(TBWindowList().begin(), w);
      TBRegisterWindow(w);
    } catch (...) {
      // Either call above may have thrown. The erase does nothing if the window never got into the
      // list, and the exception goes on to TBGuard after the cleanup.
      auto& list = TBWindowList();
      list.erase(std::remove(list.begin(), list.end(), w), list.end());
      PortDestroy(w->port);
      TBReleaseTarget(w->root);
      delete w;
      throw;
    }
    *outWindow = w;
    return noErr;
  });
}

// Disposes of the controls, closes the window, ends its modal loop and frees it.
void DisposeWindow(WindowRef window) {
  if (!TBIsLiveWindow(window)) return;
  TBGuardVoid([&] {
    // The controls go first, while the window still stands, so their handlers can use it.
    auto children = window->root->children;
    for (auto* c : children) TBDisposeControlTree(c);
    if (!TBIsLiveWindow(window)) return;  // a dispose handler disposed of the window itself
    TBEndModalLoopsForWindow(window);
    if (window->visible) {
      // Cleared before the event goes out, so a handler that calls HideWindow or DisposeWindow
      // does not cause a second closing notice.
      window->visible = false;
      TBSendWindowEvent(window, kEventWindowClosed);
      // Handlers run in each of these steps and may dispose of the window, so liveness is tested
      // again before every further use. Standard alerts skip the presenter.
      if (TBIsLiveWindow(window)) TBNotifyWindowClosed(window);
      if (TBIsLiveWindow(window) && !window->isStandardAlert) TBPresentWindowClosed(window);
    }
    if (!TBIsLiveWindow(window)) return;
    TBNotifyWindowDisposed(window);
    auto& list = TBWindowList();
    // From here on the window is dismantled: it leaves the list and the registry first, so lookups
    // no longer find it while its parts are released.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    TBUnregisterWindow(window);
    TBRemoveAllHandlers(window);
    window->alive = false;
    // These point to controls that are already disposed of; they are cleared so that nothing
    // follows them through the window.
    window->defaultButton = window->cancelButton = window->focus = nullptr;
    TBRemoveAllHandlers(window->root);
    TBUnregisterControl(window->root);
    window->root->alive = false;
    TBReleaseTarget(window->root);
    window->root = nullptr;
    if (window->port) PortDestroy(window->port);
    window->port = nullptr;
    window->lastPicture.reset();
    // This must stay last, since the window may be freed by it and every line above still uses it.
    TBReleaseTarget(window);
  });
}

Boolean IsValidWindowPtr(WindowRef window) { return TBIsLiveWindow(window); }

// Shows the window in front.
void ShowWindow(WindowRef window) {
  if (!TBIsLiveWindow(window)) return;
  TBGuardVoid([&] {
    // The reordering comes before the visibility test, so calling this on a window already shown
    // still raises it, but sends no event.
    bringToFront(window);
    if (window->visible) return;
    window->visible = true;
    TBSendWindowEvent(window, kEventWindowShown);
    if (TBIsLiveWindow(window)) TBNotifyWindowShown(window);
    if (TBIsLiveWindow(window) && !window->isStandardAlert) TBPresentWindowShown(window);
  });
}

// Hides the window.
void HideWindow(WindowRef window) {
  // A window that is already hidden is left alone, so each hiding sends one event. The window
  // keeps its place in the list.
  if (!TBIsLiveWindow(window) || !window->visible) return;
  TBGuardVoid([&] {
    window->visible = false;
    TBSendWindowEvent(window, kEventWindowHidden);
    if (TBIsLiveWindow(window)) TBNotifyWindowClosed(window);
    if (TBIsLiveWindow(window) && !window->isStandardAlert) TBPresentWindowClosed(window);
  });
}

Boolean IsWindowVisible(WindowRef window) { return TBIsLiveWindow(window) && window->visible; }

// Brings the window to the front.
void SelectWindow(WindowRef window) {
  if (!TBIsLiveWindow(window)) return;
  TBGuardVoid([&] { bringToFront(window); });
}

// The frontmost visible window.
WindowRef FrontNonFloatingWindow(void) {
  // The list runs front to back, so the first visible entry is the answer; hidden windows in front
  // of it are passed over.
  for (auto* w : TBWindowList()) {
    if (w->visible) return w;
  }
  return nullptr;
}

WindowRef FrontWindow(void) { return FrontNonFloatingWindow(); }

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  if (!TBIsLiveWindow(window) || !outClass) return errInvalidWindowRef;
  *outClass = window->windowClass;
  return noErr;
}

// Sets the title.
OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  return TBGuard([&]() -> OSStatus {
    window->title = TBStringFromCF(title);
    // The title bar is repainted with the rest; a title change is rare.
    TBDamageWholeWindow(window);
    return noErr;
  });
}

// A new string with the title.
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle) {
  if (!outTitle) return paramErr;
  *outTitle = nullptr;
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  *outTitle = TBCreateCFString(window->title);
  return *outTitle ? noErr : memFullErr;
}

// The structure or content bounds in global coordinates.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  if (!globalBounds) return paramErr;
  *globalBounds = window->contentBounds;
  if (regionCode == kWindowStructureRgn) {
    // The title bar lies above the content, so only the top edge moves: a document window with
    // content top 100 has structure top 78.
    globalBounds->top = static_cast<SInt16>(globalBounds->top - TBTitleBarHeight(window));
  } else if (regionCode != kWindowContentRgn) {
    return paramErr;
  }
  return noErr;
}

// Moves or resizes the window; a new size gives a new (blank) port.
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  if (!globalBounds || width(*globalBounds) < 0 || height(*globalBounds) < 0) return paramErr;
  Rect content = *globalBounds;
  if (regionCode == kWindowStructureRgn) {
    content.top = static_cast<SInt16>(content.top + TBTitleBarHeight(window));
    // A structure shorter than the title bar gives empty content, not negative height. For a
    // document window with top 100 and bottom 110, content top becomes 122 and bottom is raised to
    // 122.
    if (content.bottom < content.top) content.bottom = content.top;
  } else if (regionCode != kWindowContentRgn) {
    return paramErr;
  }
  // Only the size matters here; a pure move keeps the port and the pixels in it.
  bool resized = width(content) != width(window->contentBounds) || height(content) != height(window->contentBounds);
  Rect old = window->contentBounds;
  // Stored before rebuildPort, which takes the size from the window; the old bounds are put back
  // if no port can be made.
  window->contentBounds = content;
  if (resized && !rebuildPort(window)) {
    window->contentBounds = old;
    return memFullErr;
  }
  // The root control works in window coordinates, so its frame starts at 0,0: content
  // 100,50,300,450 (top, left, bottom, right) gives 0,0,200,400.
  window->root->frame = Rect{0, 0, static_cast<SInt16>(height(content)), static_cast<SInt16>(width(content))};
  return noErr;
}

// The content area at 0,0.
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds) {
  if (!bounds) return bounds;
  *bounds = Rect{0, 0, 0, 0};
  if (TBIsLiveWindow(window)) {
    bounds->bottom = static_cast<SInt16>(height(window->contentBounds));
    bounds->right = static_cast<SInt16>(width(window->contentBounds));
  }
  return bounds;
}

// The port still belongs to the window. Fetch it again after a resize or a raster style change,
// since both replace it.
CGrafPtr GetWindowPort(WindowRef window) { return TBIsLiveWindow(window) ? window->port : nullptr; }

WindowRef GetWindowFromPort(CGrafPtr port) {
  if (!port) return nullptr;
  // Compares pointers only, so a port that has been replaced or was not made for a listed window
  // gives null.
  for (auto* w : TBWindowList()) {
    if (w->port == port) return w;
  }
  return nullptr;
}

void SetPortWindowPort(WindowRef window) {
  if (TBIsLiveWindow(window)) SetPort(window->port);
}

// The button that Return presses.
OSStatus SetWindowDefaultButton(WindowRef window, ControlRef control) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  // Null is allowed and clears the button. Any other control must be live and belong to this very
  // window.
  if (control && (!TBIsLiveControl(control) || control->window != window)) return errUnknownControl;
  window->defaultButton = control;
  return noErr;
}

// The button that Escape presses.
OSStatus SetWindowCancelButton(WindowRef window, ControlRef control) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  if (control && (!TBIsLiveControl(control) || control->window != window)) return errUnknownControl;
  window->cancelButton = control;
  return noErr;
}

OSStatus GetWindowDefaultButton(WindowRef window, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  // The result is already null here, so a dead window never leaves a stale control behind. A live
  // window without a default button returns noErr and null.
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  *outControl = window->defaultButton;
  return noErr;
}

OSStatus GetWindowCancelButton(WindowRef window, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  *outControl = window->cancelButton;
  return noErr;
}

void SetWRefCon(WindowRef window, SRefCon data) {
  if (TBIsLiveWindow(window)) window->refCon = data;
}

// 0 is also what a dead window gives, so it cannot be told apart from a stored 0.
SRefCon GetWRefCon(WindowRef window) { return TBIsLiveWindow(window) ? window->refCon : 0; }

OSStatus SetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount size, const void* data) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  // Properties are kept per window under the creator and tag pair; the status of the property
  // store is passed on unchanged.
  return TBPropertySet(window->properties, creator, tag, size, data);
}

OSStatus GetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount bufferSize, ByteCount* actualSize,
                           void* buffer) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  return TBPropertyGet(window->properties, creator, tag, bufferSize, actualSize, buffer);
}

OSStatus GetWindowPropertySize(WindowRef window, OSType creator, OSType tag, ByteCount* size) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  return TBPropertySize(window->properties, creator, tag, size);
}

OSStatus RemoveWindowProperty(WindowRef window, OSType creator, OSType tag) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  return TBPropertyRemove(window->properties, creator, tag);
}

}  // extern "C"
