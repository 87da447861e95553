// Stand-ins for the agent's tests: a held-job watch that records what the agent asks of it, and
// queue settings written as the settings store would keep them (FakeQueueSettings.cpp).
#pragma once

#include "HeldJobs.h"
#include "HostTestSupport.h"
#include "TicketFiles.h"

#include <Accounting/AccountingTicketKeys.h>

#include <deque>
#include <string>
#include <vector>

namespace hosttest {

// Plays back prepared batches and answers at once, with no server and no waiting. A test sets the
// batches and goneFromStateCall before the run and reads the recorded calls after it.
class FakeWatch : public host::HeldJobWatch {
 public:
  FakeWatch() {
    host::WatchedQueue queue;
    queue.name = queue.label = "Held";
    queues_.push_back(queue);
  }
  const std::vector<host::WatchedQueue>& queues() const override { return queues_; }
  // Ignores the time to wait: it hands out the front batch and, once none is left, an empty list.
  std::vector<host::HeldJob> wait(int, std::vector<std::string>&) override {
    ++waits;
    if (batches.empty()) return {};
    std::vector<host::HeldJob> batch = batches.front();
    batches.pop_front();
    return batch;
  }
  bool idle(std::string&) override { return batches.empty(); }
  host::HeldJobState state(const host::HeldJob&, std::string&) override {
    ++stateCalls;
    // Counts the current call too: with goneFromStateCall at 3, calls 1 and 2 answer Held and the
    // third and later ones Gone.
    return goneFromStateCall > 0 && stateCalls >= goneFromStateCall ? host::HeldJobState::Gone : host::HeldJobState::Held;
  }
  bool release(const host::HeldJob& job, const host::AccountingCodes* codes, const host::AccountingPlan* plan,
               std::string&) override {
    released.push_back(job.id);
    releasedWithCodes = codes != nullptr;
    // Keeps what would be sent, not what was offered: a code the plan leaves out is recorded as
    // empty. Without codes both texts keep their earlier values, empty in a new watch.
    if (codes && plan) {
      userID = plan->sendUserID ? codes->userID : "";
      accountID = plan->sendAccountID ? codes->accountID : "";
    }
    return true;
  }
  bool cancel(const host::HeldJob& job, std::string&) override {
    cancelled.push_back(job.id);
    return true;
  }
  bool accounting(const std::string&, host::PrinterAccounting& accounting, std::string&) override {
    accounting.takesUserID = accounting.takesAccountID = true;
    return true;
  }
  void stop() override { stopped = true; }

  std::vector<host::WatchedQueue> queues_;
  std::deque<std::vector<host::HeldJob>> batches;
  int waits = 0;
  int stateCalls = 0;
  int goneFromStateCall = 0;  // state() answers Gone from this call on (0: never)
  std::vector<int> released, cancelled;
  bool releasedWithCodes = false;
  std::string userID, accountID;  // compared, never printed: they stand for secrets
  bool stopped = false;
};

// The queue label is fixed to the one queue FakeWatch lists, so a job always belongs to a watched
// queue.
inline host::HeldJob MakeJob(int id, const std::string& name = "report.pdf", int pages = 2) {
  host::HeldJob job;
  job.id = id;
  job.queueLabel = "Held";
  job.name = name;
  job.owner = "me";
  job.pages = pages;
  return job;
}

// A queue's saved settings as the store keeps them: integer keys and the two codes.
struct SavedSettings {
  // Holds the key pointers only, so the key texts must outlive the settings; string constants do.
  std::vector<std::pair<const char*, SInt32>> integers;
  const char* userID = nullptr;
  const char* accountID = nullptr;
};

inline void WriteSettings(const std::string& path, const SavedSettings& settings) {
  PMTicketRef made = nullptr;
  PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, &made);
  // Takes over the reference from PMTicketCreate and releases it when the function returns.
  CFRef<PMTicketRef> ticket(made);
  CFStringRef client = CFSTR("com.pmvendor.printingmanager");
  for (const auto& [key, value] : settings.integers) {
    CFRef<CFStringRef> name(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
    PMTicketSetSInt32(ticket.get(), client, name.get(), value, false);
  }
  // A null code is left out of the ticket instead of being stored as empty text, which is how a
  // case gets settings with missing codes.
  if (settings.userID) PMTicketSetCString(ticket.get(), client, CFSTR(kAccountingKeyUID), settings.userID, false);
  if (settings.accountID) PMTicketSetCString(ticket.get(), client, CFSTR(kAccountingKeyAID), settings.accountID, false);
  std::string error;
  host::WriteTicketFile(ticket.get(), path, error);
}

}  // namespace hosttest
