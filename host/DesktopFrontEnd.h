// The SDL desktop windows that both window front ends draw into: each toolbox window shown in an
// SDL window of its own, whose title bar the window manager draws (the toolbox paints the
// content only, at the screen's scale: GDK_SCALE, else the display's DPI over 96, else 1; input
// is divided back to points), mouse clicks and typing delivered through the toolbox's user
// input, popups opened as menus the host draws (an enabled popup's only), help pages opened
// with xdg-open. It is the toolbox's input source, so the modal loops of prompts and alerts take
// their input from its event loop. Every window shown over another is transient and modal for
// it (WM_TRANSIENT_FOR) and centred on it; a click or a key in a window behind a running modal
// one only beeps and brings the modal one forward. Closing a window through its title bar is
// its Cancel: the dialog's ends the dialog, another's presses its cancel button (Escape's
// meaning) or, with none, ends its loop as if its input ran dry.
//
// It is the toolbox's presenter while it lives: it keeps track of the windows shown and passes
// every event on to the presenter that was registered before it (the transcript's: `beep`,
// `window shown:`, `window closed:`, `alert:` lines, as in a scripted run), which it puts back
// when it goes, as it puts back the toolbox's raster style (scripted runs and renders keep the
// painted title bar at 1x).
//
// Two ways to show the windows:
//   - WholeDialog (--window): the dialog, in a desktop window that is there from start() to the
//     end, and the windows in front of it;
//   - FrontWindows (the agent): only the windows in front of the dialog, the first of them a
//     top-level window (there is no dialog window to be transient for) that appears when it is
//     shown, takes the keyboard focus (it pops up over another application's window) and goes
//     with it. The dialog itself is never shown.
//
// Only what changed is repainted: after each piece of input the toolbox repaints the damaged
// rectangle of each window (which takes in whatever was drawn into the window outside a
// repaint) and just that rectangle is uploaded to the window's texture.
//
// For tests, two environment variables: PDE_WINDOW_LAYOUT=FILE writes the frontmost window's
// controls (and an open menu's items) with their rectangles in points of its own SDL window after
// every repaint, and PDE_WINDOW_SNAPSHOT=FILE writes the frontmost window's pixels as a PNG
// when the process gets SIGUSR1 or F12 is pressed (F12 comes in order with the keys typed).
//
// Its parts: DesktopFrontEnd.cpp (SDL, the event loop, input, the presenter), PopupMenuDrawing
// (the popup menu's state and picture), HelpViewer (help pages), WindowLayout (the layout hook).
#pragma once

#include "PrintDialog.h"

#include <functional>
#include <memory>
#include <string>

namespace host {

enum class DesktopMode { WholeDialog, FrontWindows };

struct DesktopConfig {
  DesktopMode mode = DesktopMode::WholeDialog;
  std::string bundleDir;  // where the help book is looked for
  // FrontWindows: the desktop window's title for a toolbox window's title ("" for a standard
  // alert, which has none). Empty: the toolbox window's title.
  std::function<std::string(const std::string& title)> titleFor;
  // FrontWindows: called when a window other than a standard alert is shown, before the
  // presenter before this one hears of it; it may retitle the window.
  std::function<void(WindowRef window)> beforeShown;
  // Called while a window is up and no input comes, about every 50 ms; true ends the wait as if
  // input had come (the caller ended a modal loop, say).
  std::function<bool()> idle;
};

class DesktopFrontEnd {
 public:
  DesktopFrontEnd(PrintDialog& dialog, DesktopConfig config);
  // Puts back the presenter and input source found at start().
  ~DesktopFrontEnd();
  DesktopFrontEnd(const DesktopFrontEnd&) = delete;
  DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

  // Starts SDL and becomes the toolbox's input source and presenter; WholeDialog opens the
  // desktop window at once. False with a reason when SDL or the window fails.
  bool start(std::string& error);
  // WholeDialog: runs the dialog until it closes (Print that went on, Cancel, the window
  // closed). Returns the number of inputs that failed (a pane that did not open, a ticket that
  // could not be written).
  int run();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
