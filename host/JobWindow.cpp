#include "JobWindow.h"

#include "AgentTitles.h"
#include "DesktopFrontEnd.h"
#include "HostStrings.h"
#include "HostText.h"
#include "ScriptRunner.h"

#include <CoreFoundation/CFRef.h>

#include <Toolbox/Toolbox.h>

#include <chrono>
#include <cstdio>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWaitingCheckEvery = std::chrono::seconds(1);
// More windows than the pane ever stacks in front of the dialog: a bound on taking them away.
constexpr int kMostFrontWindows = 16;

class DesktopJobWindow final : public JobWindow {
 public:
  DesktopJobWindow(PrintDialog& dialog, JobWindowConfig config)
      : dialog_(dialog), config_(std::move(config)), desktop_(dialog, desktopConfig()) {}

  bool start(std::string& error) { return desktop_.start(error); }
  bool jobWentAway() const override { return wentAway_; }

 private:
  DesktopConfig desktopConfig() {
    DesktopConfig desktop;
    desktop.mode = DesktopMode::FrontWindows;
    desktop.bundleDir = config_.bundleDir;
    desktop.titleFor = [this](const std::string& title) { return decorated(title); };
    desktop.beforeShown = [this](WindowRef window) { decorate(window); };
    desktop.idle = [this] { return checkWaiting(); };
    return desktop;
  }

  bool isDecorated(const std::string& title) const {
    const std::string tail = JobWindowTitle("", config_.jobTitle);
    return title.size() >= tail.size() && title.compare(title.size() - tail.size(), tail.size(), tail) == 0;
  }

  // The title that names the job: a standard alert has none, so it is the job's title alone.
  std::string decorated(const std::string& title) const {
    if (title.empty()) return config_.jobTitle;
    return isDecorated(title) ? title : JobWindowTitle(title, config_.jobTitle);
  }

  // A window of the pane that comes up without the job in its title gets it, so the user (and
  // the transcript's "window shown:" line) always sees which job it is about.
  void decorate(WindowRef window) {
    const std::string title = WindowTitle(window);
    if (title.empty() || isDecorated(title)) return;
    if (CFRef<CFStringRef> text = MakeCFString(JobWindowTitle(title, config_.jobTitle)))
      SetWindowTitleWithCFString(window, text.get());
  }

  // About once a second while a window is up: is the job still held for us? True when it went
  // and the window's loop has been ended.
  bool checkWaiting() {
    if (wentAway_ || !config_.jobStillWaiting) return false;
    const Clock::time_point now = Clock::now();
    if (now - lastCheck_ < kWaitingCheckEvery) return false;
    lastCheck_ = now;
    std::string message;
    bool waiting = true;
    try {
      waiting = config_.jobStillWaiting(message);
    } catch (...) {
      // A check that failed says nothing about the job: it is asked again a second later.
      std::fprintf(stderr, "pde-host: could not learn whether the job still waits\n");
      return false;
    }
    if (waiting) return false;
    jobGone(message);
    return true;
  }

  // Ends the loops of the windows in front of the dialog, takes them off the screen (the
  // desktop window goes with them) and tells the user why in a note alert they dismiss. The
  // loops end once this step is over; the pane then returns, and what it did is not used.
  void jobGone(const std::string& message) {
    wentAway_ = true;
    for (int i = 0; i < kMostFrontWindows; ++i) {
      WindowRef front = TBFrontWindow();
      if (!front || front == dialog_.window()) break;
      QuitAppModalLoopForWindow(front);
      HideWindow(front);
    }
    const std::string text = message.empty() ? HostText("The job no longer waits for its accounting codes.") : message;
    CFRef<CFStringRef> note = MakeCFString(text);
    DialogRef alert = nullptr;
    if (!note || CreateStandardAlert(kAlertNoteAlert, note.get(), nullptr, nullptr, &alert) != noErr || !alert) {
      std::fprintf(stderr, "pde-host: cannot show why the job's window went\n");
      return;
    }
    DialogItemIndex item = 0;
    RunStandardAlert(alert, nullptr, &item);
  }

  PrintDialog& dialog_;
  JobWindowConfig config_;
  DesktopFrontEnd desktop_;  // after config_: its callbacks read it
  bool wentAway_ = false;
  Clock::time_point lastCheck_ = Clock::now();
};

}  // namespace

std::unique_ptr<JobWindow> JobWindow::Open(PrintDialog& dialog, JobWindowConfig config, std::string& error) {
  auto window = std::make_unique<DesktopJobWindow>(dialog, std::move(config));
  if (!window->start(error)) return nullptr;
  return window;
}

}  // namespace host
