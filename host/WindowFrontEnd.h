// The desktop-window front end (--window): the dialog and every window in front of it drawn in
// one SDL window, mouse clicks and typing delivered through the toolbox's user input, popups
// opened as menus the host draws (an enabled popup's only), help pages opened with xdg-open. It
// is the toolbox's input source, so the modal loops of prompts and alerts take their input from
// its event loop; a click on a window behind a running modal one only beeps. Beeps are the
// transcript's `beep` line on standard output, as in a scripted run.
//
// Only what changed is repainted: after each piece of input the toolbox repaints the damaged
// rectangle of each window (which takes in whatever was drawn into the window outside a
// repaint) and just that rectangle is uploaded to the window's texture.
//
// For tests, two environment variables: PDE_WINDOW_LAYOUT=FILE writes the frontmost window's
// controls (and an open menu's items) with their rectangles in SDL window coordinates after
// every repaint, and PDE_WINDOW_SNAPSHOT=FILE writes the frontmost window's pixels as a PNG
// when the process gets SIGUSR1 or F12 is pressed (F12 comes in order with the keys typed).
//
// Its parts: WindowFrontEnd.cpp (SDL, the event loop, input, the presenter), PopupMenuDrawing
// (the popup menu's state and picture), HelpViewer (help pages), WindowLayout (the layout hook).
#pragma once

#include "PrintDialog.h"

#include <string>

namespace host {

struct WindowFrontEndConfig {
  std::string bundleDir;  // where the help book is looked for
};

// Runs the dialog until it closes (Print that went on, Cancel, the window closed). Returns the
// number of inputs that failed (a pane that did not open, a ticket that could not be written),
// or -1 with a reason in error when no window could be shown.
int RunWindowFrontEnd(PrintDialog& dialog, const WindowFrontEndConfig& config, std::string& error);

}  // namespace host
