// The agent's desktop front end: for one held job, the windows that the pane brings up in front
// of the print dialog (the prompt, its "Alert" window, standard alerts) shown in a desktop
// window of their own, the front one's size, taking the mouse and keyboard; the print dialog
// itself, which the agent drives, is never shown. It is DesktopFrontEnd in front-windows mode.
//
// Titles: each such window's title names the job, JobWindowTitle(title, jobTitle); a window of
// the pane that comes up without it is retitled so when it is shown, so the transcript's
// "window shown:" line and the desktop window both say which job and printer the codes are for.
//
// Lifetime: made before the agent presses Print for the job, it is the toolbox's input source
// and presenter until it goes (then the presenter found at Open is put back); the desktop
// window appears when a window comes up in front of the dialog, takes the keyboard focus, and
// disappears with the last of them. Closing the desktop window cancels the window in front.
// Beeps, windows shown and closed and alerts go on to that presenter (the transcript's lines).
#pragma once

#include "PrintDialog.h"

#include <functional>
#include <memory>
#include <string>

namespace host {

struct JobWindowConfig {
  std::string bundleDir;  // where the help book is looked for
  std::string jobTitle;   // e.g. job 12 "report.pdf" on Recorder, 3 pages
  // Asked about once a second while a window is up: false when the job is gone (cancelled or
  // released by someone else), and then the front window's modal loop is ended, the window is
  // taken off the screen and message tells the user why (a note alert, dismissed with Return
  // or a click; a standard text when message is empty). The pane then returns as if its window
  // had been answered: what it did (a Print that goes on, say) is the agent's to ignore, which
  // jobWentAway() tells it. An exception from it counts as "still waiting".
  std::function<bool(std::string& message)> jobStillWaiting;
};

class JobWindow {
 public:
  // Null with a reason when no desktop window can be shown (no display, SDL failed).
  static std::unique_ptr<JobWindow> Open(PrintDialog& dialog, JobWindowConfig config, std::string& error);
  virtual ~JobWindow() = default;
  // True when jobStillWaiting answered false while a window was up.
  virtual bool jobWentAway() const = 0;
};

}  // namespace host
