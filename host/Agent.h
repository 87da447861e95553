// `pde-host --agent`: the user's accounting agent. It watches the accounting queues (HeldJobs.h)
// and, for each new held job of the user, in the order they came, runs the Accounting pane's
// Print behaviour with the user's saved settings for that queue (AgentJob.h), then releases
// the job with its codes, without codes, or cancels it. One line an event on the transcript:
//
//   agent: watching QUEUE (subscribed)          agent: watching QUEUE (polling every 2 s)
//   window shown: TITLE — job 12 "report.pdf" on QUEUE, 3 pages     (and closed, alert:, beep)
//   job 12 "report.pdf" on QUEUE: released with codes | released without codes | cancelled
//   job 12 "report.pdf" on QUEUE: left held (REASON) | gone (REASON)
//
// One agent runs per user: it holds an exclusive lock on pde-host-agent.lock in
// $XDG_RUNTIME_DIR (else agent.lock in the configuration folder, $XDG_CONFIG_HOME/pde-host);
// a second one exits 1 at once. It ends after --jobs N jobs, with --until-idle when no held
// job is left that it has not handled, or on SIGTERM or SIGINT (the job in hand is finished
// first). Jobs it left held are offered again when their queue's settings file changes, and at
// the next start. Notes from the watch go to standard error. Exit status: 0, 1 when an error
// line was written (or the agent could not start), 2 a bad command line, 3 the extension not
// loaded.
#pragma once

#include "AgentJob.h"
#include "DialogSetup.h"
#include "HeldJobs.h"
#include "HostPresenter.h"
#include "Options.h"

#include <functional>
#include <memory>
#include <string>

namespace host {

// The parts of the agent that reach outside the process, so that tests can stand in for them.
struct AgentServices {
  std::function<std::unique_ptr<HeldJobWatch>(const HeldJobWatchConfig& config, std::string& error)> startWatch;
  // The queue's printer with its PPD (FetchCupsPrinter of the queue's label by default).
  std::function<bool(const WatchedQueue& queue, PrinterInfo& printer, std::string& error)> fetchPrinter;
  JobWindowOpener openWindow;  // empty: --window cannot be used
};

int RunAgent(const HostOptions& options, const HostFiles& files, PresenterState& presenter,
             const AgentServices& services);

// The lock that keeps one agent per user, held while the object lives.
class AgentLock {
 public:
  // Takes the lock at path; false with a reason when another agent holds it or the lock file
  // cannot be used (a link, not a regular file, no permission).
  bool take(const std::string& path, std::string& error);
  ~AgentLock();

 private:
  int fd_ = -1;
};

// Where the lock file is: in $XDG_RUNTIME_DIR, else in the configuration folder (made 0700 when
// missing). "" with a reason when neither can be found.
std::string AgentLockPath(std::string& error);

}  // namespace host
