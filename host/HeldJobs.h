// The agent's side of CUPS: the accounting queues it watches, the held jobs of its user that
// appear there, and what it does with each (release with or without codes, cancel).
//
// A queue is watched when it holds every new job (job-hold-until-default "indefinite") and
// takes job-account-id; the agent is told which queues by name or ipp:// / ipps:// URI, or
// finds every such queue of the default server. News of new jobs comes from an IPP printer
// subscription with the ippget pull method (Create-Printer-Subscriptions for job-created and
// job-state-changed, renewed before its lease ends, read with Get-Notifications); where the
// server refuses subscriptions, from Get-Jobs (not-completed, my-jobs) every two seconds.
// Whatever the news says, a job is handed out only after Get-Job-Attributes shows it held
// (pending-held), owned by this user (job-originating-user-name) and not handed out before:
// the notification is a hint, the server's job is the truth.
//
// A lost server (restarted, unreachable) is reconnected to and subscribed again; jobs held
// meanwhile are found by a Get-Jobs pass after every (re)connection, and at the start, so
// that jobs held while the agent was away are handled too.
#pragma once

#include "CupsPrinter.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

// A queue the agent watches.
struct WatchedQueue {
  std::string name;          // the queue's name on its server
  std::string label;         // how messages and the settings store name it: the name for the
                             // default server, the URI given for another one
  PrinterInfo printer;       // its server and URI, as FetchCupsPrinter would fill them
  bool subscribed = false;   // news by subscription (false: by Get-Jobs polling)
};

// A held job of this user on a watched queue.
struct HeldJob {
  int id = 0;
  std::string queueLabel;    // WatchedQueue::label
  std::string name;          // job-name ("" when the job has none)
  std::string owner;         // job-originating-user-name
  int pages = 0;             // job-impressions (or job-media-sheets) when the server knows it, else 0
  int kilobytes = 0;         // job-k-octets when known, else 0
  int createdAt = 0;         // time-at-creation (seconds), for the order of arrival
};

// What became of a job the agent was looking at.
enum class HeldJobState {
  Held,     // still held, still this user's
  Gone,     // released, cancelled, completed or removed by someone else, or no longer there
  Unknown,  // the server could not be asked (error says why); nothing is known
};

struct HeldJobWatchConfig {
  std::vector<std::string> queues;  // names or URIs; empty: every accounting queue of the default server
  std::string user;                 // the user whose jobs are handled (cupsUser() when empty)
  bool pollOnly = false;            // never subscribe: poll Get-Jobs (for servers that refuse quietly)
};

class HeldJobWatch {
 public:
  // Finds the queues and starts watching them. False with a one-line reason when a named queue
  // does not exist or is not an accounting queue, or when no queue is found.
  static std::unique_ptr<HeldJobWatch> Start(const HeldJobWatchConfig& config, std::string& error);
  virtual ~HeldJobWatch() = default;

  virtual const std::vector<WatchedQueue>& queues() const = 0;

  // Waits at most timeoutMs (-1: until there is news) and answers the held jobs of the user that
  // were not answered before, in the order they came (time-at-creation, then job id). The
  // order holds within one answer and within one queue; a job that another queue's news brings
  // later (its server reconnected, its poll came round) may follow a younger job. Passing
  // notes (a lost server, a reconnection, a fallback to polling) are added to notes, one line
  // each, for standard error. Uses no CPU while nothing happens beyond the renewals and polls.
  virtual std::vector<HeldJob> wait(int timeoutMs, std::vector<std::string>& notes) = 0;

  // True when no held job of the user is left on any watched queue, asked with a Get-Jobs pass
  // of every queue. Jobs answered but not yet released or cancelled count as left, and so do
  // jobs still receiving their documents; a job the agent chose to leave held (leave()) does
  // not. False with error empty when a job is left, with a reason when a queue could not be asked.
  virtual bool idle(std::string& error) = 0;

  // Marks a job the agent has handled by leaving it held (for instance when its default codes
  // are incomplete), so that idle() no longer waits for it. It is not answered again either.
  virtual void leave(const HeldJob& job) { (void)job; }

  // The job as the server sees it now.
  virtual HeldJobState state(const HeldJob& job, std::string& error) = 0;

  // Releases the job: Set-Job-Attributes with job-hold-until no-hold and, as plan says (the same
  // plan SubmitJob follows), job-accounting-user-id and job-account-id (names) and
  // job-account-type (keyword) from codes. Null codes release it without codes. False with the
  // server's message (codes hidden) when it refused.
  virtual bool release(const HeldJob& job, const AccountingCodes* codes, const AccountingPlan* plan,
                       std::string& error) = 0;

  // Cancel-Job. False with the server's message when it refused.
  virtual bool cancel(const HeldJob& job, std::string& error) = 0;

  // What the queue says about accounting (asked once per connection), for PlanAccounting.
  virtual bool accounting(const std::string& queueLabel, PrinterAccounting& accounting, std::string& error) = 0;

  // Ends the subscriptions (Cancel-Subscription) so that the server does not keep them. The
  // watch does so when it goes away too.
  virtual void stop() = 0;
};

}  // namespace host
