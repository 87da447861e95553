// Stale references: a window, control, menu, handler installation, dialog or port that is gone
// stays refused through its old reference however many new objects are made after it, although
// the heap would give the next object of the same size the same storage at once.
#include "ToolboxTestSupport.h"

#include <unordered_set>

namespace {

constexpr int kCycles = 1000;

// One object made for the test: its reference, its event target (if it is one), and what to
// dispose of to make it go (the window that owns a port).
struct Made {
  void* ref = nullptr;
  EventTargetRef target = nullptr;
  void* owner = nullptr;
};

struct Kind {
  const char* name;
  std::function<Made(int cycle)> make;
  std::function<void(const Made&)> dispose;
  // The stale reference gets the error answer, and calls through it leave the fresh object (if
  // any) as it was.
  std::function<bool(const Made& stale, const Made* fresh)> refused;
};

OSStatus PassOn(EventHandlerCallRef, EventRef, void*) { return eventNotHandledErr; }

const EventTypeSpec kCommandSpec{kEventClassCommand, kEventCommandProcess};

// The stale target of a window or control refuses events and installations.
bool TargetRefused(EventTargetRef stale) {
  if (!stale) return true;
  EventRef e = nullptr;
  if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e) != noErr) return false;
  OSStatus sent = SendEventToEventTarget(e, stale);
  ReleaseEvent(e);
  EventHandlerRef h = nullptr;
  OSStatus installed = InstallEventHandler(stale, NewEventHandlerUPP(PassOn), 1, &kCommandSpec, nullptr, &h);
  if (installed == noErr) RemoveEventHandler(h);
  return sent == paramErr && installed == paramErr && !h;
}

WindowRef NewWindow() {
  Rect bounds{40, 40, 140, 240};
  WindowRef w = nullptr;
  EXPECT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &w));
  return w;
}

class StaleReferences : public WindowTest {
 protected:
  std::vector<Kind> Kinds() {
    return {
        {"window",
         [](int cycle) {
           WindowRef w = NewWindow();
           SetWRefCon(w, cycle);
           return Made{w, GetWindowEventTarget(w), nullptr};
         },
         [](const Made& m) { DisposeWindow(static_cast<WindowRef>(m.ref)); },
         [](const Made& stale, const Made* fresh) {
           auto s = static_cast<WindowRef>(stale.ref);
           SRefCon before = fresh ? GetWRefCon(static_cast<WindowRef>(fresh->ref)) : 0;
           SetWRefCon(s, -1);
           return !IsValidWindowPtr(s) && GetWRefCon(s) == 0 && !GetWindowEventTarget(s) && !HIViewGetRoot(s) &&
                  TargetRefused(stale.target) && (!fresh || GetWRefCon(static_cast<WindowRef>(fresh->ref)) == before);
         }},
        {"control",
         [this](int cycle) {
           ControlRef c = Button("OK", cycle);
           SetControlReference(c, cycle);
           return Made{c, GetControlEventTarget(c), nullptr};
         },
         [](const Made& m) { DisposeControl(static_cast<ControlRef>(m.ref)); },
         [](const Made& stale, const Made* fresh) {
           auto s = static_cast<ControlRef>(stale.ref);
           SRefCon before = fresh ? GetControlReference(static_cast<ControlRef>(fresh->ref)) : 0;
           SetControlReference(s, -1);
           return !IsValidControlHandle(s) && GetControlReference(s) == 0 && !GetControlEventTarget(s) &&
                  TargetRefused(stale.target) &&
                  (!fresh || GetControlReference(static_cast<ControlRef>(fresh->ref)) == before);
         }},
        {"menu",
         [](int cycle) {
           MenuRef m = nullptr;
           EXPECT_EQ(noErr, CreateNewMenu(static_cast<MenuID>(cycle), 0, &m));
           return Made{m, nullptr, nullptr};
         },
         [](const Made& m) { ReleaseMenu(static_cast<MenuRef>(m.ref)); },
         [](const Made& stale, const Made* fresh) {
           auto s = static_cast<MenuRef>(stale.ref);
           OSStatus retained = RetainMenu(s);
           return GetMenuID(s) == 0 && GetMenuRetainCount(s) == 0 && retained == paramErr &&
                  (!fresh || GetMenuRetainCount(static_cast<MenuRef>(fresh->ref)) == 1);
         }},
        {"handler",
         [this](int) {
           EventHandlerRef h = nullptr;
           EXPECT_EQ(noErr, InstallEventHandler(GetWindowEventTarget(window), NewEventHandlerUPP(PassOn), 1, &kCommandSpec,
                                                nullptr, &h));
           return Made{h, nullptr, nullptr};
         },
         [](const Made& m) { EXPECT_EQ(noErr, RemoveEventHandler(static_cast<EventHandlerRef>(m.ref))); },
         [](const Made& stale, const Made* fresh) {
           auto s = static_cast<EventHandlerRef>(stale.ref);
           return AddEventTypesToHandler(s, 1, &kCommandSpec) == paramErr &&
                  RemoveEventTypesFromHandler(s, 1, &kCommandSpec) == paramErr && RemoveEventHandler(s) == paramErr &&
                  (!fresh || AddEventTypesToHandler(static_cast<EventHandlerRef>(fresh->ref), 0, nullptr) == noErr);
         }},
        {"dialog",
         [](int) {
           DialogRef d = nullptr;
           EXPECT_EQ(noErr, CreateStandardAlert(kAlertStopAlert, S("Stop").get(), nullptr, nullptr, &d));
           return Made{d, nullptr, nullptr};
         },
         [](const Made& m) { DisposeDialog(static_cast<DialogRef>(m.ref)); },
         [](const Made& stale, const Made*) { return GetDialogWindow(static_cast<DialogRef>(stale.ref)) == nullptr; }},
        {"port",
         [](int) {
           WindowRef w = NewWindow();
           return Made{GetWindowPort(w), nullptr, w};
         },
         [](const Made& m) { DisposeWindow(static_cast<WindowRef>(m.owner)); },
         [](const Made& stale, const Made*) { return !IsValidPort(static_cast<CGrafPtr>(stale.ref)); }},
    };
  }
};

TEST_F(StaleReferences, StayRefusedAcrossManyNewObjects) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::unordered_set<void*> seen;
    std::vector<Made> gone;
    int repeated = 0;
    int acceptedBesideFresh = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      Made fresh = kind.make(cycle);
      ASSERT_NE(nullptr, fresh.ref);
      if (!seen.insert(fresh.ref).second) ++repeated;
      // The reference of the one before, while the new one stands where the heap would put it.
      if (!gone.empty() && !kind.refused(gone.back(), &fresh)) ++acceptedBesideFresh;
      kind.dispose(fresh);
      gone.push_back(fresh);
    }
    EXPECT_EQ(0, repeated) << "addresses handed out again";
    EXPECT_EQ(0, acceptedBesideFresh) << "stale references taken for the new object";
    int acceptedAtEnd = 0;
    for (const Made& m : gone) {
      if (!kind.refused(m, nullptr)) ++acceptedAtEnd;
    }
    EXPECT_EQ(0, acceptedAtEnd);
  }
}

// A handler that keeps its call reference and uses it in a later dispatch, where the new call
// stands at the same depth of the stack: the old reference is refused and the chain not run.
TEST_F(StaleReferences, AKeptHandlerCallIsRefusedInALaterDispatch) {
  std::vector<std::string> log;
  EventHandlerCallRef kept = nullptr;
  std::vector<OSStatus> keptResults;
  Probe below{"below", &log, nullptr};
  below.Install(GetWindowEventTarget(window), kEventClassCommand, kEventCommandProcess);
  Probe keeper{"keeper", &log, [&](EventHandlerCallRef call, EventRef e) -> OSStatus {
                 if (!kept) {
                   kept = call;
                   return noErr;
                 }
                 keptResults.push_back(CallNextEventHandler(kept, e));
                 return noErr;
               }};
  keeper.Install(GetWindowEventTarget(window), kEventClassCommand, kEventCommandProcess);
  for (int i = 0; i < 50; ++i) {
    EventRef e = nullptr;
    ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e));
    EXPECT_EQ(noErr, SendEventToEventTarget(e, GetWindowEventTarget(window)));
    ReleaseEvent(e);
  }
  ASSERT_EQ(49u, keptResults.size());
  for (OSStatus s : keptResults) EXPECT_EQ(paramErr, s);
  EXPECT_EQ(0, std::count(log.begin(), log.end(), "below")) << "the stale call ran the rest of a later chain";
}

}  // namespace
