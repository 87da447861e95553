// The IPP requests of the held-job watch: queue facts, subscriptions and their notifications,
// the jobs of a queue and what is done with one. Each call is one request on the connection
// given (null: libcups' connection to the default server) and answers what the server said in
// a Reply; none keeps state. Private to HeldJobs.cpp.
#pragma once

#include "CupsCommon.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

struct IppFreer {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppFreer>;

// How a request went. lost: no answer came (the connection failed, the server is gone or is
// restarting); otherwise status is the server's. message is libcups' text as it came, which
// may quote what the server was sent: pass it through HideCodes and shown() before use.
struct Reply {
  IppMessage response;
  ipp_status_t status = IPP_STATUS_OK;
  bool lost = false;
  std::string message;
  bool ok() const { return !lost && status <= IPP_STATUS_OK_CONFLICTING; }
};

// Sends the request (which it takes) to resource and fills the reply.
Reply SendRequest(http_t* http, ipp_t* request, const char* resource);

// What the watch needs to know of a queue.
struct QueueFacts {
  std::string name;            // printer-name
  std::string uri;             // printer-uri-supported (first), "" when the server names none
  bool holdsNewJobs = false;   // job-hold-until-default is "indefinite"
  bool takesAccountID = false; // job-account-id-supported is true
};

// Get-Printer-Attributes of the queue whose printer-uri is uri.
Reply GetQueueFacts(http_t* http, const std::string& uri, QueueFacts& facts);

// CUPS-Get-Printers: every queue of the server (printers and classes).
Reply ListQueues(http_t* http, std::vector<QueueFacts>& queues);

// Create-Printer-Subscriptions for job-created and job-state-changed on the queue: ippget
// when recipient is empty, else pushed to the recipient URI (e.g. "dbus://"). id is the new
// subscription's, lease the seconds the server granted (0: no end).
Reply CreateSubscription(http_t* http, const std::string& printerURI, const std::string& user,
                         const std::string& recipient, int leaseSeconds, int& id, int& lease);

// Renew-Subscription for leaseSeconds more; lease is what the server granted.
Reply RenewSubscription(http_t* http, const std::string& printerURI, const std::string& user, int id,
                        int leaseSeconds, int& lease);

// Cancel-Subscription.
Reply CancelSubscription(http_t* http, const std::string& printerURI, const std::string& user, int id);

// One event of a Get-Notifications answer.
struct QueueEvent {
  int subscription = 0;
  int sequence = 0;
  int job = 0;  // notify-job-id, 0 when the event names none
};

// Get-Notifications of the subscriptions from the sequence numbers given (one each), sent with
// the printer-uri of one of their queues. interval is the server's notify-get-interval (0 when
// it sent none).
Reply GetNotifications(http_t* http, const std::string& printerURI, const std::string& user, const std::vector<int>& ids,
                       const std::vector<int>& sequences, bool wait, std::vector<QueueEvent>& events,
                       int& interval);

// A job as the watch sees it.
struct JobFacts {
  int id = 0;
  bool held = false;      // job-state pending-held
  bool incoming = false;  // job-state-reasons job-incoming: its documents are still coming
  std::string name, owner;
  int pages = 0, kilobytes = 0, createdAt = 0;
};

// Get-Jobs (which-jobs not-completed, my-jobs) of the queue for user.
Reply ListJobs(http_t* http, const std::string& printerURI, const std::string& user, std::vector<JobFacts>& jobs);

// Get-Job-Attributes of the job.
Reply GetJobFacts(http_t* http, const std::string& printerURI, const std::string& user, int job, JobFacts& facts);

// The accounting attributes that go with a release, already checked by the plan: codes as
// names, the account type as a keyword; null for an attribute that does not go.
struct ReleaseCodes {
  const char* userID = nullptr;
  const char* accountID = nullptr;
  const char* accountType = nullptr;
};

// Set-Job-Attributes with job-hold-until no-hold and the codes given.
Reply ReleaseJob(http_t* http, const std::string& printerURI, const std::string& user, int job,
                 const ReleaseCodes& codes);

// Cancel-Job.
Reply CancelJob(http_t* http, const std::string& printerURI, const std::string& user, int job);

}  // namespace host
