// One held job, as the agent handles it: the queue's saved settings in a fresh ticket, the print
// dialog for the queue's printer (in its Agent flavour, never shown itself), and a press of its
// Print button as a user would press it. The pane's own Print behaviour decides: accounting
// off or Enter at Device lets the Print go on without codes, default codes are checked (the
// pane's "Alert" window when one is missing), a prompt asks for the job's codes. Then:
//   - the Print went on: the job is released with the codes the pane wrote into the ticket,
//     planned as --submit plans them (ReadAccountingCodes, PlanAccounting), or without codes;
//   - the prompt was cancelled (the pane's "Cancel Alert"): the job is cancelled;
//   - anything else stopped it (a default code missing, a code the printer cannot take, a
//     script that ended while the prompt waited): the job stays held, and the line says why.
// Before anything is sent the job is asked for again: one released or cancelled by someone
// else meanwhile is left alone ("gone"). While a window is up the job is watched too (before
// every script action, about once a second in the desktop window); when it goes, the window's
// modal loop is ended and whatever the pane does next sends nothing.
#pragma once

#include "AgentScript.h"
#include "CupsPrinter.h"
#include "DialogSetup.h"
#include "HeldJobs.h"
#include "HostPresenter.h"
#include "JobWindow.h"
#include "Transcript.h"

#include <functional>
#include <memory>
#include <string>

namespace host {

// A watched queue's printer as the agent's dialogs use it: its PPD (fetched once) and what it
// says about accounting.
struct QueuePrinter {
  PrinterInfo info;
  TemporaryFile ppd;
  PrinterAccounting accounting;
};

using JobWindowOpener =
    std::function<std::unique_ptr<JobWindow>(PrintDialog& dialog, JobWindowConfig config, std::string& error)>;

// Where the answers to a job's windows come from.
struct AgentJobInput {
  enum Kind { None, Script, Window } kind = None;
  AgentSection* section = nullptr;  // Script: the job's section; null when none was left
  JobWindowOpener openWindow;       // Window
};

enum class AgentOutcome { ReleasedWithCodes, ReleasedWithoutCodes, Cancelled, LeftHeld, Gone };

struct AgentJobResult {
  AgentOutcome outcome = AgentOutcome::LeftHeld;
  std::string reason;      // LeftHeld, Gone: why, for the line
  bool errorLine = false;  // an "error:" line was written for the job (the run exits 1)
  int leftoverLine = 0;    // the first script line of its section that no window took (0: none)
};

struct AgentJobContext {
  HeldJobWatch& watch;
  const DialogExtensions& extensions;
  const HostFiles& files;
  Transcript& transcript;
  PresenterState& presenter;  // counts the modal loops that ran out of input
};

// Handles the job; never throws past its own work (a failure leaves the job held).
AgentJobResult RunAgentJob(const HeldJob& job, const QueuePrinter& printer, AgentJobContext& context,
                           AgentJobInput& input);

// The job's line: `job 12 "report.pdf" on Recorder: released with codes`.
std::string AgentOutcomeLine(const HeldJob& job, const AgentJobResult& result);

}  // namespace host
