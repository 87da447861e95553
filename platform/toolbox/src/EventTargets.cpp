// Event targets, handler installations and the dispatch of an event along a target's chain:
// the target's handlers newest first, its standard behaviour, then the next target up
// (control, embedder, ..., root control, window, application).
#include "ControlObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "WindowObject.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace {

// The live references of each kind. The objects' storage comes from arenas that never hand an
// address out twice (AddressArena.h), so an address that left its set never comes back into it:
// a stale reference stays refused for good.
enum LiveKind { kLiveWindows, kLiveControls, kLiveMenus, kLiveHandlers, kLiveTargets, kLiveKinds };

std::unordered_set<const void*>& liveSet(LiveKind which) {
  // Never destroyed: targets may go during exit.
  static auto* sets = new std::unordered_set<const void*>[kLiveKinds];
  return sets[which];
}

// Registers the object under its kind and as an event target.
void registerTarget(LiveKind kind, const OpaqueEventTargetRef* target, const void* object) {
  liveSet(kind).insert(object);
  try {
    liveSet(kLiveTargets).insert(target);
  } catch (...) {
    liveSet(kind).erase(object);
    throw;
  }
}

// One dispatch: every target of the chain with the installations it had when the event was
// sent, newest first. Everything is retained for the dispatch's life.
struct DispatchStep {
  OpaqueEventTargetRef* target;
  std::vector<OpaqueEventHandlerRef*> handlers;
};

struct Dispatch {
  EventRef event = nullptr;
  std::vector<DispatchStep> steps;

  ~Dispatch() {
    if (event) ReleaseEvent(event);
    for (auto& step : steps) {
      for (auto* h : step.handlers) TBReleaseHandler(h);
      TBReleaseTarget(step.target);
    }
  }
};

}  // namespace

namespace {

// The call of one handler: where in which dispatch it stands. The handler is given the call's
// token as its EventHandlerCallRef, not the record's address: records live on the stack, where a
// later call at the same depth takes the same address, and a call reference kept after its
// handler returned must stay refused.
struct HandlerCall {
  EventHandlerCallRef token;
  Dispatch* dispatch;
  size_t step;
  size_t handler;
  bool calledNext;
};

// A token no call had before. Multiples of 16 from 16 on: never a valid object's address (the
// first page is never mapped), and 2^60 calls before one comes back.
EventHandlerCallRef newCallToken() {
  static std::uintptr_t serial = 0;
  serial += 16;
  return reinterpret_cast<EventHandlerCallRef>(serial);
}

std::vector<HandlerCall*>& activeCalls() {
  static auto* calls = new std::vector<HandlerCall*>;
  return *calls;
}

// Keeps a handler's call known to CallNextEventHandler while the handler runs.
struct ActiveCall {
  explicit ActiveCall(HandlerCall* call) : call_(call) { activeCalls().push_back(call); }
  ~ActiveCall() {
    auto& calls = activeCalls();
    calls.erase(std::find(calls.begin(), calls.end(), call_));
  }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

 private:
  HandlerCall* call_;
};

// Runs the chain from handler index `handler` of step `step` on.
OSStatus runChain(Dispatch& d, size_t step, size_t handler) {
  UInt32 eventClass = d.event->eventClass;
  UInt32 eventKind = d.event->eventKind;
  for (; step < d.steps.size(); ++step, handler = 0) {
    DispatchStep& s = d.steps[step];
    if (!s.target->alive) continue;
    for (; handler < s.handlers.size(); ++handler) {
      OpaqueEventHandlerRef* h = s.handlers[handler];
      if (!h->target || !h->handles(eventClass, eventKind)) continue;
      HandlerCall call{newCallToken(), &d, step, handler, false};
      ActiveCall active(&call);
      OSStatus status = h->proc(call.token, d.event, h->userData);
      if (call.calledNext || status != eventNotHandledErr) return status;
      if (!s.target->alive) break;
    }
    if (!s.target->alive) continue;
    OSStatus status = TBStandardBehaviour(s.target, d.event);
    if (status != eventNotHandledErr) return status;
  }
  return eventNotHandledErr;
}

// Events about one control itself (its drawing, its going) stay with it.
bool staysWithTarget(EventRef event) {
  return event->eventClass == kEventClassControl &&
         (event->eventKind == kEventControlDraw || event->eventKind == kEventControlDispose);
}

// The targets an event sent to target passes through.
void buildChain(OpaqueEventTargetRef* target, EventRef event, std::vector<OpaqueEventTargetRef*>* chain) {
  if (staysWithTarget(event)) {
    chain->push_back(target);
    return;
  }
  OpaqueEventTargetRef* t = target;
  while (t) {
    chain->push_back(t);
    switch (t->targetKind) {
      case TargetKind::Control: {
        auto* c = static_cast<OpaqueControlRef*>(t);
        if (c->parent) {
          t = c->parent;
        } else if (c->window) {
          t = c->window;
        } else {
          t = TBApplicationTarget();
        }
        break;
      }
      case TargetKind::Window:
        t = TBApplicationTarget();
        break;
      case TargetKind::Application:
        t = nullptr;
        break;
    }
  }
}

}  // namespace

OpaqueEventTargetRef::~OpaqueEventTargetRef() = default;

bool OpaqueEventHandlerRef::handles(UInt32 eventClass, UInt32 eventKind) const {
  for (const auto& t : types) {
    if (t.eventClass == eventClass && t.eventKind == eventKind) return true;
  }
  return false;
}

bool TBIsLiveWindow(WindowRef window) { return window && liveSet(kLiveWindows).count(window); }
bool TBIsLiveControl(ControlRef control) { return control && liveSet(kLiveControls).count(control); }
bool TBIsLiveMenu(MenuRef menu) { return menu && liveSet(kLiveMenus).count(menu); }
bool TBIsLiveHandler(EventHandlerRef handler) { return handler && liveSet(kLiveHandlers).count(handler); }
bool TBIsLiveTarget(EventTargetRef target) {
  return target && (target == TBApplicationTarget() || liveSet(kLiveTargets).count(target));
}
void TBRegisterWindow(WindowRef window) { registerTarget(kLiveWindows, window, window); }
void TBUnregisterWindow(WindowRef window) {
  liveSet(kLiveWindows).erase(window);
  liveSet(kLiveTargets).erase(static_cast<const OpaqueEventTargetRef*>(window));
}
void TBRegisterControl(ControlRef control) { registerTarget(kLiveControls, control, control); }
void TBUnregisterControl(ControlRef control) {
  liveSet(kLiveControls).erase(control);
  liveSet(kLiveTargets).erase(static_cast<const OpaqueEventTargetRef*>(control));
}
void TBRegisterMenu(MenuRef menu) { liveSet(kLiveMenus).insert(menu); }
void TBUnregisterMenu(MenuRef menu) { liveSet(kLiveMenus).erase(menu); }
void TBRegisterHandler(EventHandlerRef handler) { liveSet(kLiveHandlers).insert(handler); }
void TBUnregisterHandler(EventHandlerRef handler) { liveSet(kLiveHandlers).erase(handler); }

// Adds a reference to a target.
void TBRetainTarget(OpaqueEventTargetRef* target) { ++target->refCount; }

// Drops a reference; the last one frees the target.
void TBReleaseTarget(OpaqueEventTargetRef* target) {
  if (--target->refCount == 0) delete target;
}

// Drops a reference to an installation; the last one frees it.
void TBReleaseHandler(OpaqueEventHandlerRef* handler) {
  if (--handler->refCount == 0) delete handler;
}

// Detaches every installation of a target that is going away.
void TBRemoveAllHandlers(OpaqueEventTargetRef* target) {
  std::vector<OpaqueEventHandlerRef*> handlers;
  handlers.swap(target->handlers);
  for (auto* h : handlers) {
    h->target = nullptr;
    TBUnregisterHandler(h);
    TBReleaseHandler(h);
  }
}

// The application's target; it lives as long as the process.
OpaqueEventTargetRef* TBApplicationTarget() {
  static auto* app = new OpaqueEventTargetRef(TargetKind::Application);
  return app;
}

extern "C" {

// Routine descriptors are the routines themselves.
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr userRoutine) { return userRoutine; }

// Nothing to free.
void DisposeEventHandlerUPP(EventHandlerUPP) {}

// Calls the routine.
OSStatus InvokeEventHandlerUPP(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData,
                               EventHandlerUPP userUPP) {
  if (!userUPP) return paramErr;
  return userUPP(inHandlerCallRef, inEvent, inUserData);
}

// Installs a handler first in the target's chain.
OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, ItemCount inNumTypes,
                             const EventTypeSpec* inList, void* inUserData, EventHandlerRef* outRef) {
  if (outRef) *outRef = nullptr;
  if (!TBIsLiveTarget(inTarget) || !inHandler || inNumTypes == 0 || !inList || !inTarget->alive) return paramErr;
  return TBGuard([&]() -> OSStatus {
    auto* h = new OpaqueEventHandlerRef;
    h->target = inTarget;
    h->proc = inHandler;
    h->userData = inUserData;
    try {
      h->types.assign(inList, inList + inNumTypes);
      inTarget->handlers.push_back(h);
      TBRegisterHandler(h);
    } catch (...) {
      auto it = std::find(inTarget->handlers.begin(), inTarget->handlers.end(), h);
      if (it != inTarget->handlers.end()) inTarget->handlers.erase(it);
      delete h;
      throw;
    }
    if (outRef) *outRef = h;
    return noErr;
  });
}

// Removes an installation; a dispatch under way does not call it again.
OSStatus RemoveEventHandler(EventHandlerRef inHandlerRef) {
  if (!TBIsLiveHandler(inHandlerRef) || !inHandlerRef->target) return paramErr;
  OpaqueEventTargetRef* target = inHandlerRef->target;
  auto it = std::find(target->handlers.begin(), target->handlers.end(), inHandlerRef);
  if (it != target->handlers.end()) target->handlers.erase(it);
  inHandlerRef->target = nullptr;
  TBUnregisterHandler(inHandlerRef);
  TBReleaseHandler(inHandlerRef);
  return noErr;
}

// Adds event types to an installation.
OSStatus AddEventTypesToHandler(EventHandlerRef inHandlerRef, ItemCount inNumTypes, const EventTypeSpec* inList) {
  if (!TBIsLiveHandler(inHandlerRef) || (inNumTypes && !inList)) return paramErr;
  return TBGuard([&]() -> OSStatus {
    for (ItemCount i = 0; i < inNumTypes; ++i) {
      if (!inHandlerRef->handles(inList[i].eventClass, inList[i].eventKind)) inHandlerRef->types.push_back(inList[i]);
    }
    return noErr;
  });
}

// Removes event types from an installation.
OSStatus RemoveEventTypesFromHandler(EventHandlerRef inHandlerRef, ItemCount inNumTypes, const EventTypeSpec* inList) {
  if (!TBIsLiveHandler(inHandlerRef) || (inNumTypes && !inList)) return paramErr;
  auto& types = inHandlerRef->types;
  for (ItemCount i = 0; i < inNumTypes; ++i) {
    types.erase(std::remove_if(types.begin(), types.end(),
                               [&](const EventTypeSpec& t) {
                                 return t.eventClass == inList[i].eventClass && t.eventKind == inList[i].eventKind;
                               }),
                types.end());
  }
  return noErr;
}

// Runs the rest of the chain after the calling handler.
OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent) {
  if (!inCallRef) return paramErr;
  auto& calls = activeCalls();
  auto it = std::find_if(calls.begin(), calls.end(), [&](const HandlerCall* c) { return c->token == inCallRef; });
  if (it == calls.end()) return paramErr;
  HandlerCall* call = *it;
  if (inEvent && inEvent != call->dispatch->event) return paramErr;
  call->calledNext = true;
  return runChain(*call->dispatch, call->step, call->handler + 1);
}

// The window's target.
EventTargetRef GetWindowEventTarget(WindowRef inWindow) {
  return TBIsLiveWindow(inWindow) ? static_cast<EventTargetRef>(inWindow) : nullptr;
}

// The control's target.
EventTargetRef GetControlEventTarget(ControlRef inControl) {
  return TBIsLiveControl(inControl) ? static_cast<EventTargetRef>(inControl) : nullptr;
}

// The application's target.
EventTargetRef GetApplicationEventTarget(void) { return TBApplicationTarget(); }

// Dispatches the event along the target's chain.
OSStatus SendEventToEventTarget(EventRef inEvent, EventTargetRef inTarget) {
  if (!inEvent || !TBIsLiveTarget(inTarget) || !inTarget->alive) return paramErr;
  return TBGuard([&]() -> OSStatus {
    Dispatch d;
    d.event = RetainEvent(inEvent);
    std::vector<OpaqueEventTargetRef*> chain;
    buildChain(inTarget, inEvent, &chain);
    d.steps.reserve(chain.size());
    for (auto* t : chain) {
      DispatchStep step{t, {}};
      step.handlers.reserve(t->handlers.size());
      for (auto it = t->handlers.rbegin(); it != t->handlers.rend(); ++it) step.handlers.push_back(*it);
      // Take the references only once nothing can throw any more.
      TBRetainTarget(t);
      for (auto* h : step.handlers) ++h->refCount;
      d.steps.push_back(std::move(step));
    }
    return runChain(d, 0, 0);
  });
}

}  // extern "C"
