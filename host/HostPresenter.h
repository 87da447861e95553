// The toolbox's presenter for scripted runs: alerts, beeps, help pages and windows opening and
// closing become transcript lines.
#pragma once

#include "Transcript.h"

namespace host {

struct PresenterState {
  Transcript* transcript = nullptr;
  int exhaustedLoops = 0;  // modal loops that ended because the input ran dry
};

// Registers the presenter; state must live until UninstallTranscriptPresenter.
void InstallTranscriptPresenter(PresenterState& state);
void UninstallTranscriptPresenter();

}  // namespace host
