/*
 * Turns what the toolbox reports during a scripted run into transcript lines.
 * InstallTranscriptPresenter registers the callbacks with the caller's PresenterState as their
 * context, and each callback finds its transcript through that pointer. Null strings coming from C
 * are written as empty text, and a line that cannot be written is dropped without disturbing the
 * toolbox. Notification alerts go to the same transcript and are installed and removed together
 * with the presenter.
 */
#include "HostPresenter.h"
#include "NotificationAlerts.h"
#include "PrintDialog.h"

#include <Toolbox/Presenters.h>

#include <string>

namespace host {

namespace {

// Every callback runs inside a toolbox call from C code: nothing may escape.
Transcript* transcriptOf(void* context) { return static_cast<PresenterState*>(context)->transcript; }

void alertShown(void* context, AlertType, const char* message, const char* explanation) {
  try {
    TranscriptAlert(*transcriptOf(context), message ? message : "", explanation ? explanation : "");
  } catch (...) {
  }
}

void beep(void* context, SInt16) {
  try {
    TranscriptBeep(*transcriptOf(context));
  } catch (...) {
  }
}

void help(void* context, const char* book, const char* page, const char* anchor) {
  try {
    TranscriptHelp(*transcriptOf(context), book ? book : "", page ? page : "", anchor ? anchor : "");
  } catch (...) {
  }
}

// The agent's print dialog stands behind the windows it brings up and is never announced.
void windowShown(void* context, WindowRef window, const char* title) {
  if (IsQuietDialogWindow(window)) return;
  try {
    TranscriptWindowShown(*transcriptOf(context), title ? title : "");
  } catch (...) {
  }
}

void windowClosed(void* context, WindowRef window, const char* title) {
  // The same test as in windowShown, so that a window left out when it opened is not reported when
  // it closes.
  if (IsQuietDialogWindow(window)) return;
  try {
    TranscriptWindowClosed(*transcriptOf(context), title ? title : "");
  } catch (...) {
  }
}

void inputExhausted(void* context, WindowRef, const char* title) {
  auto* state = static_cast<PresenterState*>(context);
  // Counted outside the try block, so that the ended loop is on record even when writing its line
  // throws.
  ++state->exhaustedLoops;
  try {
    TranscriptError(*state->transcript,
                    std::string("the script ended while \"") + (title ? title : "") + "\" waited for input", 0);
  } catch (...) {
  }
}

}  // namespace

void InstallTranscriptPresenter(PresenterState& state) {
  // The default is stored in the caller's state, because the callbacks dereference its transcript
  // without a check.
  if (!state.transcript) state.transcript = &MainTranscript();
  // Value-initialized, so that a member not set below is null or zero instead of garbage.
  TBPresenter presenter{};
  presenter.context = &state;
  presenter.alertShown = alertShown;
  presenter.beep = beep;
  presenter.help = help;
  presenter.windowShown = windowShown;
  presenter.windowClosed = windowClosed;
  presenter.inputExhausted = inputExhausted;
  TBSetPresenter(&presenter);
  InstallNotificationAlerts(*state.transcript);
}

void UninstallTranscriptPresenter() {
  TBSetPresenter(nullptr);
  UninstallNotificationAlerts();
}

}  // namespace host
