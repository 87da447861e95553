// The agent's loop: the lock, the watch, the jobs in order, the settings stamps of jobs left
// held, and the ways the run ends.
#include "Agent.h"

#include "ExitStatus.h"
#include "QueueSettings.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

namespace fs = std::filesystem;

// Waits while jobs left held may be offered again: their settings files are looked at this often.
constexpr int kLeftHeldCheckMs = 1000;
// With --until-idle and jobs left held (which the watch still counts as held), the run ends once
// this many waits in a row brought nothing: longer than one poll of a polled queue.
constexpr int kIdleWaitsWithJobsLeftHeld = 3;

// Written by the signal handler and read by the loop, so it is a volatile sig_atomic_t, and the
// handler does nothing but set it.
volatile std::sig_atomic_t gStopAsked = 0;

void askStop(int) { gStopAsked = 1; }

// SIGTERM and SIGINT ask the loop to stop, for as long as the object lives. Without SA_RESTART,
// so that a wait in progress returns early.
class StopSignals {
 public:
  StopSignals() {
    // Cleared before the handlers go in, so a stop asked of an earlier run does not end this one.
    gStopAsked = 0;
    struct sigaction action {};
    action.sa_handler = askStop;
    sigemptyset(&action.sa_mask);
    // The actions in force before are kept here, and the destructor puts them back.
    sigaction(SIGTERM, &action, &previousTerm_);
    sigaction(SIGINT, &action, &previousInt_);
  }
  ~StopSignals() {
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGINT, &previousInt_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
};

void note(const std::string& text) { std::fprintf(stderr, "pde-host: %s\n", text.c_str()); }

std::string shown(const std::string& text) { return Excerpt(text, kShownPathChars); }

// What a settings file looks like now, to see that it changed.
struct SettingsStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modifiedNs = 0;
  // Two stamps of a missing file are equal, so a job left held without a settings file waits until
  // one appears.
  bool operator==(const SettingsStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
  }
};

// Gives the default stamp, with exists false, when the folder is unknown or stat fails. For
// example, a job left held before its queue had settings keeps such a stamp; once the file is
// saved, the new stamp has exists true, differs, and the job is offered again.
SettingsStamp stampOf(const std::string& queueLabel) {
  SettingsStamp stamp;
  std::string error;
  std::string folder = QueueSettingsFolder(error);
  if (folder.empty()) return stamp;
  struct stat st {};
  if (::stat((folder + "/" + QueueSettingsFileName(queueLabel)).c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  // Seconds and nanoseconds become one number, 5 s and 7 ns giving 5000000007, so that two saves
  // within one second can still differ.
  stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return stamp;
}

// Keeps a whole copy of the job, so that it can be handled again without the watch reporting it
// anew.
struct LeftHeldJob {
  HeldJob job;
  SettingsStamp stamp;
};

class AgentLoop {
 public:
  AgentLoop(const HostOptions& options, const HostFiles& files, PresenterState& presenter, const AgentServices& services)
      : options_(options), files_(files), presenter_(presenter), services_(services) {}
  int run();

 private:
  QueuePrinter* printerFor(const HeldJob& job, std::string& error);
  void handle(const HeldJob& job);
  // A job count of 0 or less sets no limit.
  bool finished() const { return stop_ || (options_.jobs > 0 && handled_ >= options_.jobs); }

  const HostOptions& options_;
  const HostFiles& files_;
  PresenterState& presenter_;
  const AgentServices& services_;
  // Bound from presenter_, so it must be declared after it, and the presenter's transcript must be
  // set before the loop is built; RunAgent sees to that.
  Transcript& transcript_ = *presenter_.transcript;
  // Null until run() has started the watch; printerFor and handle use it unchecked.
  std::unique_ptr<HeldJobWatch> watch_;
  DialogExtensions extensions_;
  AgentScript script_;
  std::map<std::string, std::unique_ptr<QueuePrinter>> printers_;
  std::vector<LeftHeldJob> leftHeld_;
  int handled_ = 0;
  bool stop_ = false;
  bool errorWritten_ = false;
};

// Answers the queue's printer from the cache, or fetches it and its accounting attributes. The
// cache owns the result: the pointer holds until run() clears printers_, which happens between
// jobs and not while handle uses it. Null comes with error set for a queue that is not watched.
QueuePrinter* AgentLoop::printerFor(const HeldJob& job, std::string& error) {
  auto found = printers_.find(job.queueLabel);
  if (found != printers_.end()) return found->second.get();
  const WatchedQueue* queue = nullptr;
  for (const WatchedQueue& q : watch_->queues())
    if (q.label == job.queueLabel) queue = &q;
  if (!queue) {
    error = "the job's queue " + shown(job.queueLabel) + " is not watched";
    return nullptr;
  }
  auto printer = std::make_unique<QueuePrinter>();
  bool fetched = services_.fetchPrinter ? services_.fetchPrinter(*queue, printer->info, error)
                                        : FetchCupsPrinter(queue->label, printer->info, error);
  // Done before either early return, so that the PPD path is already with the printer object if
  // the accounting question fails.
  if (printer->info.ppdIsTemporary || services_.fetchPrinter == nullptr) printer->ppd.reset(printer->info.ppdPath);
  if (!fetched) return nullptr;
  if (!watch_->accounting(queue->label, printer->accounting, error)) return nullptr;
  // Stored only once both questions were answered, so after a failure the queue's next job asks
  // again.
  return (printers_[job.queueLabel] = std::move(printer)).get();
}

void AgentLoop::handle(const HeldJob& job) {
  AgentJobInput input;
  // A script goes before the window when both are given. Sections are handed out by the order of
  // the jobs handled, and section is null once they run out.
  if (!options_.scriptFile.empty()) {
    input.kind = AgentJobInput::Script;
    input.section = script_.next();
  } else if (options_.window) {
    input.kind = AgentJobInput::Window;
    input.openWindow = services_.openWindow;
  }
  AgentJobResult result;
  std::string error;
  if (QueuePrinter* printer = printerFor(job, error)) {
    AgentJobContext context{*watch_, extensions_, files_, transcript_, presenter_};
    result = RunAgentJob(job, *printer, context, input);
  } else {
    note("the printer of " + shown(job.queueLabel) + " cannot be asked: " + error);
    result.reason = "its printer cannot be asked";
  }
  // Counts every offer, not every distinct job: with a limit of 2, one job left held and offered
  // again after a settings change uses up both.
  ++handled_;
  TranscriptWrite(transcript_, AgentOutcomeLine(job, result), {});
  if (result.errorLine) errorWritten_ = true;
  // The stamp is taken after the job ran; run() compares later ones with it to decide when to
  // offer the job again.
  if (result.outcome == AgentOutcome::LeftHeld) leftHeld_.push_back({job, stampOf(job.queueLabel)});
  // An unused script line ends the run: stop_ makes finished() true, and errorWritten_ turns the
  // exit status into kExitScriptError.
  if (result.leftoverLine > 0) {
    TranscriptError(transcript_, "this line was not used: job " + std::to_string(job.id) + " needed no more input",
                    result.leftoverLine);
    errorWritten_ = true;
    stop_ = true;
  }
}

// Checks the files, options and script first, so that a usage or script mistake is reported
// without taking the lock or starting the watch. Then come the lock, the extensions, the watch and
// the loop.
int AgentLoop::run() {
  std::string error;
  if (!CheckHostFiles(files_, error)) {
    note(error);
    return kExitUsage;
  }
  if (options_.window && !services_.openWindow) {
    note("--agent --window needs a build with the job window (SDL2)");
    return kExitUsage;
  }
  if (!options_.scriptFile.empty()) {
    PlatformBase::FileDescriptor file;
    if (!OpenScriptFile(options_.scriptFile, file, error)) {
      note(error);
      return kExitUsage;
    }
    // Reads from the descriptor that file owns, so the script is read to its end within this
    // block; the descriptor is not needed afterwards.
    LineReader reader(file.get());
    int line = 0;
    if (!script_.read(reader, error, line)) {
      TranscriptError(transcript_, error, line);
      return kExitScriptError;
    }
  }

  std::string lockPath = AgentLockPath(error);
  // Lives until run() returns, so every way out from here on releases the lock.
  AgentLock lock;
  if (lockPath.empty() || !lock.take(lockPath, error)) {
    note(error);
    return kExitScriptError;
  }
  if (int status = LoadDialogExtensionsForRun(files_.bundle, options_.pluginDirs, extensions_); status != 0) return status;

  HeldJobWatchConfig watchConfig;
  watchConfig.queues = options_.queues;
  watchConfig.pollOnly = options_.poll;
  watch_ = services_.startWatch ? services_.startWatch(watchConfig, error) : nullptr;
  if (!watch_) {
    note(error.empty() ? std::string("the held jobs cannot be watched") : error);
    return kExitScriptError;
  }
  for (const WatchedQueue& queue : watch_->queues())
    TranscriptWrite(transcript_, "agent",
                    "watching " + OneLine(shown(queue.label)) + (queue.subscribed ? " (subscribed)" : " (polling every 2 s)"));

  // Installed only around the loop; a signal during the setup above still has its earlier effect.
  StopSignals signals;
  int emptyWaits = 0;
  while (!finished() && !transcript_.failed) {
    if (gStopAsked) break;
    std::vector<std::string> notes;
    // Without --until-idle and with no job left held there is nothing to look at periodically, so
    // the wait gets -1 instead of a time.
    const int timeout = options_.untilIdle || !leftHeld_.empty() ? kLeftHeldCheckMs : -1;
    std::vector<HeldJob> jobs = watch_->wait(timeout, notes);
    for (const std::string& text : notes) note(text);
    // A note is news of the server (lost, reconnected): its printers are asked again.
    if (!notes.empty()) printers_.clear();
    // Jobs left held whose settings changed come again, before the new ones (they came first).
    std::vector<HeldJob> again;
    // A job whose stamp changed leaves the list here; if it is left held once more, handle adds it
    // back with a fresh stamp.
    for (auto it = leftHeld_.begin(); it != leftHeld_.end();) {
      if (!(stampOf(it->job.queueLabel) == it->stamp)) {
        again.push_back(it->job);
        it = leftHeld_.erase(it);
      } else {
        ++it;
      }
    }
    jobs.insert(jobs.begin(), again.begin(), again.end());
    for (const HeldJob& job : jobs) {
      // Checked before each job, since one wait may bring more jobs than the limit allows, or a
      // stop may be asked between two of them.
      if (finished() || gStopAsked || transcript_.failed) break;
      handle(job);
    }
    if (!jobs.empty()) {
      // Only waits in a row count, so any job, new or offered again, starts the count over.
      emptyWaits = 0;
      continue;
    }
    if (!options_.untilIdle) continue;
    ++emptyWaits;
    std::string idleError;
    if (watch_->idle(idleError)) break;
    if (!idleError.empty()) note(idleError);
    // Jobs left held keep the watch from being idle, so the count ends the run instead: with 1000
    // ms a wait, after about three seconds without a job.
    if (!leftHeld_.empty() && emptyWaits >= kIdleWaitsWithJobsLeftHeld) break;
  }
  watch_->stop();
  return errorWritten_ ? kExitScriptError : kExitDone;
}

}  // namespace

bool AgentLock::take(const std::string& path, std::string& error) {
  // O_NOFOLLOW refuses a symbolic link in the last place of the path, and O_NONBLOCK keeps the
  // open from hanging on a special file, which the check below then refuses. O_CLOEXEC matters for
  // the lock itself: a program started from here would otherwise inherit the descriptor and hold
  // the lock after the agent ended.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    error = "cannot open the agent's lock file " + shown(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "the agent's lock file " + shown(path) + " is not a regular file";
    return false;
  }
  // The kernel drops this lock when the descriptor closes, also after a crash, so a leftover file
  // does not block the next agent. LOCK_NB makes a second agent fail at once instead of queueing.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may change errno.
    const int why = errno;
    ::close(fd);
    error = why == EWOULDBLOCK ? "another agent of this user is running (it holds " + shown(path) + ")"
                               : "cannot lock " + shown(path) + ": " + std::strerror(why);
    return false;
  }
  fd_ = fd;
  return true;
}

AgentLock::~AgentLock() {
  // Only the lock goes, not the file: if it were removed, one agent could hold the old file while
  // another locked a new one of the same name.
  if (fd_ >= 0) ::close(fd_);
}

// Prefers the runtime folder, else uses the configuration folder: with only HOME=/home/u set, the
// answer is /home/u/.config/pde-host/agent.lock. Variables that are not absolute paths are passed
// over. An empty answer comes with error set.
std::string AgentLockPath(std::string& error) {
  std::error_code ec;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && fs::is_directory(runtime, ec))
    return std::string(runtime) + "/pde-host-agent.lock";
  std::string folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    folder = config;
  else if (const char* home = std::getenv("HOME"); home && *home == '/')
    folder = std::string(home) + "/.config";
  if (folder.empty()) {
    error = "no folder for the agent's lock: neither XDG_RUNTIME_DIR nor XDG_CONFIG_HOME nor HOME is set";
    return {};
  }
  folder += "/pde-host";
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(fs::path(folder).parent_path(), ec);
    // EEXIST is no failure, as another process may have made the folder since the check above.
    // Errors in making the parent folders are not looked at there, since this call then fails and
    // reports them.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + shown(folder) + " for the agent's lock: " + std::strerror(errno);
      return {};
    }
  }
  return folder + "/agent.lock";
}

int RunAgent(const HostOptions& options, const HostFiles& files, PresenterState& presenter,
             const AgentServices& services) {
  // Must come before the loop is built, whose transcript_ reference is taken from this pointer.
  if (!presenter.transcript) presenter.transcript = &MainTranscript();
  AgentLoop loop(options, files, presenter, services);
  return loop.run();
}

}  // namespace host
