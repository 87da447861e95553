// The host's presenter: how alerts, beeps, help, and windows shown and closed reach it.
#include "Presenters.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <string>

#include <cstdio>

namespace {

// Holds the one record of host callbacks that the TBPresent functions below read on each call.
// Each of them passes the record's context to its own callback; when that callback is null, a line
// on stderr takes its place, so a host may fill in only some of them. The record starts zeroed, so
// all output goes to stderr until TBSetPresenter installs something.
TBPresenter& presenter() {
  static TBPresenter p{};
  return p;
}

// Liveness is checked before the title is read, so a stale reference yields an empty title instead
// of being followed.
std::string windowTitle(WindowRef window) { return TBIsLiveWindow(window) ? TBUtf8(window->title) : std::string(); }

}  // namespace

void TBPresentAlert(AlertType type, const std::u16string& message, const std::u16string* explanation) {
  std::string m = TBUtf8(message);
  std::string e = explanation ? TBUtf8(*explanation) : std::string();
  const TBPresenter& p = presenter();
  if (p.alertShown) {
    // These pointers lead into local strings, so the host must copy whatever it wants to keep
    // after the callback returns.
    p.alertShown(p.context, type, m.c_str(), explanation ? e.c_str() : nullptr);
  } else {
    std::fprintf(stderr, "alert: %s\n", m.c_str());
  }
}

void TBPresentBeep(SInt16 duration) {
  const TBPresenter& p = presenter();
  if (p.beep) {
    p.beep(p.context, duration);
  } else {
    std::fprintf(stderr, "beep\n");
  }
}

void TBPresentHelp(const std::string& book, const std::string* page, const std::string* anchor) {
  const TBPresenter& p = presenter();
  if (p.help) {
    p.help(p.context, book.c_str(), page ? page->c_str() : nullptr, anchor ? anchor->c_str() : nullptr);
  } else {
    std::fprintf(stderr, "help: %s%s%s%s%s\n", book.c_str(), page ? " " : "", page ? page->c_str() : "",
                 anchor ? " " : "", anchor ? anchor->c_str() : "");
  }
}

void TBPresentWindowShown(WindowRef window) {
  std::string title = windowTitle(window);
  const TBPresenter& p = presenter();
  if (p.windowShown) {
    p.windowShown(p.context, window, title.c_str());
  } else {
    std::fprintf(stderr, "window shown: %s\n", title.c_str());
  }
}

void TBPresentWindowClosed(WindowRef window) {
  std::string title = windowTitle(window);
  const TBPresenter& p = presenter();
  if (p.windowClosed) {
    p.windowClosed(p.context, window, title.c_str());
  } else {
    std::fprintf(stderr, "window closed: %s\n", title.c_str());
  }
}

void TBPresentInputExhausted(WindowRef window) {
  std::string title = windowTitle(window);
  const TBPresenter& p = presenter();
  if (p.inputExhausted) {
    p.inputExhausted(p.context, window, title.c_str());
  } else {
    std::fprintf(stderr, "input ran out in modal window: %s\n", title.c_str());
  }
}

extern "C" {

// The struct is copied, so the caller's own may go away, but its context must stay usable while
// installed. NULL clears every callback.
void TBSetPresenter(const TBPresenter* p) { presenter() = p ? *p : TBPresenter{}; }

void TBGetPresenter(TBPresenter* out) {
  if (out) *out = presenter();
}

}  // extern "C"
