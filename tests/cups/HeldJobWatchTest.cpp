// The held-job watch against the private CUPS server of cups-server.sh (PDE_CUPS_WORK names its
// work folder): jobs printed with lp to the held queues are answered once, in order, released
// with or without codes or cancelled; the polled queue, a restart of the server, another
// user's job and idle() as the agent meets them. Skipped when the server is not there.
#include "HeldJobs.h"

#include "CupsPrinter.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using host::HeldJob;
using host::HeldJobState;
using host::HeldJobWatch;
using host::HeldJobWatchConfig;

// Drives HeldJobWatch against a live CUPS server and compares its answers with the server's own
// view. The suite's set-up reads the socket and bus address from the work folder and puts them in
// the environment, so the watch and the commands the tests run reach the same server. A test
// usually starts a watch, prints with lp, gathers jobs through repeated wait() calls, and then
// releases, cancels or leaves them. What happened is then read from state(), from the job's
// attributes by ipptool, or from the options recorded for a printed job. The held queues are
// emptied around each test, because a leftover job would be answered by the next watch.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Without a newline find gives npos and the whole text is returned. A file that cannot be opened
// gives "", which the set-up takes as no server.
std::string firstLine(const std::string& path) {
  std::string text = readFile(path);
  return text.substr(0, text.find('\n'));
}

// Runs a shell command; its standard output.
std::string run(const std::string& command) {
  std::string out;
  // pclose as the deleter waits for the command on each way out. Its exit status is dropped, so
  // callers judge success by the output.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[512];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, got);
  return out;
}

class HeldJobWatchTest : public testing::Test {
 protected:
  // Runs once, before the first test. An early return leaves work_ or socket_ empty, and SetUp
  // turns that into a skip instead of a failure.
  static void SetUpTestSuite() {
    const char* work = std::getenv("PDE_CUPS_WORK");
    if (!work) return;
    work_ = work;
    socket_ = firstLine(work_ + "/socket");
    if (socket_.empty()) return;
    // The variable is inherited by the commands the tests start; the cupsSetServer call below sets
    // the server for libcups calls of this thread.
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    cupsSetServer(socket_.c_str());
    std::string bus = firstLine(work_ + "/dbus-address");
    if (!bus.empty()) setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    // A document every user can read, for lp run as another user too.
    char folder[] = "/tmp/pde-heldjobs.XXXXXX";
    // mkdtemp writes the unique name into the array itself, which is why folder is a local array
    // and not a string literal.
    if (mkdtemp(folder)) {
      folder_ = folder;
      // mkdtemp makes the folder with mode 0700, so another user could not reach the document
      // without this.
      chmod(folder, 0755);
      document_ = folder_ + "/page.txt";
      std::ofstream(document_) << "a page\n";
      chmod(document_.c_str(), 0644);
    }
  }
  static void TearDownTestSuite() {
    // folder_ is empty when the set-up stopped early or could not make the folder, and then there
    // is nothing to remove.
    if (!folder_.empty()) run("rm -rf '" + folder_ + "'");
  }

  void SetUp() override {
    // The path may be known while the socket file is gone, so its existence is checked again
    // before each test.
    if (work_.empty() || socket_.empty() || access(socket_.c_str(), F_OK) != 0)
      GTEST_SKIP() << "no private CUPS server (PDE_CUPS_WORK)";
    clearQueues();
  }
  void TearDown() override {
    // googletest calls TearDown after a skipped SetUp too, so the missing work folder has to be
    // handled here again.
    if (!work_.empty()) clearQueues();
  }

  // Cancels every job left on the held queues (the server's administrator may).
  void clearQueues() { run("cancel -h '" + socket_ + "' -a Held HeldPolled 2>/dev/null"); }

  // Prints the document to the queue with lp (as user when given); the job's id, 0 when lp failed.
  int lp(const std::string& queue, const std::string& title, const std::string& user = "") {
    // Error output is joined to the normal output, so the one string that run returns holds
    // whatever lp said.
    std::string command = "lp -h '" + socket_ + "' -d " + queue + " -t '" + title + "' '" + document_ + "' 2>&1";
    // The other user may have no access to the current folder, so the command starts from the
    // root.
    if (!user.empty()) command = "cd / && runuser -u " + user + " -- " + command;
    std::string out = run(command);
    size_t at = out.find(queue + "-");
    // lp answers with a text such as "request id is Held-17 (1 file(s))". The search finds
    // "Held-", skipping 4 + 1 characters reaches "17", and atoi stops at the space.
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + queue.size() + 1);
  }

  // A failed start is recorded with its reason and gives a null pointer, so callers still have to
  // assert before using the watch.
  static std::unique_ptr<HeldJobWatch> start(std::vector<std::string> queues, bool pollOnly = false) {
    HeldJobWatchConfig config;
    config.queues = std::move(queues);
    config.pollOnly = pollOnly;
    std::string error;
    auto watch = HeldJobWatch::Start(config, error);
    EXPECT_TRUE(watch) << error;
    return watch;
  }

  // Waits (at most 30 s) until count jobs were answered; all answered meanwhile.
  static std::vector<HeldJob> answers(HeldJobWatch& watch, size_t count, int deadlineSeconds = 30) {
    std::vector<HeldJob> jobs;
    // wait needs somewhere to put its notes, but they are dropped here. The test of the silent bus
    // has a loop of its own because it checks them.
    std::vector<std::string> notes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    // The result can be longer than count when one wait brings several jobs, and shorter when time
    // runs out, so callers check the size before indexing. The short waits let the deadline be
    // tested in between.
    while (jobs.size() < count && std::chrono::steady_clock::now() < deadline) {
      for (HeldJob& job : watch.wait(500, notes)) jobs.push_back(std::move(job));
    }
    return jobs;
  }

  // The job's attributes as the administrator sees them (the accounting ones are private to
  // the owner and the system group): name=value lines of ipptool.
  std::string jobAttributes(int job) {
    std::string test = folder_ + "/job.test";
    // The stream is a temporary that closes at the end of this statement, so the test file is
    // complete before ipptool reads it. ipptool fills in $uri from its command line and $job from
    // the -d option.
    std::ofstream(test) << "{ OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                           " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                           " ATTR uri printer-uri $uri\n ATTR integer job-id $job\n ATTR name requesting-user-name root\n"
                           " ATTR keyword requested-attributes all\n}\n";
    std::string socket;
    // The socket path stands in the host part of the URI, where a slash would end the host. Each
    // one is therefore escaped: "/run/x.sock" becomes "%2Frun%2Fx.sock".
    for (char c : socket_) socket += c == '/' ? std::string("%2F") : std::string(1, c);
    return run("ipptool -tv -d job=" + std::to_string(job) + " 'ipp://" + socket + "/printers/Held' '" + test + "'");
  }

  // Waits (at most 20 s) for the recorder's options of the job; "" when none came.
  static std::string recordedOptions(int job) {
    std::string path = work_ + "/records/job-" + std::to_string(job) + ".options";
    // 200 rounds of 100 ms make the 20 seconds. Polling is needed because the job is printed some
    // time after the release call has returned.
    for (int i = 0; i < 200; ++i) {
      if (access(path.c_str(), F_OK) == 0) return readFile(path);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  // Static because the set-up for the whole suite fills them in once, before any fixture object
  // exists.
  static std::string work_, socket_, folder_, document_;
};

std::string HeldJobWatchTest::work_, HeldJobWatchTest::socket_, HeldJobWatchTest::folder_,
    HeldJobWatchTest::document_;

TEST_F(HeldJobWatchTest, NamedQueuesThatAreNotAccountingQueuesAreRefused) {
  struct Case {
    const char* queue;
    const char* reason;
  } cases[] = {
      {"Recorder", "does not hold new jobs"},
      {"NoSuchQueue", "there is no queue NoSuchQueue"},
      {"bad name", "is not a CUPS queue name"},
      {"ipp://localhost/jobs/3", "ipp://HOST[:PORT]/printers/QUEUE"},
  };
  for (const Case& c : cases) {
    HeldJobWatchConfig config;
    // "Held" is a good queue and stands first, so the failure shows that one bad name refuses the
    // whole start instead of being skipped.
    config.queues = {"Held", c.queue};
    std::string error;
    EXPECT_FALSE(HeldJobWatch::Start(config, error)) << c.queue;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.queue << ": " << error;
  }
}

TEST_F(HeldJobWatchTest, WithoutNamesEveryAccountingQueueOfTheServerIsWatched) {
  auto watch = start({});
  ASSERT_TRUE(watch);
  std::set<std::string> names;
  for (const auto& queue : watch->queues()) names.insert(queue.label);
  // The server's Recorder queue must not appear: it does not hold new jobs, which is also why the
  // test above sees it refused by name.
  EXPECT_EQ(names, (std::set<std::string>{"Held", "HeldPolled"}));
}

TEST_F(HeldJobWatchTest, JobsAreAnsweredInOrderWithTheirNames) {
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);
  ASSERT_EQ(watch->queues().size(), 1u);
  EXPECT_TRUE(watch->queues()[0].subscribed);
  // A braced list is evaluated from left to right, so the jobs are printed in this order and ids
  // lines up with names below.
  std::vector<int> ids = {lp("Held", "report.pdf"), lp("Held", "minutes.txt"), lp("Held", "plan.odt")};
  auto jobs = answers(*watch, 3);
  ASSERT_EQ(jobs.size(), 3u);
  const char* names[] = {"report.pdf", "minutes.txt", "plan.odt"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(jobs[i].id, ids[i]);
    EXPECT_EQ(jobs[i].name, names[i]);
    EXPECT_EQ(jobs[i].queueLabel, "Held");
    EXPECT_EQ(jobs[i].owner, cupsUser());
    EXPECT_GT(jobs[i].createdAt, 0);
    std::string error;
    // Being answered does not change a job on the server; it stays held until the caller decides.
    EXPECT_EQ(watch->state(jobs[i], error), HeldJobState::Held) << error;
  }
  // Nothing is answered twice.
  std::vector<std::string> notes;
  EXPECT_TRUE(watch->wait(1500, notes).empty());
}

// What the agent does with a job, and what the printer then got.
TEST_F(HeldJobWatchTest, ReleaseWithCodesWithoutCodesAndCancel) {
  enum class Action { WithCodes, WithoutCodes, Cancel };
  struct Case {
    Action action;
    bool printed;
    bool codesRecorded;
  } cases[] = {
      {Action::WithCodes, true, true},
      {Action::WithoutCodes, true, false},
      {Action::Cancel, false, false},
  };
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);
  host::PrinterAccounting accounting;
  std::string error;
  // Asked once before the loop; the answer describes the queue, not a job, so each plan below can
  // be made from it.
  ASSERT_TRUE(watch->accounting("Held", accounting, error)) << error;
  for (const Case& c : cases) {
    const int id = lp("Held", "job.txt");
    ASSERT_GT(id, 0);
    auto jobs = answers(*watch, 1);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].id, id);
    host::AccountingCodes codes;
    codes.on = true;
    codes.accountType = 2;
    std::strcpy(codes.userID, "UsrW7-2002");
    std::strcpy(codes.accountID, "AccW9-5151");
    const host::AccountingPlan plan = host::PlanAccounting(codes, accounting, "Held");
    ASSERT_TRUE(plan.sendUserID && plan.sendAccountID) << "the Held queue takes both codes";
    // One of three endings: cancel, release with two null pointers for no codes, or release with
    // the codes and the plan made for this queue.
    bool done = c.action == Action::Cancel          ? watch->cancel(jobs[0], error)
                : c.action == Action::WithoutCodes ? watch->release(jobs[0], nullptr, nullptr, error)
                                                   : watch->release(jobs[0], &codes, &plan, error);
    ASSERT_TRUE(done) << error;
    // The user's code must not turn up in the error text, which could end up in a message or log.
    EXPECT_EQ(error.find("UsrW7"), std::string::npos);
    // Gone means no longer held, so it is expected after a release just as after a cancel.
    EXPECT_EQ(watch->state(jobs[0], error), HeldJobState::Gone);
    if (!c.printed) {
      // The server still knows the cancelled job and reports how it ended. No printing is
      // expected, so the wait for recorded options is skipped.
      EXPECT_NE(jobAttributes(id).find("job-state (enum) = canceled"), std::string::npos);
      continue;
    }
    std::string options = recordedOptions(id);
    ASSERT_FALSE(options.empty()) << "job " << id << " was not printed";
    // Comparing "was found" with codesRecorded tests both directions: the codes must be there when
    // sent and missing when not.
    EXPECT_EQ(options.find("job-account-id=AccW9-5151") != std::string::npos, c.codesRecorded) << options;
    EXPECT_EQ(options.find("job-accounting-user-id=UsrW7-2002") != std::string::npos, c.codesRecorded) << options;
    // Account type 2 is expected to reach the server as the keyword "general".
    EXPECT_EQ(jobAttributes(id).find("job-account-type (keyword) = general") != std::string::npos, c.codesRecorded);
  }
}

TEST_F(HeldJobWatchTest, AJobCancelledElsewhereIsGone) {
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);
  const int id = lp("Held", "elsewhere.txt");
  auto jobs = answers(*watch, 1);
  ASSERT_EQ(jobs.size(), 1u);
  // Cancelled by a separate command, so the watch is not told through its own methods and has to
  // learn it from the server.
  run("cancel -h '" + socket_ + "' " + std::to_string(id));
  std::string error;
  EXPECT_EQ(watch->state(jobs[0], error), HeldJobState::Gone) << error;
  // Releasing a job that is gone must fail with a reason, not pass for success.
  EXPECT_FALSE(watch->release(jobs[0], nullptr, nullptr, error));
  EXPECT_NE(error.find("no longer held"), std::string::npos) << error;
}

TEST_F(HeldJobWatchTest, AJobHeldBeforeTheStartIsFound) {
  // Printed before the watch exists, so no subscription of this watch could have announced it; it
  // has to be found among the jobs already held.
  const int id = lp("Held", "before.txt");
  ASSERT_GT(id, 0);
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);
  auto jobs = answers(*watch, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, id);
}

TEST_F(HeldJobWatchTest, TwentyJobsAtOnceComeOutTwentyInOrder) {
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);
  std::vector<int> ids;
  // The watch is already running but is not asked until all 20 jobs are printed, so the news of
  // them piles up first.
  for (int i = 0; i < 20; ++i) ids.push_back(lp("Held", "job" + std::to_string(i)));
  auto jobs = answers(*watch, 20);
  // A little longer: nothing more, nothing twice.
  std::vector<std::string> notes;
  for (HeldJob& job : watch->wait(1500, notes)) jobs.push_back(job);
  ASSERT_EQ(jobs.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(jobs[i].id, ids[i]) << i;
}

TEST_F(HeldJobWatchTest, AQueueThatRefusesSubscriptionsIsPolled) {
  struct Case {
    const char* queue;
    bool pollOnly;
  } cases[] = {{"HeldPolled", false}, {"Held", true}};
  for (const Case& c : cases) {
    auto watch = start({c.queue}, c.pollOnly);
    ASSERT_TRUE(watch);
    ASSERT_EQ(watch->queues().size(), 1u);
    EXPECT_FALSE(watch->queues()[0].subscribed) << c.queue;
    const int id = lp(c.queue, "polled.txt");
    auto jobs = answers(*watch, 1);
    ASSERT_EQ(jobs.size(), 1u) << c.queue;
    EXPECT_EQ(jobs[0].id, id);
    std::string error;
    EXPECT_TRUE(watch->cancel(jobs[0], error)) << error;
  }
}

TEST_F(HeldJobWatchTest, AfterARestartOfTheServerNewJobsAreAnsweredAndOldOnesNotAgain) {
  auto watch = start({"Held", "HeldPolled"});
  ASSERT_TRUE(watch);
  const int before = lp("Held", "before-restart.txt");
  auto jobs = answers(*watch, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, before);
  std::vector<std::string> notes;
  // Makes sure that nothing is left to answer before the restart, so jobs that come later cannot
  // be stragglers.
  EXPECT_TRUE(watch->wait(300, notes).empty());
  ASSERT_EQ(std::system(("bash '" PDE_CUPS_SERVER_SCRIPT "' restart '" + work_ + "'").c_str()), 0);
  const int after = lp("Held", "after-restart.txt");
  const int polled = lp("HeldPolled", "after-restart.txt");
  ASSERT_GT(after, 0);
  // The first job was neither released nor cancelled by this test. Had the watch forgotten that it
  // answered it, the job would turn up here and spoil the expected pair.
  jobs = answers(*watch, 2);
  ASSERT_EQ(jobs.size(), 2u);
  // Both queues came back on their own: each job once, whichever queue's news came first.
  std::vector<int> ids{jobs[0].id, jobs[1].id};
  // No order is promised between two queues, so both sides are sorted before they are compared.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{std::min(after, polled), std::max(after, polled)}));
  std::string error;
  for (const HeldJob& job : jobs) EXPECT_EQ(watch->state(job, error), HeldJobState::Held) << error;
}

// A system bus that the server's dbus notifier never reaches (it cannot start, or signals on
// another bus): the first job comes with the idle ask, which sees news without a signal, and from
// then on the queue is asked every second, so the next job comes at once.
TEST_F(HeldJobWatchTest, NewsThatTheBusDidNotSignalTurnsToAskingEverySecond) {
  const std::string pidFile = folder_ + "/silent-bus.pid";
  // The address goes to descriptor 1, which run captures, and the process number to descriptor 3,
  // which the shell sends to pidFile. With --fork the command returns while the bus keeps running.
  std::string address = run("dbus-daemon --session --fork --print-address=1 --print-pid=3 3>'" + pidFile + "'");
  address = address.substr(0, address.find('\n'));
  if (address.empty()) GTEST_SKIP() << "no dbus-daemon to make a silent bus with";
  struct BusEnd {
    std::string pidFile;
    std::string previous;
    // Runs on each way out of the test, also when an ASSERT returns early. Otherwise the bus
    // process would remain and later tests would inherit the address of the silent bus.
    ~BusEnd() {
      run("kill $(cat '" + pidFile + "') 2>/dev/null");
      if (previous.empty()) unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
      else setenv("DBUS_SYSTEM_BUS_ADDRESS", previous.c_str(), 1);
    }
  } end{pidFile, std::getenv("DBUS_SYSTEM_BUS_ADDRESS") ? std::getenv("DBUS_SYSTEM_BUS_ADDRESS") : ""};
  // Has to come before start, so that the watch meets the silent bus from the beginning.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);

  auto collect = [&](size_t count, int deadlineSeconds, std::vector<std::string>& notes) {
    std::vector<HeldJob> jobs;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (jobs.size() < count && std::chrono::steady_clock::now() < deadline)
      for (HeldJob& job : watch->wait(500, notes)) jobs.push_back(std::move(job));
    return jobs;
  };
  std::vector<std::string> notes;
  const int first = lp("Held", "silent-1.txt");
  // The limit has to exceed the 30 seconds between idle asks, because without a signal the first
  // job is found only by such an ask.
  auto jobs = collect(1, 60, notes);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, first);
  bool noted = false;
  for (const std::string& note : notes) noted = noted || note.find("did not signal") != std::string::npos;
  EXPECT_TRUE(noted) << "no note that the notifier is silent";

  // Far less than the 30 s between idle asks that a working wake-up allows.
  const int second = lp("Held", "silent-2.txt");
  jobs = collect(1, 10, notes);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, second);
}

TEST_F(HeldJobWatchTest, AnotherUsersJobIsNeverAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);
  const int theirs = lp("Held", "theirs.txt", "daemon");
  ASSERT_GT(theirs, 0) << "lp as daemon";
  // Printed after the other user's job, so once this one is answered the watch has had the chance
  // to see both.
  const int mine = lp("Held", "mine.txt");
  auto jobs = answers(*watch, 1);
  std::vector<std::string> notes;
  for (HeldJob& job : watch->wait(1500, notes)) jobs.push_back(job);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, mine);
  // Theirs cannot be acted on through the watch, and stays held.
  HeldJob other = jobs[0];
  // A copy of a genuine answer with only the id changed, so nothing but the id can lead the watch
  // to refuse it.
  other.id = theirs;
  std::string error;
  // Gone here covers a job that the watch may not act on, even though the server still holds it,
  // as the last check shows.
  EXPECT_EQ(watch->state(other, error), HeldJobState::Gone);
  EXPECT_FALSE(watch->release(other, nullptr, nullptr, error));
  EXPECT_NE(jobAttributes(theirs).find("job-state (enum) = pending-held"), std::string::npos);
}

TEST_F(HeldJobWatchTest, IdleWhenEveryHeldJobIsHandled) {
  auto watch = start({"Held"});
  ASSERT_TRUE(watch);
  std::string error;
  EXPECT_TRUE(watch->idle(error)) << error;
  lp("Held", "first.txt");
  lp("Held", "second.txt");
  EXPECT_FALSE(watch->idle(error));  // held, not answered yet
  // idle returns false both for waiting jobs and for a failed ask; the empty error shows that it
  // is the former.
  EXPECT_TRUE(error.empty()) << error;
  auto jobs = answers(*watch, 2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_FALSE(watch->idle(error));  // answered, not done with
  ASSERT_TRUE(watch->release(jobs[0], nullptr, nullptr, error)) << error;
  EXPECT_FALSE(watch->idle(error));  // the second one still waits
  // Leaving a job also counts as being done with it, so the watch becomes idle although the test
  // neither released nor cancelled the second job.
  watch->leave(jobs[1]);
  EXPECT_TRUE(watch->idle(error)) << error;
}

}  // namespace
