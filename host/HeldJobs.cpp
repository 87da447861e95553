// The held-job watch: the queues, one connection per server, subscriptions or polls, and the
// passes that turn news into answered jobs.
#include "HeldJobs.h"

#include "CupsCommon.h"
#include "HeldJobQueries.h"
#include "NotifierWakeup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include <poll.h>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Lease asked for each subscription; it is renewed when a third of it is left.
constexpr int kLeaseSeconds = 600;
// How often a queue is asked while idle: its subscription's notifications with a wake-up source
// (the wake-up says when to ask sooner), without one about every second; Get-Jobs every two
// seconds where subscriptions are refused. The server's notify-get-interval is only an upper bound.
constexpr milliseconds kIdleAskWithWakeup{30000};
constexpr milliseconds kIdleAskWithoutWakeup{1000};
constexpr milliseconds kPollInterval{2000};
// A held job whose documents are still coming is looked at again this soon.
constexpr milliseconds kIncomingRecheck{300};
// A job still receiving its documents holds back later jobs of its queue (so that the order of
// arrival holds) for at most this long.
constexpr seconds kIncomingHoldBack{10};
// Back-off between attempts to reach a lost server.
constexpr milliseconds kFirstRetry{250};
constexpr milliseconds kLongestRetry{4000};
// Connect and read timeout of the watch's connections.
constexpr int kConnectTimeoutMs = 10000;

bool isLocalServer(const std::string& server) {
  return server.empty() || server.front() == '/' || server == "localhost" || server == "127.0.0.1" || server == "::1" ||
         server == "[::1]";
}

// One server and the connection to it.
struct Server {
  std::string host;  // "" for the default server
  int port = 0;
  bool encrypted = false;
  bool local = false;
  HttpConnection http;
  bool connected = false;
  bool lostNoted = false;           // a note said it was lost; the reconnection gets one too
  bool resubscribe = false;         // subscriptions must be made anew once connected
  milliseconds retry = kFirstRetry;
  Clock::time_point retryAt{};
  Clock::time_point askAt{};        // next Get-Notifications
  int getInterval = 0;              // the server's notify-get-interval, seconds (0: none said)
  // The bus signalled news since the last Get-Notifications. News that came without a signal
  // means the server's dbus notifier does not reach us (it cannot start, or signals on another
  // bus): its queues are then asked every second, as without a wake-up, until it reconnects.
  bool signalledSinceAsk = false;
  bool busSilent = false;
  bool notificationsRefusedNoted = false;
  std::string label() const { return host.empty() ? std::string(cupsServer()) : host; }
};

struct Queue {
  WatchedQueue info;
  std::string uri;              // the printer-uri of its requests
  size_t server = 0;
  int subscription = 0;         // ippget subscription, 0 when none
  int nextSequence = 1;         // next notification sequence number to ask for
  int wakeSubscription = 0;     // dbus:// subscription, 0 when none
  Clock::time_point renewAt{};
  Clock::time_point passAt{};   // next Get-Jobs pass (polling, a recheck, or news)
  bool passDue = true;          // a Get-Jobs pass is wanted at passAt
  bool refusalNoted = false;     // a note said that it takes no subscription
  bool jobsRefusedNoted = false; // a note said that it gives no job list
  bool accountingKnown = false;
  PrinterAccounting accounting;
};

// A job's place in the order of arrival.
struct ArrivalOrder {
  bool operator()(const HeldJob& a, const HeldJob& b) const {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
  }
};

class Watch final : public HeldJobWatch {
 public:
  Watch(std::string user, bool pollOnly) : user_(std::move(user)), pollOnly_(pollOnly) {}
  ~Watch() override { stop(); }

  bool start(const HeldJobWatchConfig& config, std::string& error);

  const std::vector<WatchedQueue>& queues() const override { return watched_; }
  std::vector<HeldJob> wait(int timeoutMs, std::vector<std::string>& notes) override;
  bool idle(std::string& error) override;
  HeldJobState state(const HeldJob& job, std::string& error) override;
  bool release(const HeldJob& job, const AccountingCodes* codes, const AccountingPlan* plan,
               std::string& error) override;
  bool cancel(const HeldJob& job, std::string& error) override;
  void leave(const HeldJob& job) override { finished_.insert(key(job.queueLabel, job.id)); }
  bool accounting(const std::string& queueLabel, PrinterAccounting& accounting, std::string& error) override;
  void stop() override;

 private:
  using JobKey = std::pair<size_t, int>;  // server, job id

  size_t serverFor(const std::string& host, int port, bool encrypted);
  bool connectServer(Server& server, std::string& error);
  bool addQueue(const std::string& nameOrURI, std::string& error);
  void subscribe(Queue& queue, std::vector<std::string>& notes);
  void lose(Server& server, const std::string& why, std::vector<std::string>& notes);
  void service(std::vector<std::string>& notes);
  void askNotifications(size_t index, std::vector<std::string>& notes);
  void noteSilentBus(Server& server, bool news, std::vector<std::string>& notes);
  void renew(Queue& queue, std::vector<std::string>& notes);
  void pass(Queue& queue, std::vector<std::string>& notes);
  Clock::duration idleAsk(const Server& server) const;
  Queue* queueOf(const std::string& label);
  JobKey key(const std::string& label, int id) {
    Queue* queue = queueOf(label);
    return {queue ? queue->server : SIZE_MAX, id};
  }
  bool checkOwnHeld(const HeldJob& job, Queue*& queue, std::string& error);
  void syncWatched();

  std::string user_;
  bool pollOnly_ = false;
  std::vector<Server> servers_;
  std::vector<Queue> queues_;
  std::vector<WatchedQueue> watched_;
  std::unique_ptr<NotifierWakeup> wakeup_;
  std::set<JobKey> answered_;   // handed out by wait(), never again in this run
  std::set<JobKey> finished_;   // released, cancelled or left by the agent
  std::map<JobKey, Clock::time_point> incomingSince_;
  std::vector<HeldJob> ready_;  // found by the passes, not handed out yet
  std::vector<std::string> startNotes_;  // notes of Start, handed out by the first wait()
  bool stopped_ = false;
};

size_t Watch::serverFor(const std::string& host, int port, bool encrypted) {
  for (size_t i = 0; i < servers_.size(); ++i)
    if (servers_[i].host == host && servers_[i].port == port && servers_[i].encrypted == encrypted) return i;
  Server server;
  server.host = host;
  server.port = port;
  server.encrypted = encrypted;
  server.local = isLocalServer(host.empty() ? std::string(cupsServer()) : host);
  servers_.push_back(std::move(server));
  return servers_.size() - 1;
}

bool Watch::connectServer(Server& server, std::string& error) {
  server.http.reset();
  server.connected = false;
  const std::string host = server.host.empty() ? std::string(cupsServer()) : server.host;
  const int port = server.host.empty() ? ippPort() : server.port;
  // ipps:// is encrypted from the start; otherwise TLS when the server asks for it (or, for the
  // default server, as the user's client configuration says).
  http_encryption_t encryption = server.encrypted ? HTTP_ENCRYPTION_ALWAYS
                                 : server.host.empty() ? cupsEncryption()
                                                       : HTTP_ENCRYPTION_IF_REQUESTED;
  server.http.reset(httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, encryption, 1, kConnectTimeoutMs, nullptr));
  if (!server.http) {
    error = "cannot reach the print server " + shown(host) + (host.front() == '/' ? "" : ":" + std::to_string(port)) +
            ": " + lastError();
    return false;
  }
  httpSetTimeout(server.http.get(), kConnectTimeoutMs / 1000.0, nullptr, nullptr);
  server.connected = true;
  server.retry = kFirstRetry;
  return true;
}

bool Watch::addQueue(const std::string& nameOrURI, std::string& error) {
  WatchedQueue info;
  std::string host, uri;
  int port = 0;
  bool encrypted = false;
  if (nameOrURI.find("://") != std::string::npos) {
    if (!ParsePrinterURI(nameOrURI, host, port, info.name, encrypted)) {
      error = "--queue needs a queue name or an ipp://HOST[:PORT]/printers/QUEUE URI, not: " + shown(nameOrURI);
      return false;
    }
    uri = nameOrURI;
    info.label = nameOrURI;
    info.printer.uri = nameOrURI;
  } else {
    if (!isPlainName(nameOrURI)) {
      error = "--queue: \"" + shown(nameOrURI) + "\" is not a CUPS queue name";
      return false;
    }
    info.name = info.label = nameOrURI;
    char assembled[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, assembled, sizeof assembled, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", nameOrURI.c_str());
    uri = assembled;
  }
  for (const Queue& queue : queues_)
    if (queue.info.label == info.label) return true;  // named twice: watched once
  size_t index = serverFor(host, port, encrypted);
  Server& server = servers_[index];
  if (!server.connected && !connectServer(server, error)) return false;
  QueueFacts facts;
  Reply reply = GetQueueFacts(server.http.get(), uri, facts);
  if (!reply.ok()) {
    if (reply.status == IPP_STATUS_ERROR_NOT_FOUND)
      error = "there is no queue " + shown(info.label);
    else
      error = "cannot ask queue " + shown(info.label) + " about itself: " + reply.message;
    return false;
  }
  if (!facts.holdsNewJobs || !facts.takesAccountID) {
    error = "queue " + shown(info.label) + " is not an accounting queue: " +
            (!facts.holdsNewJobs ? "it does not hold new jobs (job-hold-until-default is not indefinite)"
                                 : "it does not take job-account-id");
    return false;
  }
  info.printer.queue = info.name;
  info.printer.server = host;
  info.printer.port = port;
  info.printer.encrypted = encrypted;
  info.printer.name = info.printer.id = info.name;
  Queue queue;
  queue.info = std::move(info);
  queue.server = index;
  // Requests go to the URI the server itself names the queue by, when it names one.
  queue.uri = facts.uri.empty() ? uri : facts.uri;
  queues_.push_back(std::move(queue));
  return true;
}

void Watch::syncWatched() {
  watched_.clear();
  for (const Queue& queue : queues_) watched_.push_back(queue.info);
}

Queue* Watch::queueOf(const std::string& label) {
  for (Queue& queue : queues_)
    if (queue.info.label == label) return &queue;
  return nullptr;
}

void Watch::lose(Server& server, const std::string& why, std::vector<std::string>& notes) {
  if (!server.lostNoted) notes.push_back("lost the print server " + shown(server.label()) + ": " + shown(why));
  server.lostNoted = true;
  server.http.reset();
  server.connected = false;
  server.resubscribe = true;
  server.retryAt = Clock::now() + server.retry;
  server.retry = std::min(server.retry * 2, kLongestRetry);
}

void Watch::subscribe(Queue& queue, std::vector<std::string>& notes) {
  Server& server = servers_[queue.server];
  const auto now = Clock::now();
  queue.passDue = true;
  queue.passAt = now;
  // Subscriptions of before (a server that came back may have kept them) go first, so that
  // no two of this watch report the same queue.
  for (int* id : {&queue.subscription, &queue.wakeSubscription}) {
    if (*id > 0 && server.connected) CancelSubscription(server.http.get(), queue.uri, user_, *id);
    *id = 0;
  }
  const bool wasSubscribed = queue.info.subscribed;
  queue.info.subscribed = false;
  if (pollOnly_ || !server.connected) return;
  int id = 0, lease = 0;
  Reply reply = CreateSubscription(server.http.get(), queue.uri, user_, "", kLeaseSeconds, id, lease);
  if (reply.lost) return lose(server, reply.message, notes);
  if (!reply.ok() || id <= 0) {
    // Refused (not possible, forbidden, not authorized, not supported...): the queue is polled.
    if (wasSubscribed || !queue.refusalNoted)
      notes.push_back("queue " + shown(queue.info.label) + " takes no subscription (" + ippErrorString(reply.status) +
                      ": " + shown(reply.message) + "): asking it for its jobs every 2 s");
    queue.refusalNoted = true;
    return;
  }
  queue.subscription = id;
  queue.nextSequence = 1;
  queue.info.subscribed = true;
  queue.renewAt = lease > 0 ? now + seconds(lease) * 2 / 3 : Clock::time_point::max();
  server.askAt = now;
  // The bus wakes the watch for a queue of the local server; the ippget subscription stays the
  // one that is read.
  if (wakeup_ && server.local) {
    int wakeID = 0, wakeLease = 0;
    Reply wake = CreateSubscription(server.http.get(), queue.uri, user_, "dbus://", kLeaseSeconds, wakeID, wakeLease);
    if (wake.lost) return lose(server, wake.message, notes);
    if (wake.ok() && wakeID > 0) queue.wakeSubscription = wakeID;
  }
}

void Watch::renew(Queue& queue, std::vector<std::string>& notes) {
  Server& server = servers_[queue.server];
  int lease = 0;
  Reply reply = RenewSubscription(server.http.get(), queue.uri, user_, queue.subscription, kLeaseSeconds, lease);
  if (reply.lost) return lose(server, reply.message, notes);
  if (!reply.ok()) return subscribe(queue, notes);  // gone (expired, or the server forgot it): anew
  const auto now = Clock::now();
  queue.renewAt = lease > 0 ? now + seconds(lease) * 2 / 3 : Clock::time_point::max();
  if (queue.wakeSubscription > 0) {
    Reply wake = RenewSubscription(server.http.get(), queue.uri, user_, queue.wakeSubscription, kLeaseSeconds, lease);
    if (wake.lost) return lose(server, wake.message, notes);
    if (!wake.ok()) queue.wakeSubscription = 0;  // the queue is then asked about every second
  }
}

Clock::duration Watch::idleAsk(const Server& server) const {
  bool woken = wakeup_ && server.local && !server.busSilent;
  for (const Queue& queue : queues_)
    if (&servers_[queue.server] == &server && queue.subscription > 0 && queue.wakeSubscription <= 0) woken = false;
  Clock::duration ask = woken ? kIdleAskWithWakeup : kIdleAskWithoutWakeup;
  if (server.getInterval > 0) ask = std::min<Clock::duration>(ask, seconds(server.getInterval));
  return ask;
}

// True when the descriptor has something to read now.
bool pollReadable(int fd) {
  pollfd one{fd, POLLIN, 0};
  return fd >= 0 && poll(&one, 1, 0) > 0 && (one.revents & POLLIN);
}

void Watch::noteSilentBus(Server& server, bool news, std::vector<std::string>& notes) {
  // A signal read only now (it waited in the bus' queue) still counts.
  if (wakeup_ && server.local && !server.signalledSinceAsk) {
    bool connected = true;
    if ((wakeup_->pending() || pollReadable(wakeup_->fd())) && wakeup_->drain(connected)) server.signalledSinceAsk = true;
  }
  const bool woken = wakeup_ && server.local && !server.busSilent;
  if (news && woken && !server.signalledSinceAsk) {
    server.busSilent = true;
    server.askAt = Clock::now();
    notes.push_back("the print server " + shown(server.label()) +
                    " sent job news that its dbus notifier did not signal: its queues are asked every second");
  }
  server.signalledSinceAsk = false;
}

void Watch::askNotifications(size_t index, std::vector<std::string>& notes) {
  Server& server = servers_[index];
  std::vector<int> ids, sequences;
  std::string uri;  // CUPS wants a printer-uri with every request: one of the queues'
  for (const Queue& queue : queues_) {
    if (queue.server != index || queue.subscription <= 0) continue;
    uri = queue.uri;
    ids.push_back(queue.subscription);
    sequences.push_back(queue.nextSequence);
  }
  if (ids.empty()) return;
  std::vector<QueueEvent> events;
  int interval = 0;
  // notify-wait lets a server that honours it answer when there is news; with more than one
  // server to serve, no request may wait on one of them.
  Reply reply = GetNotifications(server.http.get(), uri, user_, ids, sequences, servers_.size() == 1, events, interval);
  if (reply.lost) return lose(server, reply.message, notes);
  const auto now = Clock::now();
  server.askAt = now + idleAsk(server);
  if (!reply.ok()) {
    if (reply.status == IPP_STATUS_ERROR_NOT_FOUND || reply.status == IPP_STATUS_OK_EVENTS_COMPLETE) {
      // A subscription is gone (the server restarted without it, or its lease ended): all of
      // this server's are made again, and passes find what happened meanwhile.
      for (Queue& queue : queues_)
        if (queue.server == index) subscribe(queue, notes);
      return;
    }
    if (!server.notificationsRefusedNoted)
      notes.push_back("the print server " + shown(server.label()) + " does not give notifications (" +
                      ippErrorString(reply.status) + ": " + shown(reply.message) + "): asking for the jobs instead");
    server.notificationsRefusedNoted = true;
    for (Queue& queue : queues_) {
      if (queue.server != index) continue;
      queue.passDue = true;
      queue.passAt = std::min(queue.passAt, now + kPollInterval);
    }
    server.askAt = now + kPollInterval;
    return;
  }
  server.notificationsRefusedNoted = false;
  server.getInterval = interval;
  noteSilentBus(server, !events.empty(), notes);
  for (const QueueEvent& event : events) {
    for (Queue& queue : queues_) {
      if (queue.server != index || queue.subscription != event.subscription) continue;
      // Whatever the event says, the queue's jobs are asked for.
      queue.nextSequence = std::max(queue.nextSequence, event.sequence + 1);
      queue.passDue = true;
      queue.passAt = now;
    }
  }
}

void Watch::pass(Queue& queue, std::vector<std::string>& notes) {
  Server& server = servers_[queue.server];
  std::vector<JobFacts> jobs;
  Reply reply = ListJobs(server.http.get(), queue.uri, user_, jobs);
  if (reply.lost) return lose(server, reply.message, notes);
  const auto now = Clock::now();
  queue.passDue = !queue.info.subscribed;  // a polled queue is asked again, a subscribed one on news
  queue.passAt = now + kPollInterval;
  if (!reply.ok()) {
    if (!queue.jobsRefusedNoted)
      notes.push_back("cannot ask queue " + shown(queue.info.label) + " for its jobs (" + ippErrorString(reply.status) +
                      ": " + shown(reply.message) + ")");
    queue.jobsRefusedNoted = true;
    queue.passDue = true;
    return;
  }
  queue.jobsRefusedNoted = false;
  std::sort(jobs.begin(), jobs.end(), [](const JobFacts& a, const JobFacts& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
  });
  bool holdBack = false;
  auto recheck = [&] {
    queue.passDue = true;
    queue.passAt = std::min(queue.passAt, now + kIncomingRecheck);
  };
  for (const JobFacts& job : jobs) {
    if (!job.held || job.owner != user_) continue;
    const JobKey key{queue.server, job.id};
    if (job.incoming) {
      // Its documents are still coming: it is answered once they are there, and until then
      // (for a while) no later job of the queue goes before it.
      auto since = incomingSince_.emplace(key, now).first->second;
      if (now - since < kIncomingHoldBack) holdBack = true;
      recheck();
      continue;
    }
    incomingSince_.erase(key);
    if (answered_.count(key)) continue;
    if (holdBack) {
      recheck();
      continue;
    }
    answered_.insert(key);
    HeldJob held;
    held.id = job.id;
    held.queueLabel = queue.info.label;
    held.name = job.name;
    held.owner = job.owner;
    held.pages = job.pages;
    held.kilobytes = job.kilobytes;
    held.createdAt = job.createdAt;
    ready_.push_back(std::move(held));
  }
}

void Watch::service(std::vector<std::string>& notes) {
  auto now = Clock::now();
  for (size_t i = 0; i < servers_.size(); ++i) {
    Server& server = servers_[i];
    if (server.connected || now < server.retryAt) continue;
    std::string error;
    if (!connectServer(server, error)) {
      lose(server, error, notes);
      continue;
    }
    if (server.lostNoted) notes.push_back("reconnected to the print server " + shown(server.label()));
    server.lostNoted = false;
    server.askAt = now;
    server.busSilent = false;  // a new server may have a notifier that works
    const bool again = server.resubscribe;
    server.resubscribe = false;
    // Whatever happened while it was away, a pass of every queue finds the held jobs.
    for (Queue& queue : queues_) {
      if (queue.server != i) continue;
      queue.accountingKnown = false;
      queue.passDue = true;
      queue.passAt = now;
      if (again && server.connected) subscribe(queue, notes);
    }
  }
  now = Clock::now();
  for (Queue& queue : queues_)
    if (queue.subscription > 0 && servers_[queue.server].connected && now >= queue.renewAt) renew(queue, notes);
  for (size_t i = 0; i < servers_.size(); ++i)
    if (servers_[i].connected && Clock::now() >= servers_[i].askAt) askNotifications(i, notes);
  for (Queue& queue : queues_)
    if (queue.passDue && servers_[queue.server].connected && Clock::now() >= queue.passAt) pass(queue, notes);
}

std::vector<HeldJob> Watch::wait(int timeoutMs, std::vector<std::string>& notes) {
  notes.insert(notes.end(), startNotes_.begin(), startNotes_.end());
  startNotes_.clear();
  const auto deadline = timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + milliseconds(timeoutMs);
  for (;;) {
    service(notes);
    if (!ready_.empty()) {
      std::sort(ready_.begin(), ready_.end(), ArrivalOrder());
      std::vector<HeldJob> jobs = std::move(ready_);
      ready_.clear();
      return jobs;
    }
    auto now = Clock::now();
    if (now >= deadline) return {};
    // Sleeps until the next renewal, ask, pass or retry is due, or the bus or a server speaks.
    auto next = deadline;
    for (const Server& server : servers_) {
      bool subscribed = false;
      for (const Queue& queue : queues_)
        if (&servers_[queue.server] == &server && queue.subscription > 0) subscribed = true;
      if (!server.connected) next = std::min(next, server.retryAt);
      else if (subscribed) next = std::min(next, server.askAt);
    }
    for (const Queue& queue : queues_) {
      if (queue.subscription > 0) next = std::min(next, queue.renewAt);
      if (queue.passDue) next = std::min(next, queue.passAt);
    }
    std::vector<pollfd> fds;
    std::vector<size_t> fdServer;
    if (wakeup_) fds.push_back({wakeup_->fd(), POLLIN, 0});
    for (size_t i = 0; i < servers_.size(); ++i) {
      int fd = servers_[i].http ? httpGetFd(servers_[i].http.get()) : -1;
      if (fd < 0) continue;
      fds.push_back({fd, POLLIN, 0});
      fdServer.push_back(i);
    }
    long long waitMs = 0;
    if (next > now && !(wakeup_ && wakeup_->pending()))
      waitMs = next == Clock::time_point::max()
                   ? -1
                   : std::chrono::ceil<milliseconds>(next - now).count();
    int timeout = waitMs < 0 ? -1 : static_cast<int>(std::min<long long>(waitMs, 24LL * 3600 * 1000));
    int ready = poll(fds.data(), fds.size(), timeout);
    // A signal (the agent's SIGTERM) ends the wait at once with no news, so that the caller can
    // look at what the signal asked for; what fell due meanwhile is done at the next wait.
    if (ready < 0 && errno == EINTR) return {};
    if (ready < 0) std::fill(fds.begin(), fds.end(), pollfd{-1, 0, 0});
    now = Clock::now();
    size_t at = 0;
    if (wakeup_) {
      // Messages libdbus has read already wait in its queue, where poll() cannot see them.
      if (fds[0].revents || wakeup_->pending()) {
        bool connected = true;
        bool signalled = wakeup_->drain(connected);
        if (!connected) {
          notes.push_back("lost the system bus: the queues of the local server are asked every second");
          wakeup_.reset();
          signalled = true;  // asked now, and then at the shorter interval
        }
        if (signalled)
          for (Server& server : servers_)
            if (server.local) {
              server.askAt = now;
              server.signalledSinceAsk = true;
            }
      }
      at = 1;
    }
    for (size_t k = 0; k < fdServer.size(); ++k) {
      if (!fds[at + k].revents) continue;
      // A server speaks between requests only to close the connection (an idle one it ends, or
      // it is going away): the connection is made again at once, and passes follow it.
      Server& server = servers_[fdServer[k]];
      server.http.reset();
      server.connected = false;
      server.retryAt = now;
    }
  }
}

bool Watch::idle(std::string& error) {
  std::vector<std::string> notes;
  for (Queue& queue : queues_) {
    Server& server = servers_[queue.server];
    if (!server.connected && !connectServer(server, error)) return false;
    std::vector<JobFacts> jobs;
    Reply reply = ListJobs(server.http.get(), queue.uri, user_, jobs);
    if (!reply.ok()) {
      if (reply.lost) lose(server, reply.message, notes);
      error = "cannot ask queue " + shown(queue.info.label) + " for its jobs: " + shown(reply.message);
      return false;
    }
    for (const JobFacts& job : jobs)
      if (job.held && job.owner == user_ && !finished_.count({queue.server, job.id})) return false;
  }
  return true;
}

HeldJobState Watch::state(const HeldJob& job, std::string& error) {
  Queue* queue = queueOf(job.queueLabel);
  if (!queue) {
    error = "job " + std::to_string(job.id) + " is not on a watched queue";
    return HeldJobState::Unknown;
  }
  Server& server = servers_[queue->server];
  if (!server.connected && !connectServer(server, error)) return HeldJobState::Unknown;
  JobFacts facts;
  Reply reply = GetJobFacts(server.http.get(), queue->uri, user_, job.id, facts);
  if (reply.status == IPP_STATUS_ERROR_NOT_FOUND && !reply.lost) return HeldJobState::Gone;
  if (!reply.ok()) {
    std::vector<std::string> notes;
    if (reply.lost) lose(server, reply.message, notes);
    error = "cannot ask about job " + std::to_string(job.id) + " on " + shown(queue->info.label) + ": " +
            shown(reply.message);
    return HeldJobState::Unknown;
  }
  return facts.held && facts.owner == user_ ? HeldJobState::Held : HeldJobState::Gone;
}

bool Watch::checkOwnHeld(const HeldJob& job, Queue*& queue, std::string& error) {
  queue = queueOf(job.queueLabel);
  // The job is this user's and still held before anything is done to it: the server would let
  // an administrator act on anyone's job.
  switch (state(job, error)) {
    case HeldJobState::Held:
      return true;
    case HeldJobState::Gone:
      error = "job " + std::to_string(job.id) + " on " + shown(job.queueLabel) + " is no longer held for this user";
      return false;
    case HeldJobState::Unknown:
      return false;
  }
  return false;
}

bool Watch::release(const HeldJob& job, const AccountingCodes* codes, const AccountingPlan* plan, std::string& error) {
  ReleaseCodes send;
  if (codes) {
    if (!plan) {
      error = "job " + std::to_string(job.id) + " cannot be released with codes without a plan of what goes";
      return false;
    }
    if (!plan->refusal.empty()) {
      error = plan->refusal;
      return false;
    }
    if (plan->sendUserID) send.userID = codes->userID;
    if (plan->sendAccountID) send.accountID = codes->accountID;
    send.accountType = plan->accountType;
  }
  Queue* queue = nullptr;
  if (!checkOwnHeld(job, queue, error)) return false;
  Server& server = servers_[queue->server];
  Reply reply = ReleaseJob(server.http.get(), queue->uri, user_, job.id, send);
  if (!reply.ok()) {
    std::vector<std::string> notes;
    if (reply.lost) lose(server, "", notes);
    std::string message = codes ? HideCodes(std::move(reply.message), *codes) : std::move(reply.message);
    error = "CUPS did not release job " + std::to_string(job.id) + " on " + shown(queue->info.label) + ": " +
            shown(message);
    return false;
  }
  finished_.insert({queue->server, job.id});
  return true;
}

bool Watch::cancel(const HeldJob& job, std::string& error) {
  Queue* queue = nullptr;
  if (!checkOwnHeld(job, queue, error)) return false;
  Server& server = servers_[queue->server];
  Reply reply = CancelJob(server.http.get(), queue->uri, user_, job.id);
  if (!reply.ok()) {
    std::vector<std::string> notes;
    if (reply.lost) lose(server, "", notes);
    error = "CUPS did not cancel job " + std::to_string(job.id) + " on " + shown(queue->info.label) + ": " +
            shown(reply.message);
    return false;
  }
  finished_.insert({queue->server, job.id});
  return true;
}

bool Watch::accounting(const std::string& queueLabel, PrinterAccounting& accounting, std::string& error) {
  Queue* queue = queueOf(queueLabel);
  if (!queue) {
    error = "queue " + shown(queueLabel) + " is not watched";
    return false;
  }
  if (!queue->accountingKnown) {
    if (!QueryPrinterAccounting(queue->info.printer, queue->accounting, error)) return false;
    queue->accountingKnown = true;
  }
  accounting = queue->accounting;
  return true;
}

void Watch::stop() {
  if (stopped_) return;
  stopped_ = true;
  for (Queue& queue : queues_) {
    Server& server = servers_[queue.server];
    for (int* id : {&queue.subscription, &queue.wakeSubscription}) {
      if (*id > 0 && server.connected) CancelSubscription(server.http.get(), queue.uri, user_, *id);
      *id = 0;
    }
    queue.info.subscribed = false;
  }
  syncWatched();
}

bool Watch::start(const HeldJobWatchConfig& config, std::string& error) {
  if (config.queues.empty()) {
    // Every accounting queue of the default server.
    Server& server = servers_[serverFor("", 0, false)];
    if (!connectServer(server, error)) return false;
    std::vector<QueueFacts> found;
    Reply reply = ListQueues(server.http.get(), found);
    if (!reply.ok()) {
      error = "cannot ask the CUPS server " + shown(server.label()) + " for its queues: " + shown(reply.message);
      return false;
    }
    for (const QueueFacts& facts : found)
      if (facts.holdsNewJobs && facts.takesAccountID && isPlainName(facts.name) && !addQueue(facts.name, error))
        return false;
    if (queues_.empty()) {
      error = "the CUPS server " + shown(server.label()) +
              " has no accounting queue (one that holds new jobs and takes job-account-id)";
      return false;
    }
  } else {
    for (const std::string& queue : config.queues)
      if (!addQueue(queue, error)) return false;
  }
  bool anyLocal = false;
  for (const Server& server : servers_) anyLocal = anyLocal || server.local;
  if (anyLocal && !pollOnly_) {
    std::string why;
    wakeup_ = NotifierWakeup::Open(why);
    if (!wakeup_) startNotes_.push_back("no wake-up from the system bus (" + why + "): the local queues are asked every second");
  }
  for (Queue& queue : queues_) subscribe(queue, startNotes_);
  syncWatched();
  return true;
}

}  // namespace

std::unique_ptr<HeldJobWatch> HeldJobWatch::Start(const HeldJobWatchConfig& config, std::string& error) {
  auto watch = std::make_unique<Watch>(config.user.empty() ? std::string(cupsUser()) : config.user, config.pollOnly);
  if (!watch->start(config, error)) return nullptr;
  return watch;
}

}  // namespace host
