// The desktop-window front end (--window): the dialog and every window in front of it, each in
// an SDL window of its own that takes the mouse and keyboard (DesktopFrontEnd, whole-dialog
// mode). Beeps,
// windows shown and closed and alerts are the transcript's lines on standard output, as in a
// scripted run; help pages open with xdg-open.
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
