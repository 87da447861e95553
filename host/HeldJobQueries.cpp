// The IPP requests of the held-job watch, one function a request.
#include "HeldJobQueries.h"

#include <cstring>

namespace host {

namespace {

// A new request with the operation attributes every one of them carries.
IppMessage newRequest(ipp_op_t operation, const std::string& printerURI, const std::string& user) {
  // ippNewRequest has already put the charset and language attributes in front, where IPP demands
  // them; the target URI and the user name follow. An empty URI is left out, as for
  // CUPS-Get-Printers, which addresses the whole server rather than one queue.
  IppMessage request(ippNewRequest(operation));
  if (!printerURI.empty())
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerURI.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user.c_str());
  return request;
}

// Gives the first value, or fallback when the attribute is absent. The fallback lets a caller tell
// a missing value from a 0 the server really sent. The lookup also moves the message's current
// attribute, so do not call this in the middle of a walk with ippNextAttribute.
int integerOf(ipp_t* ipp, const char* name, int fallback = 0) {
  ipp_attribute_t* attribute = ippFindAttribute(ipp, name, IPP_TAG_INTEGER);
  return attribute ? ippGetInteger(attribute, 0) : fallback;
}

std::string textOf(ipp_attribute_t* attribute) {
  const char* text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
  return text ? text : "";
}

// Looks at every value, since an attribute such as job-state-reasons can carry several at once.
// Only a whole match counts, and a null attribute gives false.
bool hasKeyword(ipp_attribute_t* attribute, const char* keyword) {
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
    const char* value = ippGetString(attribute, i, nullptr);
    if (value && std::strcmp(value, keyword) == 0) return true;
  }
  return false;
}

// Two calls pass the length of this list as a literal 4, so a name added here needs both changed.
// The job list below is counted with sizeof.
const char* const kQueueAttributes[] = {"printer-name", "printer-uri-supported", "job-hold-until-default",
                                        "job-account-id-supported"};
const char* const kJobAttributes[] = {"job-id",         "job-state",       "job-state-reasons",
                                      "job-name",       "job-originating-user-name", "job-impressions",
                                      "job-media-sheets", "job-k-octets",  "time-at-creation"};

// The queue facts of one printer group: from attribute first up to the next separator.
ipp_attribute_t* readQueue(ipp_t* response, ipp_attribute_t* attribute, QueueFacts& facts) {
  // The walk uses the response's own cursor, so attribute must be the one the cursor stands on. It
  // ends on the nameless separator libcups puts between two groups of the same kind, or on null at
  // the end of the response. Facts the server did not send keep their defaults.
  facts = QueueFacts{};
  for (; attribute && ippGetName(attribute); attribute = ippNextAttribute(response)) {
    const char* name = ippGetName(attribute);
    if (!std::strcmp(name, "printer-name")) facts.name = textOf(attribute);
    else if (!std::strcmp(name, "printer-uri-supported")) facts.uri = textOf(attribute);
    else if (!std::strcmp(name, "job-hold-until-default")) facts.holdsNewJobs = textOf(attribute) == "indefinite";
    else if (!std::strcmp(name, "job-account-id-supported"))
      facts.takesAccountID = ippGetValueTag(attribute) == IPP_TAG_BOOLEAN && ippGetBoolean(attribute, 0);
  }
  return attribute;
}

// The job facts of one job group, as readQueue.
ipp_attribute_t* readJob(ipp_t* response, ipp_attribute_t* attribute, JobFacts& facts) {
  facts = JobFacts{};
  int impressions = 0, sheets = 0;
  for (; attribute && ippGetName(attribute); attribute = ippNextAttribute(response)) {
    const char* name = ippGetName(attribute);
    // A value the server does not know can come with another tag than integer, such as no-value.
    // The tag test then leaves the default in place. job-state is an enum, so it has its own test.
    const bool number = ippGetValueTag(attribute) == IPP_TAG_INTEGER;
    if (!std::strcmp(name, "job-id") && number) facts.id = ippGetInteger(attribute, 0);
    else if (!std::strcmp(name, "job-state") && ippGetValueTag(attribute) == IPP_TAG_ENUM)
      facts.held = ippGetInteger(attribute, 0) == IPP_JSTATE_HELD;
    else if (!std::strcmp(name, "job-state-reasons")) facts.incoming = hasKeyword(attribute, "job-incoming");
    else if (!std::strcmp(name, "job-name")) facts.name = textOf(attribute);
    else if (!std::strcmp(name, "job-originating-user-name")) facts.owner = textOf(attribute);
    else if (!std::strcmp(name, "job-impressions") && number) impressions = ippGetInteger(attribute, 0);
    else if (!std::strcmp(name, "job-media-sheets") && number) sheets = ippGetInteger(attribute, 0);
    else if (!std::strcmp(name, "job-k-octets") && number) facts.kilobytes = ippGetInteger(attribute, 0);
    else if (!std::strcmp(name, "time-at-creation") && number) facts.createdAt = ippGetInteger(attribute, 0);
  }
  // Impressions win over sheets, and 0 means the size is unknown. With 12 impressions and 6 sheets
  // pages is 12; with 0 and 3 it is 3; with neither above zero it is 0.
  facts.pages = impressions > 0 ? impressions : (sheets > 0 ? sheets : 0);
  if (facts.kilobytes < 0) facts.kilobytes = 0;
  return attribute;
}

}  // namespace

Reply SendRequest(http_t* http, ipp_t* request, const char* resource) {
  Reply reply;
  // cupsDoRequest frees the request whether or not it succeeds, which is why callers pass
  // request.release() and must not touch the request afterwards.
  reply.response.reset(cupsDoRequest(http, request, resource));
  // A response carries its own status, even when the server refused. Without one, only libcups'
  // last error tells what happened.
  reply.status = reply.response ? ippGetStatusCode(reply.response.get()) : cupsLastError();
  reply.message = cupsLastErrorString();
  // No answer at all, for a reason other than authentication, means the server was not reached.
  reply.lost = !reply.response && reply.status != IPP_STATUS_ERROR_NOT_AUTHORIZED &&
               reply.status != IPP_STATUS_ERROR_FORBIDDEN && reply.status != IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
  return reply;
}

Reply GetQueueFacts(http_t* http, const std::string& uri, QueueFacts& facts) {
  IppMessage request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri, cupsUser());
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kQueueAttributes);
  Reply reply = SendRequest(http, request.release(), "/");
  // The walk can start at the very first attribute: no separator stands between the operation
  // group and the single printer group, and the operation attributes match none of the names
  // readQueue looks for. After a failed request facts is left as the caller passed it.
  if (reply.ok()) readQueue(reply.response.get(), ippFirstAttribute(reply.response.get()), facts);
  return reply;
}

Reply ListQueues(http_t* http, std::vector<QueueFacts>& queues) {
  queues.clear();
  IppMessage request = newRequest(IPP_OP_CUPS_GET_PRINTERS, "", cupsUser());
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kQueueAttributes);
  Reply reply = SendRequest(http, request.release(), "/");
  if (!reply.ok()) return reply;
  ipp_t* response = reply.response.get();
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    // Passes over the operation attributes and any separators until a printer group begins.
    if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
    QueueFacts facts;
    // readQueue stops on the separator after this queue, and the loop's own step then moves to the
    // next queue's first attribute. With two queues, the first call ends on the separator between
    // them and the second returns null, which ends the loop below. A group without a printer-name
    // is dropped.
    a = readQueue(response, a, facts);
    if (!facts.name.empty()) queues.push_back(facts);
    if (!a) break;
  }
  return reply;
}

Reply CreateSubscription(http_t* http, const std::string& printerURI, const std::string& user,
                         const std::string& recipient, int leaseSeconds, int& id, int& lease) {
  // Cleared first, so a failed request leaves neither an id nor a lease from an earlier call.
  id = lease = 0;
  IppMessage request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, printerURI, user);
  ipp_t* r = request.get();
  if (recipient.empty())
    ippAddString(r, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
  else
    ippAddString(r, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr, recipient.c_str());
  static const char* const events[] = {"job-created", "job-state-changed"};
  ippAddStrings(r, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", 2, nullptr, events);
  ippAddInteger(r, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
  Reply reply = SendRequest(http, request.release(), "/");
  if (!reply.ok()) return reply;
  id = integerOf(reply.response.get(), "notify-subscription-id");
  // A server that grants the lease without naming its length is taken to have granted what was
  // asked. If 3600 was asked and the answer has no duration, lease is 3600; an explicit 0 stays 0.
  lease = integerOf(reply.response.get(), "notify-lease-duration", leaseSeconds);
  // Subscription ids start at 1, so 0 means the attribute was missing. The error status set here
  // makes ok() false, and callers need no separate test of the id.
  if (id <= 0) {
    // A success without a subscription is a refusal in all but name.
    reply.status = IPP_STATUS_ERROR_NOT_POSSIBLE;
    reply.message = "the server named no subscription";
  }
  return reply;
}

Reply RenewSubscription(http_t* http, const std::string& printerURI, const std::string& user, int id,
                        int leaseSeconds, int& lease) {
  IppMessage request = newRequest(IPP_OP_RENEW_SUBSCRIPTION, printerURI, user);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
  Reply reply = SendRequest(http, request.release(), "/");
  // The 0 after a failure is not a grant without end, so look at the reply before the lease.
  lease = reply.ok() ? integerOf(reply.response.get(), "notify-lease-duration", leaseSeconds) : 0;
  return reply;
}

Reply CancelSubscription(http_t* http, const std::string& printerURI, const std::string& user, int id) {
  IppMessage request = newRequest(IPP_OP_CANCEL_SUBSCRIPTION, printerURI, user);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
  return SendRequest(http, request.release(), "/");
}

Reply GetNotifications(http_t* http, const std::string& printerURI, const std::string& user, const std::vector<int>& ids,
                       const std::vector<int>& sequences, bool wait, std::vector<QueueEvent>& events,
                       int& interval) {
  events.clear();
  interval = 0;
  IppMessage request = newRequest(IPP_OP_GET_NOTIFICATIONS, printerURI, user);
  ipp_t* r = request.get();
  // The two lists are matched by position: sequences[i] is where to start for ids[i], so they must
  // have the same length and order.
  ippAddIntegers(r, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", static_cast<int>(ids.size()),
                 ids.data());
  ippAddIntegers(r, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", static_cast<int>(sequences.size()),
                 sequences.data());
  ippAddBoolean(r, IPP_TAG_OPERATION, "notify-wait", wait ? 1 : 0);
  Reply reply = SendRequest(http, request.release(), "/");
  if (!reply.ok()) return reply;
  ipp_t* response = reply.response.get();
  // Read before the walk, because the lookup moves the cursor that ippFirstAttribute then sets
  // back to the start.
  interval = integerOf(response, "notify-get-interval");
  QueueEvent* event = nullptr;
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    if (!ippGetName(a)) {
      event = nullptr;  // a separator: the next group is a new event
      continue;
    }
    if (ippGetGroupTag(a) != IPP_TAG_EVENT_NOTIFICATION || ippGetValueTag(a) != IPP_TAG_INTEGER) continue;
    // An event is added only when its group shows an integer attribute, so empty groups leave no
    // entry. The pointer stays good while the vector grows, because it is dropped at each
    // separator and taken afresh from the next emplace_back.
    if (!event) event = &events.emplace_back();
    const char* name = ippGetName(a);
    if (!std::strcmp(name, "notify-subscription-id")) event->subscription = ippGetInteger(a, 0);
    else if (!std::strcmp(name, "notify-sequence-number")) event->sequence = ippGetInteger(a, 0);
    else if (!std::strcmp(name, "notify-job-id")) event->job = ippGetInteger(a, 0);
  }
  return reply;
}

Reply ListJobs(http_t* http, const std::string& printerURI, const std::string& user, std::vector<JobFacts>& jobs) {
  jobs.clear();
  IppMessage request = newRequest(IPP_OP_GET_JOBS, printerURI, user);
  ipp_t* r = request.get();
  ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
  // Limits the answer to jobs of the requesting-user-name that newRequest put in, so user decides
  // whose jobs are listed.
  ippAddBoolean(r, IPP_TAG_OPERATION, "my-jobs", 1);
  ippAddStrings(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(sizeof kJobAttributes / sizeof *kJobAttributes), nullptr, kJobAttributes);
  Reply reply = SendRequest(http, request.release(), "/");
  if (!reply.ok()) return reply;
  ipp_t* response = reply.response.get();
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    if (ippGetGroupTag(a) != IPP_TAG_JOB) continue;
    JobFacts facts;
    // The same stepping as in ListQueues: readJob ends on the separator and the loop moves past
    // it. A group without a usable job-id is dropped, since nothing could be done with that job
    // later.
    a = readJob(response, a, facts);
    if (facts.id > 0) jobs.push_back(facts);
    if (!a) break;
  }
  return reply;
}

Reply GetJobFacts(http_t* http, const std::string& printerURI, const std::string& user, int job, JobFacts& facts) {
  facts = JobFacts{};
  IppMessage request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES, printerURI, user);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(sizeof kJobAttributes / sizeof *kJobAttributes), nullptr, kJobAttributes);
  Reply reply = SendRequest(http, request.release(), "/jobs/");
  if (!reply.ok()) return reply;
  ipp_t* response = reply.response.get();
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    if (ippGetGroupTag(a) != IPP_TAG_JOB) continue;
    // One job was asked for, so the first job group is enough. If a successful answer holds none,
    // facts keeps the id 0 set at the top, which callers can test for.
    readJob(response, a, facts);
    break;
  }
  return reply;
}

Reply ReleaseJob(http_t* http, const std::string& printerURI, const std::string& user, int job,
                 const ReleaseCodes& codes) {
  // The codes and the end of the hold travel in one request, so the job is not let go by an
  // earlier request while its codes are still to be sent. A null code is left out and adds nothing
  // to the request, whereas an empty string would be sent as a value.
  IppMessage request = newRequest(IPP_OP_SET_JOB_ATTRIBUTES, printerURI, user);
  ipp_t* r = request.get();
  ippAddInteger(r, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  // Typed as Create-Job types them when --submit sends a job: the codes as names, the type
  // as a keyword.
  if (codes.userID) ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-accounting-user-id", nullptr, codes.userID);
  if (codes.accountID) ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-account-id", nullptr, codes.accountID);
  if (codes.accountType) ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-account-type", nullptr, codes.accountType);
  // This is what releases the job; it goes with every call, even when no codes are given.
  ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "no-hold");
  Reply reply = SendRequest(http, request.release(), "/jobs/");
  return reply;
}

Reply CancelJob(http_t* http, const std::string& printerURI, const std::string& user, int job) {
  IppMessage request = newRequest(IPP_OP_CANCEL_JOB, printerURI, user);
  // The job is named by the queue's printer-uri together with this id, so both must be right; the
  // other job requests here do the same.
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  return SendRequest(http, request.release(), "/jobs/");
}

}  // namespace host
