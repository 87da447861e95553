// Windows: their state, the stacking order, and what the window units share with the others.
#pragma once

#include "AddressArena.h"
#include "EventTarget.h"
#include "PropertyStore.h"

#include <Toolbox/Toolbox.h>

#include <memory>
#include <string>
#include <vector>

namespace toolbox {
class PictureContent;
}

struct OpaqueWindowPtr : OpaqueEventTargetRef, TBNeverReusedAddress<OpaqueWindowPtr> {
  OpaqueWindowPtr() : OpaqueEventTargetRef(TargetKind::Window) {}
  ~OpaqueWindowPtr() override;

  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = 0;
  Rect contentBounds{};  // global
  std::u16string title;
  OpaqueControlRef* root = nullptr;
  OpaqueGrafPtr* port = nullptr;
  ControlRef defaultButton = nullptr;
  ControlRef cancelButton = nullptr;
  ControlRef focus = nullptr;
  // The popup whose menu is open and its highlighted item (1-based, 0 for none).
  ControlRef openMenu = nullptr;
  MenuItemIndex menuHighlight = 0;
  bool visible = false;
  bool isStandardAlert = false;  // shown to the presenter as an alert, not as a window
  SRefCon refCon = 0;
  PropertyStore properties;
  // What changed since the last repaint (surface coordinates); meaningful while damaged.
  bool damaged = false;
  Rect damage{};
  // The content of the last picture taken of the window (WindowPicture.h), for the next one.
  std::shared_ptr<toolbox::PictureContent> lastPicture;
};

// Bring to front / stacking order (front first) (Windows.cpp).
std::vector<OpaqueWindowPtr*>& TBWindowList();
int TBTitleBarHeight(const OpaqueWindowPtr* window);
// The control (or something in it) is going: clear the window's references to it (Controls.cpp).
void TBForgetControlInWindow(OpaqueWindowPtr* window, OpaqueControlRef* control);

// ---- modal loops (ModalLoop.cpp) ---------------------------------------------------------------

// The modal loop running on the window ends (the window is going).
void TBEndModalLoopsForWindow(WindowRef window);
// True when input to the window is held back by a modal window in front of it.
bool TBWindowBlockedByModal(WindowRef window);
