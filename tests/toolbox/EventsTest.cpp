// Handler chains: order, passing on, containment, removal during dispatch, CallNextEventHandler
// and event parameters.
#include "ToolboxTestSupport.h"

namespace {

// Raises events at control, window and application targets and checks, from names written to a
// shared log, which handlers ran and in what order. Tests install Probe objects, then either send
// a hit directly through SendHit or simulate input with calls such as TBClickControl, which also
// reports an outcome. A probe logs its name when it runs; its action, when set, supplies the
// status that ends the dispatch or passes the event on. Tests that dispatch twice and compare
// again clear the log in between. The EventParameters tests at the end use no window and check
// stored parameters and the layout of HICommand.
const UInt32 kHit[2] = {kEventClassControl, kEventControlHit};

// Sends the hit straight to the control's target, so the result is the status of the handler chain
// alone. The control goes in as the direct object, where a handler can look up what was hit. The
// event is owned here and released after the dispatch, once the status has been kept.
OSStatus SendHit(ControlRef c) {
  EventRef e = nullptr;
  EXPECT_EQ(noErr, CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, kEventAttributeNone, &e));
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof c, &c);
  OSStatus status = SendEventToEventTarget(e, GetControlEventTarget(c));
  ReleaseEvent(e);
  return status;
}

class EventChainTest : public WindowTest {
 protected:
  std::vector<std::string> log;
  // The probe is returned by value, but its log pointer leads to the fixture's vector, so the
  // probes of one test write into one sequence and their relative order can be compared.
  Probe MakeProbe(const char* name) {
    Probe p;
    p.name = name;
    p.log = &log;
    return p;
  }
};

// Installing a, b, c on one target gives the log c, b, a. None of the probes has an action, so
// each passes the event on and the dispatch ends with eventNotHandledErr.
TEST_F(EventChainTest, NewestHandlerRunsFirstAndNotHandledPassesOn) {
  ControlRef button = Button("OK", 1);
  Probe a = MakeProbe("a"), b = MakeProbe("b"), c = MakeProbe("c");
  a.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  b.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  c.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  EXPECT_EQ(eventNotHandledErr, SendHit(button));
  EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), log);

  // A handler that takes the event ends the dispatch with its status.
  log.clear();
  // Even an error status counts as taking the event; only eventNotHandledErr passes it on. Here c
  // passes, b answers -12345678 and a never runs. The action is set after Install and still takes
  // effect, so nothing has to be installed again.
  b.action = [](EventHandlerCallRef, EventRef) -> OSStatus { return -12345678; };
  EXPECT_EQ(-12345678, SendHit(button));
  EXPECT_EQ((std::vector<std::string>{"c", "b"}), log);
}

// The check box has no probe of its own. The hit starts there and climbs through the pane that
// embeds it to the window and then the application.
TEST_F(EventChainTest, ControlHitInPaneReachesPaneRootThenWindowThenApplication) {
  ControlRef pane = Pane();
  ControlRef box = nullptr;
  Rect r{120, 30, 140, 200};
  ASSERT_EQ(noErr, CreateCheckBoxControl(window, &r, S("Mask User ID").get(), 0, true, &box));
  ASSERT_EQ(noErr, EmbedControl(box, pane));

  Probe onPane = MakeProbe("pane"), onWindow = MakeProbe("window"), onApp = MakeProbe("app");
  onPane.Install(GetControlEventTarget(pane), kHit[0], kHit[1]);
  onWindow.Install(GetWindowEventTarget(window), kHit[0], kHit[1]);
  onApp.Install(GetApplicationEventTarget(), kHit[0], kHit[1]);
  // Each handler must see the control that was hit, not the target it sits on.
  std::vector<ControlRef> seen;
  auto record = [&](EventHandlerCallRef, EventRef e) -> OSStatus {
    seen.push_back(ControlFromEvent(e));
    return eventNotHandledErr;
  };
  // The application probe gets no action, so seen ends with two entries although the log has three
  // names.
  onPane.action = onWindow.action = record;

  TBInputOutcome outcome;
  // The click itself succeeds with noErr even though no handler takes the hit; what the chain
  // answered is reported separately in outcome.hitStatus.
  EXPECT_EQ(noErr, TBClickControl(box, &outcome));
  EXPECT_EQ((std::vector<std::string>{"pane", "window", "app"}), log);
  EXPECT_EQ((std::vector<ControlRef>{box, box}), seen);
  EXPECT_EQ(eventNotHandledErr, outcome.hitStatus);
  // The box was created with value 0, and the click turns it to 1 although the hit went unhandled.
  EXPECT_EQ(1, GetControl32BitValue(box));

  // The application target outlives this test's window, so its handler must be removed by hand.
  // Left installed, it would still be called in later tests, after this probe and its log are
  // gone.
  RemoveEventHandler(onApp.ref);
}

// Both probes sit on the same window target. The click first sends a hit, which nobody takes, and
// then the command event, which visits the newer installation before the older one.
TEST_F(EventChainTest, CommandPassedOnByNewerWindowInstallationReachesOlderOne) {
  ControlRef print = Button("Print", 1);
  SetControlCommandID(print, kHICommandOK);
  std::vector<UInt32> commands;
  Probe initialize = MakeProbe("initialize"), open = MakeProbe("open");
  auto record = [&](EventHandlerCallRef, EventRef e) -> OSStatus {
    commands.push_back(CommandFromEvent(e));
    return eventNotHandledErr;
  };
  // Both probes share one action, so commands gains an entry for each handler that runs: two for
  // this click.
  initialize.action = open.action = record;
  initialize.Install(GetWindowEventTarget(window), kEventClassCommand, kEventCommandProcess);
  open.Install(GetWindowEventTarget(window), kEventClassCommand, kEventCommandProcess);

  TBInputOutcome outcome;
  ASSERT_EQ(noErr, TBClickControl(print, &outcome));
  EXPECT_EQ((std::vector<std::string>{"open", "initialize"}), log);
  EXPECT_EQ((std::vector<UInt32>{kHICommandOK, kHICommandOK}), commands);
  // commandSent tells that the command event went out, not that anybody took it; commandStatus
  // carries that answer.
  EXPECT_TRUE(outcome.commandSent);
  EXPECT_EQ(eventNotHandledErr, outcome.commandStatus);

  // Once the newer installation is removed (Close), only the older one sees the command.
  log.clear();
  ASSERT_EQ(noErr, RemoveEventHandler(open.ref));
  ASSERT_EQ(noErr, TBClickControl(print, &outcome));
  EXPECT_EQ((std::vector<std::string>{"initialize"}), log);
}

// A command follows only a hit that was passed on. The stopper on the window returns noErr, which
// takes the hit, so the command probe on the same window stays silent.
TEST_F(EventChainTest, ConsumedHitSendsNoCommand) {
  ControlRef print = Button("Print", 1);
  SetControlCommandID(print, kHICommandOK);
  Probe stopper = MakeProbe("hit"), command = MakeProbe("command");
  stopper.action = [](EventHandlerCallRef, EventRef) -> OSStatus { return noErr; };
  stopper.Install(GetWindowEventTarget(window), kHit[0], kHit[1]);
  command.Install(GetWindowEventTarget(window), kEventClassCommand, kEventCommandProcess);
  TBInputOutcome outcome;
  ASSERT_EQ(noErr, TBClickControl(print, &outcome));
  EXPECT_EQ((std::vector<std::string>{"hit"}), log);
  EXPECT_FALSE(outcome.commandSent);
  EXPECT_EQ(noErr, outcome.hitStatus);
}

// The first event runs self, then remover; older is removed before its turn and late is installed
// too late to take part. The second event finds only late and remover.
TEST_F(EventChainTest, RemovingHandlersDuringDispatchIsSafe) {
  ControlRef button = Button("OK", 1);
  Probe older = MakeProbe("older"), remover = MakeProbe("remover"), self = MakeProbe("self");
  older.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  remover.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  self.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  Probe late = MakeProbe("late");
  // The newest handler removes itself; the next removes the oldest one, which must not run, and
  // installs one that must wait for the next event.
  self.action = [&](EventHandlerCallRef, EventRef) -> OSStatus {
    // The lambda captures self by reference, so it reads the ref that Install has filled in by the
    // time the handler runs.
    EXPECT_EQ(noErr, RemoveEventHandler(self.ref));
    return eventNotHandledErr;
  };
  remover.action = [&](EventHandlerCallRef, EventRef) -> OSStatus {
    EXPECT_EQ(noErr, RemoveEventHandler(older.ref));
    // The test on late.ref keeps a second run of this action from installing the probe twice.
    if (!late.ref) late.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
    return eventNotHandledErr;
  };
  EXPECT_EQ(eventNotHandledErr, SendHit(button));
  EXPECT_EQ((std::vector<std::string>{"self", "remover"}), log);

  log.clear();
  // Without its action the remover just logs and passes on. Were the action kept, the second event
  // would try to remove older again and the expected noErr would fail.
  remover.action = nullptr;
  SendHit(button);
  // late was installed after remover, so it now runs first.
  EXPECT_EQ((std::vector<std::string>{"late", "remover"}), log);
  EXPECT_EQ(paramErr, RemoveEventHandler(self.ref));  // removed already
}

TEST_F(EventChainTest, HandlerMayDisposeOfItsWindowWhileTheEventIsUnderWay) {
  ControlRef pane = Pane();
  ControlRef button = Button("OK", 1, Rect{110, 30, 130, 100});
  EmbedControl(button, pane);
  Probe killer = MakeProbe("killer"), onPane = MakeProbe("pane");
  onPane.Install(GetControlEventTarget(pane), kHit[0], kHit[1]);
  killer.action = [&](EventHandlerCallRef, EventRef) -> OSStatus {
    // The window takes the button and the pane with it while the dispatch still stands at the
    // button. The walk must notice that the next target is gone and end without touching it.
    DisposeWindow(window);
    return eventNotHandledErr;
  };
  killer.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  EXPECT_EQ(eventNotHandledErr, SendHit(button));
  // The pane went with the window, so its handler never ran.
  EXPECT_EQ((std::vector<std::string>{"killer"}), log);
  EXPECT_FALSE(IsValidWindowPtr(window));
  EXPECT_FALSE(IsValidControlHandle(button));
  // The handler was removed along with its control, so its reference is no longer accepted, even
  // though it was the one running at the time.
  EXPECT_EQ(paramErr, RemoveEventHandler(killer.ref));
  EXPECT_EQ(nullptr, GetControlEventTarget(button));
  window = nullptr;  // TearDown disposes of nothing
}

// The probe on the field runs ahead of the field's own insertion. CallNextEventHandler runs that
// insertion at once, inside the probe's action, and the dispatcher must remember this when the
// action then returns eventNotHandledErr. A second run would leave "xx" in the field.
TEST_F(EventChainTest, CallNextEventHandlerRunsTheFieldsInsertionOnce) {
  ControlRef field = Field(501);
  ASSERT_EQ(noErr, SetKeyboardFocus(window, field, kControlEditTextPart));
  Probe filter = MakeProbe("field"), onWindow = MakeProbe("window");
  std::string during;
  filter.action = [&](EventHandlerCallRef call, EventRef e) -> OSStatus {
    OSStatus status = CallNextEventHandler(call, e);
    // Reading the text here, before the action returns, shows that the insertion happened within
    // the nested call and not afterwards.
    during = FieldText(field);
    EXPECT_EQ(noErr, status);
    return eventNotHandledErr;  // the chain has run already: nothing may run twice
  };
  filter.Install(GetControlEventTarget(field), kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
  onWindow.Install(GetWindowEventTarget(window), kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
  ASSERT_EQ(noErr, TBTypeText("x"));
  EXPECT_EQ("x", during);
  EXPECT_EQ("x", FieldText(field));
  // The field's insertion took the event, so it never climbed to the window's probe.
  EXPECT_EQ((std::vector<std::string>{"field"}), log);
}

TEST_F(EventChainTest, CallNextEventHandlerOutsideAHandlerIsRefused) {
  ControlRef button = Button("OK", 1);
  EventHandlerCallRef saved = nullptr;
  Probe keep = MakeProbe("keep");
  keep.action = [&](EventHandlerCallRef call, EventRef) -> OSStatus {
    // The call reference belongs to the dispatch under way; the action keeps it beyond that so
    // that the test can use it once SendHit has returned.
    saved = call;
    return eventNotHandledErr;
  };
  keep.Install(GetControlEventTarget(button), kHit[0], kHit[1]);
  SendHit(button);
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(paramErr, CallNextEventHandler(saved, nullptr));
}

// Only the pane is disposed of, yet the embedded field gets its dispose event too, and before the
// pane. A handler on the outer control therefore runs after those of the inner ones.
TEST_F(EventChainTest, DisposeEventsReachInnerControlsFirstAndHandlersGoWithTheirControl) {
  ControlRef pane = Pane();
  ControlRef field = Field(122, true, Rect{110, 30, 130, 200});
  EmbedControl(field, pane);
  Probe onPane = MakeProbe("pane"), onField = MakeProbe("field");
  onPane.Install(GetControlEventTarget(pane), kEventClassControl, kEventControlDispose);
  onField.Install(GetControlEventTarget(field), kEventClassControl, kEventControlDispose);
  DisposeControl(pane);
  EXPECT_EQ((std::vector<std::string>{"field", "pane"}), log);
  EXPECT_FALSE(IsValidControlHandle(field));
  // The handler's reference ended with its control, so a caller has nothing left to remove.
  EXPECT_EQ(paramErr, RemoveEventHandler(onField.ref));
}

TEST(EventParameters, StoredBytesComeBackOnlyWithTheirType) {
  EventRef e = nullptr;
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e));
  HICommand command{};
  command.commandID = kHICommandCancel;
  ASSERT_EQ(noErr, SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof command, &command));

  HICommand out{};
  EventParamType type = 0;
  ByteCount size = 0;
  // The wildcard accepts whatever type is stored and reports the real type and size through the
  // extra outputs.
  EXPECT_EQ(noErr, GetEventParameter(e, kEventParamDirectObject, typeWildCard, &type, sizeof out, &size, &out));
  EXPECT_EQ(static_cast<EventParamType>(typeHICommand), type);
  EXPECT_EQ(sizeof(HICommand), size);
  EXPECT_EQ(static_cast<UInt32>(kHICommandCancel), out.commandID);
  ControlRef c = nullptr;
  // Asking for another type than the stored one gives the same answer as a parameter that was
  // never set; the bytes are not converted.
  EXPECT_EQ(eventParameterNotFoundErr, GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c));
  EXPECT_EQ(eventParameterNotFoundErr, GetEventParameter(e, kEventParamKeyCode, typeWildCard, nullptr, 0, nullptr, nullptr));
  // Four bytes cannot hold an HICommand, and the call refuses with paramErr instead of handing
  // back a part of it.
  UInt8 small[4];
  EXPECT_EQ(paramErr, GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr, sizeof small, nullptr, small));

  // The original is released before the copy is read, so the copy must hold the parameter on its
  // own.
  EventRef copy = CopyEvent(e);
  ReleaseEvent(e);
  EXPECT_EQ(noErr, GetEventParameter(copy, kEventParamDirectObject, typeHICommand, nullptr, sizeof out, nullptr, &out));
  EXPECT_EQ(static_cast<UInt32>(kEventClassCommand), GetEventClass(copy));
  ReleaseEvent(copy);
}

// With 8-byte pointers the size is 8 + 8 + 2 = 18 bytes. Natural alignment would pad it to 24, and
// code that passes or checks the packed size would no longer agree.
TEST(EventParameters, CommandRecordKeepsItsPackedLayout) {
  // Callers pass sizeof(HICommand); the reference is pointer-sized, with 2-byte packing.
  EXPECT_EQ(8 + sizeof(void*) + 2, sizeof(HICommand));
  EXPECT_EQ(sizeof(HICommand), sizeof(HICommandExtended));
  EXPECT_EQ(8u, offsetof(HICommand, menu.menuRef));
}

}  // namespace
