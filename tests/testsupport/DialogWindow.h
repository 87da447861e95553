// The window of a print dialog as the tests build it: a document window, the parent user pane
// that a PDE is embedded in and the default Print button with the OK command, as pde-host lays
// them out. Toolbox only; DialogFixture.h adds the print session and its ticket.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Toolbox/Toolbox.h>

namespace testsupport {

// Where the parts go. An empty rectangle (all zero) leaves that part out.
struct DialogLayout {
  Rect window{100, 100, 563, 560};
  WindowAttributes attributes = kWindowStandardHandlerAttribute;
  Rect pane{20, 20, 383, 440};  // the host's pane area, 420 by 363
  Rect printButton{420, 360, 440, 440};
  const char* title = nullptr;  // UTF-8; NULL keeps the window untitled
  bool shown = false;           // clicks and choices reach only controls a user could see
};

inline bool IsEmptyRect(const Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

// Owns the window (and with it the pane and the button); disposes of it when destroyed.
class DialogWindow {
 public:
  DialogWindow() = default;
  ~DialogWindow() { Dispose(); }
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Builds the parts that `layout` names; noErr, or the first failure (what was built stays
  // owned and goes with Dispose).
  OSStatus Build(const DialogLayout& layout = DialogLayout()) {
    Dispose();
    Rect bounds = layout.window;
    OSStatus status = CreateNewWindow(kDocumentWindowClass, layout.attributes, &bounds, &window);
    if (status != noErr) return status;
    if (layout.title) {
      CFRef<CFStringRef> title(CFStringCreateWithCString(nullptr, layout.title, kCFStringEncodingUTF8));
      if ((status = SetWindowTitleWithCFString(window, title.get())) != noErr) return status;
    }
    if (!IsEmptyRect(layout.pane)) {
      Rect paneBounds = layout.pane;
      if ((status = CreateUserPaneControl(window, &paneBounds, 0, &pane)) != noErr) return status;
    }
    if (!IsEmptyRect(layout.printButton)) {
      Rect buttonBounds = layout.printButton;
      if ((status = CreatePushButtonControl(window, &buttonBounds, CFSTR("Print"), &printButton)) != noErr) return status;
      if ((status = SetControlCommandID(printButton, kHICommandOK)) != noErr) return status;
      if ((status = SetWindowDefaultButton(window, printButton)) != noErr) return status;
    }
    if (layout.shown) ShowWindow(window);
    return noErr;
  }

  // Disposes of the window with its controls; safe to call again.
  void Dispose() {
    if (window) DisposeWindow(window);
    window = nullptr;
    pane = nullptr;
    printButton = nullptr;
  }

  WindowRef window = nullptr;
  ControlRef pane = nullptr;
  ControlRef printButton = nullptr;
};

}  // namespace testsupport
