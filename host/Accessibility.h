// The dialog on the desktop's accessibility bus (AT-SPI), through ATK and its bridge: every
// toolbox window a frame (the dialog) or dialog (prompts, alerts) named by its title, every
// control an accessible with its role, name, states and actions, kept up to date from the
// toolbox's accessibility observer. A screen reader reads it; a test client drives it.
//
// What a reader asks to be done (a click, a popup item, a focus, typed text) is never done inside
// the bridge's D-Bus dispatch: it is queued and carried out by the window's event loop through the
// toolbox's user input, as a user's input is, so the pane's handlers run and a modal window
// refuses what lies behind it. A password field's text is never exposed (bullets only), and text
// typed through the bridge is wiped once typed.
#pragma once

#include <Toolbox/Toolbox.h>
#include <Toolbox/UserInput.h>

#include <functional>
#include <memory>
#include <string>

namespace host {

struct AccessibilityHooks {
  // The print dialog's window, shown as the application's frame (others are dialogs).
  WindowRef frame = nullptr;
  // Where the window's content area's top left lies on the screen; false when it is not shown.
  std::function<bool(WindowRef, int* x, int* y)> screenOrigin;
  // Whether a visible window is on the screen at all (a front end may keep one off it).
  std::function<bool(WindowRef)> isShown;
  // Opens the popup's menu as a press on it would.
  std::function<void(ControlRef)> openMenu;
  // Takes the outcome of input carried out for a reader, as the front end's own input.
  std::function<void(OSStatus, const TBInputOutcome&)> delivered;
};

class Accessibility {
 public:
  // Registers the application's root with ATK and starts its bridge to the accessibility bus.
  // Null, with the reason in error, when the bridge cannot start (no accessibility bus, or the
  // host was built without ATK); the window works without it.
  static std::unique_ptr<Accessibility> Start(AccessibilityHooks hooks, std::string& error);
  ~Accessibility();
  Accessibility(const Accessibility&) = delete;
  Accessibility& operator=(const Accessibility&) = delete;

  // Waits at most timeoutMs for the bridge's sources or the file descriptor fd (-1 for none) to
  // be ready, then dispatches what is ready. Never blocks past the timeout.
  void Wait(int timeoutMs, int fd);
  // Carries out one queued request of a reader; false when none was queued.
  bool RunPending();

  struct Impl;

 private:
  explicit Accessibility(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
