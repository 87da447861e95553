#include "AgentJob.h"

#include "AgentTitles.h"
#include "QueueSettings.h"
#include "ScriptRunner.h"
#include "StatusText.h"

#include <Toolbox/Toolbox.h>

#include <cstdio>
#include <istream>
#include <optional>

namespace host {

namespace {

constexpr OSStatus kUserCanceled = -128;
// The status with which the pane stops a Print whose prompt or "Alert" window was cancelled.
constexpr OSStatus kPromptCancelled = -12345678;

const char* const kGoneReason = "cancelled or released by someone else";

// Why the job's windows were given up before the pane was done with them.
enum class Abandoned { No, Gone, NoInput };

void note(const std::string& text) { std::fprintf(stderr, "pde-host: %s\n", text.c_str()); }

// One run of the job's dialog.
class JobRun {
 public:
  JobRun(const HeldJob& job, const QueuePrinter& printer, AgentJobContext& context, AgentJobInput& input)
      : job_(job), printer_(printer), context_(context), input_(input) {}

  AgentJobResult run();

 private:
  static Boolean stepProc(void* self);
  Boolean step();
  bool jobGone();
  void abandon(Abandoned why);
  bool onPrint(PMTicketRef ticket);
  void leaveHeld(std::string reason) {
    result_.outcome = AgentOutcome::LeftHeld;
    result_.reason = std::move(reason);
  }
  void classifyStop(const PrintDialog& dialog);

  const HeldJob& job_;
  const QueuePrinter& printer_;
  AgentJobContext& context_;
  AgentJobInput& input_;
  AgentJobResult result_;
  Abandoned abandoned_ = Abandoned::No;
  ScriptRunner* runner_ = nullptr;
  bool printWentOn_ = false;
  bool refusedByCheck_ = false;
};

Boolean JobRun::stepProc(void* self) {
  // Called from the toolbox's modal loops: nothing may escape into C.
  try {
    return static_cast<JobRun*>(self)->step();
  } catch (...) {
    static_cast<JobRun*>(self)->abandon(Abandoned::NoInput);
    return true;
  }
}

// The next answer to the window in front: none once the job is gone (the window's loop is ended),
// else the script's next action, or none at all when nobody can answer.
Boolean JobRun::step() {
  if (abandoned_ != Abandoned::No) {
    abandon(abandoned_);
    return true;
  }
  if (!runner_) {
    abandon(Abandoned::NoInput);
    return true;
  }
  if (jobGone()) {
    abandon(Abandoned::Gone);
    return true;
  }
  return runner_->step();
}

bool JobRun::jobGone() {
  std::string error;
  HeldJobState state = context_.watch.state(job_, error);
  if (state == HeldJobState::Unknown && !error.empty()) note(error);
  return state == HeldJobState::Gone;
}

// Ends the modal loop of the window in front; what the pane does then sends nothing.
void JobRun::abandon(Abandoned why) {
  if (abandoned_ == Abandoned::No) abandoned_ = why;
  if (WindowRef front = TBFrontWindow()) QuitAppModalLoopForWindow(front);
}

// The Print went on: the job goes with the codes the pane wrote, unless it went meanwhile.
bool JobRun::onPrint(PMTicketRef ticket) {
  if (abandoned_ != Abandoned::No) return true;
  printWentOn_ = true;
  AccountingCodes codes;
  ReadAccountingCodes(ticket, codes);
  AccountingPlan plan = PlanAccounting(codes, printer_.accounting, job_.queueLabel);
  if (!plan.refusal.empty()) {
    leaveHeld("a code cannot be sent to the printer");
    return true;
  }
  if (jobGone()) {
    result_.outcome = AgentOutcome::Gone;
    result_.reason = kGoneReason;
    return true;
  }
  for (const std::string& warning : plan.warnings) TranscriptWarning(context_.transcript, warning);
  const bool withCodes = codes.on && (plan.sendUserID || plan.sendAccountID || plan.accountType);
  std::string error;
  if (!context_.watch.release(job_, codes.on ? &codes : nullptr, &plan, error)) {
    note("CUPS did not release job " + std::to_string(job_.id) + ": " + error);
    leaveHeld("CUPS did not release it");
    return true;
  }
  result_.outcome = withCodes ? AgentOutcome::ReleasedWithCodes : AgentOutcome::ReleasedWithoutCodes;
  return true;
}

// The Print was stopped: by the prompt's Cancel (the job is cancelled) or by anything else.
void JobRun::classifyStop(const PrintDialog& dialog) {
  if (refusedByCheck_) return leaveHeld("a code cannot be sent to the printer");
  const OSStatus status = dialog.lastStopStatus();
  if (status == kPromptCancelled && dialog.frontWindowsSeen().dialogs > 0) {
    if (jobGone()) {
      result_.outcome = AgentOutcome::Gone;
      result_.reason = kGoneReason;
      return;
    }
    std::string error;
    if (!context_.watch.cancel(job_, error)) {
      note("CUPS did not cancel job " + std::to_string(job_.id) + ": " + error);
      return leaveHeld("CUPS did not cancel it");
    }
    result_.outcome = AgentOutcome::Cancelled;
    return;
  }
  if (status == kPromptCancelled) return leaveHeld("the default codes are incomplete");
  leaveHeld("the pane stopped the print (" + StatusText(status) + ")");
}

AgentJobResult JobRun::run() {
  if (input_.kind == AgentJobInput::Script && !input_.section) {
    leaveHeld("no script section left");
    return result_;
  }
  std::string error;
  CFRef<PMTicketRef> ticket = MakeEmptyTicket(error);
  if (!ticket) {
    note(error);
    leaveHeld("no ticket could be made for it");
    return result_;
  }
  if (!LoadQueueSettings(job_.queueLabel, ticket.get(), error)) {
    note("your settings for " + Excerpt(job_.queueLabel) + " cannot be read: " + error);
    leaveHeld("your settings for " + OneLine(Excerpt(job_.queueLabel, kShownPathChars)) + " cannot be read");
    return result_;
  }
  DialogSession session;
  if (!MakeDialogSession(printer_.info, ticket.get(), session, error)) {
    note(error);
    leaveHeld("its printer cannot be set up");
    return result_;
  }

  DialogConfig config = BaseDialogConfig(context_.extensions, context_.files, printer_.info, session, context_.transcript);
  config.flavour = DialogFlavour::Agent;
  config.jobTitle = JobWindowJobTitle(job_);
  config.ticketLoaded = true;
  config.checkPrint = [this](PMTicketRef printTicket, std::string& why) {
    if (abandoned_ != Abandoned::No) return true;  // nothing will be sent: no alert either
    why = AccountingRefusal(printTicket, printer_.accounting, job_.queueLabel);
    refusedByCheck_ = !why.empty();
    return why.empty();
  };
  config.onPrint = [this](PMTicketRef printTicket, JobDelivery& delivery, std::string&) {
    delivery = JobDelivery::NoDocument;
    return onPrint(printTicket);
  };
  std::unique_ptr<PrintDialog> dialog = PrintDialog::Create(std::move(config), error);
  if (!dialog) {
    note(error);
    leaveHeld("the print dialog could not be made for it");
    return result_;
  }

  // The answers: the job's script section read in place, the desktop window, or nobody.
  std::optional<TextStreamBuffer> sectionBuffer;
  std::optional<std::istream> sectionStream;
  std::unique_ptr<ScriptRunner> runner;
  std::unique_ptr<JobWindow> window;
  if (input_.kind == AgentJobInput::Script) {
    sectionBuffer.emplace(input_.section->text);
    sectionStream.emplace(&*sectionBuffer);
    RunnerConfig runnerConfig;
    runnerConfig.stopAtFirstError = true;
    runner = std::make_unique<ScriptRunner>(*dialog, *sectionStream, runnerConfig, context_.transcript);
    runner_ = runner.get();
    TBSetInputSource(stepProc, this);
  } else if (input_.kind == AgentJobInput::Window && input_.openWindow) {
    JobWindowConfig windowConfig;
    windowConfig.bundleDir = context_.files.bundle;
    windowConfig.jobTitle = JobWindowJobTitle(job_);
    windowConfig.jobStillWaiting = [this](std::string& message) {
      if (!jobGone()) return true;
      std::string name = JobWindowName(job_);
      // The name starts the sentence ("Job 12 ..."; German nouns are capitalized already).
      if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
      message = HostText("%1 was cancelled or released by someone else: it needs no codes now.", {name});
      return false;
    };
    window = input_.openWindow(*dialog, std::move(windowConfig), error);
    if (!window) {
      note(error);
      leaveHeld("no desktop window can be shown for it");
      return result_;
    }
  } else {
    TBSetInputSource(stepProc, this);
  }

  // Print, pressed as a user would press it.
  const int exhaustedBefore = context_.presenter.exhaustedLoops;
  TBInputOutcome outcome{};
  OSStatus status = TBClickControl(dialog->printButton(), &outcome);
  if (status == noErr && dialog->isOpen() && !dialog->afterInput(outcome, error)) note(error);
  if (status != noErr) {
    note("the Print button of the job's dialog could not be pressed (" + StatusText(status) + ")");
    leaveHeld("its print dialog did not take the Print");
  } else if (abandoned_ == Abandoned::Gone || (window && window->jobWentAway())) {
    result_.outcome = AgentOutcome::Gone;
    result_.reason = kGoneReason;
  } else if (abandoned_ == Abandoned::NoInput) {
    leaveHeld(input_.kind == AgentJobInput::None ? "nobody to answer its prompt: run the agent with --window"
                                                 : "its prompt could not be answered");
  } else if (runner && runner->stoppedAtError()) {
    result_.errorLine = true;
    leaveHeld("the script stopped at an error");
  } else if (context_.presenter.exhaustedLoops > exhaustedBefore) {
    result_.errorLine = true;
    leaveHeld("the script ended while the prompt waited");
  } else if (!printWentOn_) {
    classifyStop(*dialog);
  }

  // Actions of the section that no window took are a mistake of the script (unless the job went
  // away before its windows were done with).
  if (runner && sectionBuffer && !runner->stoppedAtError() && result_.outcome != AgentOutcome::Gone)
    result_.leftoverLine = FirstActionLine(input_.section->text, sectionBuffer->consumed());
  runner.reset();
  window.reset();
  TBSetInputSource(nullptr, nullptr);
  dialog->close(kUserCanceled);
  return result_;
}

}  // namespace

AgentJobResult RunAgentJob(const HeldJob& job, const QueuePrinter& printer, AgentJobContext& context,
                           AgentJobInput& input) {
  try {
    JobRun run(job, printer, context, input);
    return run.run();
  } catch (const std::exception& e) {
    note(std::string("job ") + std::to_string(job.id) + ": " + e.what());
  }
  AgentJobResult result;
  result.reason = "the agent failed while handling it";
  return result;
}

std::string AgentOutcomeLine(const HeldJob& job, const AgentJobResult& result) {
  std::string line = JobName(job) + ": ";
  switch (result.outcome) {
    case AgentOutcome::ReleasedWithCodes: return line + "released with codes";
    case AgentOutcome::ReleasedWithoutCodes: return line + "released without codes";
    case AgentOutcome::Cancelled: return line + "cancelled";
    case AgentOutcome::LeftHeld: return line + "left held (" + result.reason + ")";
    case AgentOutcome::Gone: return line + "gone (" + result.reason + ")";
  }
  return line;
}

}  // namespace host
