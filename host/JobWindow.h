// The agent's desktop front end: for one held job, the windows that the pane brings up in front
// of the print dialog (the prompt, its alerts) shown as a desktop window of their own, taking
// the mouse and keyboard; the print dialog itself, which the agent drives, is never shown.
// The window's title names the job (JobWindowConfig::jobTitle), so that the user sees which job
// and which printer the codes are for.
//
// Lifetime: made before the agent presses Print for the job, it is the toolbox's input source
// and presenter until it goes; the desktop window appears when a window comes up in front of
// the dialog and disappears with the last of them.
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
  // released by someone else), and then the front window's modal loop is ended, the desktop
  // window closes and message tells the user why (a note alert the user dismisses).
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
