// The exit statuses of pde-host, as --help lists them: each says what became of the job (or,
// for the agent, of the run).
#pragma once

#include "PrintDialog.h"

namespace host {

enum ExitStatus {
  kExitDone = 0,         // a Print went on (or --help, --version, --version-info)
  kExitScriptError = 1,  // an error stopped the run, or the last Print's job could not be used
  kExitUsage = 2,        // a bad command line or input file, or no display for --window
  kExitExtension = 3,    // the extension could not be loaded
  kExitOutput = 4,       // the transcript (standard output) could not be written
  kExitCancelled = 5,    // the dialog ended without a Print going on
  kExitPrintStopped = 6, // the last Print was stopped by the extension, and none went on after
};

// The exit status for what became of the dialog's job.
inline int ExitStatusFor(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Printed: return kExitDone;
    case JobOutcome::Failed: return kExitScriptError;
    case JobOutcome::Stopped: return kExitPrintStopped;
    case JobOutcome::None: break;
  }
  return kExitCancelled;
}

}  // namespace host
