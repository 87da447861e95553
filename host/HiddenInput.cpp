#include "HiddenInput.h"

#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace host {

namespace {

// The terminal and its settings before the echo went off, for the signal handler: plain data
// that an async-signal-safe tcsetattr can put back.
int gTerminal = -1;
termios gSaved{};

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
struct sigaction gPrevious[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void restoreAndRaise(int signal) {
  if (gTerminal >= 0) tcsetattr(gTerminal, TCSANOW, &gSaved);
  // The signal's own disposition ends the process as it would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

HiddenInput::HiddenInput(int fd) {
  if (gTerminal >= 0 || fd < 0 || !isatty(fd) || tcgetattr(fd, &gSaved) != 0) return;
  gTerminal = fd;
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    struct sigaction handler {};
    handler.sa_handler = restoreAndRaise;
    sigemptyset(&handler.sa_mask);
    sigaction(kEndingSignals[i], &handler, &gPrevious[i]);
  }
  termios hidden = gSaved;
  hidden.c_lflag &= static_cast<tcflag_t>(~ECHO);
  hidden.c_lflag |= ECHONL;
  active_ = tcsetattr(fd, TCSANOW, &hidden) == 0;
  if (!active_) {
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
    gTerminal = -1;
  }
}

HiddenInput::~HiddenInput() {
  if (!active_) return;
  tcsetattr(gTerminal, TCSANOW, &gSaved);
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
  gTerminal = -1;
}

}  // namespace host
