// Application-modal loops: a stack of loops, each pulling user actions from the host's input
// source until it is quit, its window goes, or the input runs dry.
#include "Presenters.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "WindowObject.h"

#include <algorithm>

namespace {

struct ModalLoop {
  WindowRef window;
  bool quit;
};

struct InputSource {
  TBInputStepProc step = nullptr;
  void* context = nullptr;
};

std::vector<ModalLoop*>& loops() {
  static auto* stack = new std::vector<ModalLoop*>;
  return *stack;
}

InputSource& source() {
  static InputSource s;
  return s;
}

// Keeps a loop on the stack while it runs.
struct LoopScope {
  explicit LoopScope(ModalLoop* loop) : loop_(loop) { loops().push_back(loop); }
  ~LoopScope() {
    auto& stack = loops();
    stack.erase(std::find(stack.begin(), stack.end(), loop_));
  }
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;

 private:
  ModalLoop* loop_;
};

}  // namespace

void TBEndModalLoopsForWindow(WindowRef window) {
  for (auto* loop : loops()) {
    if (loop->window == window) loop->quit = true;
  }
}

bool TBWindowBlockedByModal(WindowRef window) {
  WindowRef modal = nullptr;
  for (auto it = loops().rbegin(); it != loops().rend(); ++it) {
    if (!(*it)->quit && TBIsLiveWindow((*it)->window)) {
      modal = (*it)->window;
      break;
    }
  }
  if (!modal || modal == window) return false;
  // Windows in front of the modal one (an alert it put up) take input too.
  for (auto* w : TBWindowList()) {
    if (w == window) return false;
    if (w == modal) return true;
  }
  return true;
}

extern "C" {

OSStatus RunAppModalLoopForWindow(WindowRef window) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  return TBGuard([&]() -> OSStatus {
    ModalLoop loop{window, false};
    LoopScope scope(&loop);
    while (!loop.quit && TBIsLiveWindow(window)) {
      InputSource s = source();
      if (!s.step || !s.step(s.context)) {
        TBPresentInputExhausted(window);
        return kTBInputExhaustedErr;
      }
    }
    return noErr;
  });
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  for (auto it = loops().rbegin(); it != loops().rend(); ++it) {
    if ((*it)->window == window && !(*it)->quit) {
      (*it)->quit = true;
      return noErr;
    }
  }
  // A loop already asked to end (by another handler of the same event) counts as quit.
  for (auto* loop : loops()) {
    if (loop->window == window) return noErr;
  }
  return errWindowNotModal;
}

void TBSetInputSource(TBInputStepProc step, void* context) {
  source().step = step;
  source().context = context;
}

UInt32 TBModalLoopDepth(void) { return static_cast<UInt32>(loops().size()); }

}  // extern "C"
