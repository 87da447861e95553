// The Accounting pane's Open and a keystroke through its code fields' key filter.
//
//   PaneOpen            Prolog, Initialize over a host window and a user pane like the print
//                       dialog's, and the first Open, which builds the pane; against its peer,
//                       the same nib loaded alone (nib reference, window from the nib, window
//                       and reference disposed of), timed in the same loop, the order of the
//                       two alternating (counters side_ns, peer_ns, ratio). Close and Terminate
//                       are timed on their own; the host window is made and disposed of outside
//                       the timing.
//   KeyFilter/Pass      accountKeyFilter on the default User ID field, a character it lets by
//   KeyFilter/Refused   the same for a character it refuses (the beep goes to the presenter)
//   TypedKey            one character typed into the focused field through the toolbox's input
//                       path (key filter, text event, raw key up); a backspace, timed apart,
//                       takes it out again so that every iteration meets the same field
//
// The pane's code is linked into this program as the unit tests link it; Prolog finds the
// assembled bundle, opened here, by its identifier. The bundle folder is PDE_BUNDLE_DIR from the
// environment, else the one the build assembles.
#include <Accounting/AccountingKeyFilter.h>
#include <Accounting/AccountingPanel.h>
#include <Plugin/AccountingContext.h>
#include <Plugin/AccountingLifecycle.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Printing/Printing.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>

#include "PairTiming.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d, double n) { return std::chrono::duration<double, std::micro>(d).count() / n; }
double Nanoseconds(Clock::duration d, double n) { return std::chrono::duration<double, std::nano>(d).count() / n; }

// The assembled bundle, opened once for the process so that Prolog finds it by identifier.
CFBundleRef PaneBundle() {
  static CFBundleRef bundle = [] {
    const char* dir = std::getenv("PDE_BUNDLE_DIR");
    if (!dir || !*dir) dir = PDE_BENCH_BUNDLE_DIR;
    CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(dir),
                                                                static_cast<CFIndex>(std::strlen(dir)), true));
    return url ? CFBundleCreate(kCFAllocatorDefault, url.get()) : nullptr;
  }();
  return bundle;
}

// A presenter that takes the beeps and window notes quietly, as a host's transcript would,
// instead of a line on standard error for each; it counts the beeps.
size_t gBeeps = 0;
void QuietPresenter() {
  TBPresenter presenter{};
  presenter.alertShown = [](void*, AlertType, const char*, const char*) {};
  presenter.beep = [](void*, SInt16) { ++gBeeps; };
  presenter.help = [](void*, const char*, const char*, const char*) {};
  presenter.windowShown = [](void*, WindowRef, const char*) {};
  presenter.windowClosed = [](void*, WindowRef, const char*) {};
  presenter.inputExhausted = [](void*, WindowRef, const char*) {};
  TBSetPresenter(&presenter);
}

// The print dialog's side: a window with the pane area (420 by 363) and a default Print
// button, and a session with a print-settings ticket.
struct HostDialog {
  WindowRef window = nullptr;
  ControlRef pane = nullptr;
  ControlRef printButton = nullptr;

  bool make() {
    Rect bounds{100, 100, 563, 560};
    Rect paneBounds{20, 20, 383, 440};
    Rect buttonBounds{420, 360, 440, 440};
    if (CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window) != noErr) return false;
    if (CreateUserPaneControl(window, &paneBounds, 0, &pane) != noErr) return false;
    if (CreatePushButtonControl(window, &buttonBounds, CFSTR("Print"), &printButton) != noErr) return false;
    SetWindowDefaultButton(window, printButton);
    ShowWindow(window);
    return true;
  }
  void dispose() {
    if (window) DisposeWindow(window);
    window = nullptr;
    pane = printButton = nullptr;
  }
};

struct Session {
  CFRef<PMPrintSession> session;
  CFRef<PMTicketRef> ticket;
  bool make() {
    return PMCreateSession(session.out()) == kPMNoError &&
           PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()) == kPMNoError &&
           PMSessionSetPrintSettingsTicket(session.get(), ticket.get()) == kPMNoError;
  }
};

// Prolog and Initialize over the dialog; the record, or nullptr.
AccountingContext* StartPane(HostDialog& dialog, Session& session) {
  PMPDEContext context = nullptr;
  OSType creator = 0;
  CFStringRef kind = nullptr, title = nullptr;
  UInt32 h = 0, v = 0;
  if (Prolog(&context, &creator, &kind, &title, &h, &v) != noErr || !context) return nullptr;
  if (Initialize(context, nullptr, 0, dialog.pane, session.session.get()) != noErr) {
    Terminate(context, noErr);
    return nullptr;
  }
  return static_cast<AccountingContext*>(context);
}

// The pane's first Open against the same nib loaded alone.
void PaneOpen(benchmark::State& state) {
  QuietPresenter();
  if (!PaneBundle()) {
    state.SkipWithError("no bundle: set PDE_BUNDLE_DIR");
    return;
  }
  Session session;
  if (!session.make()) {
    state.SkipWithError("no session");
    return;
  }
  pairtiming::PairTimer timer;
  Clock::duration openOnly{}, teardown{};
  bool failed = false;
  for (auto _ : state) {
    HostDialog dialog;
    if (!dialog.make()) {
      state.SkipWithError("no host window");
      break;
    }
    AccountingContext* ctx = nullptr;
    timer.run(
        [&] {
          ctx = StartPane(dialog, session);
          auto t1 = Clock::now();
          if (!ctx || Open(ctx) != noErr || !ctx->panelBuilt) failed = true;
          openOnly += Clock::now() - t1;
        },
        // The peer: the nib alone.
        [&] {
          IBNibRef ref = nullptr;
          WindowRef nibWindow = nullptr;
          if (CreateNibReferenceWithCFBundle(PaneBundle(), CFSTR("Accounting"), &ref) != noErr ||
              CreateWindowFromNib(ref, CFSTR("Window"), &nibWindow) != noErr) {
            failed = true;
          } else {
            DisposeWindow(nibWindow);
          }
          if (ref) DisposeNibReference(ref);
        });
    if (ctx) {
      teardown += pairtiming::PairTimer::timed([&] {
        Close(ctx);
        Terminate(ctx, noErr);
      });
    }
    dialog.dispose();
    if (failed) {
      state.SkipWithError("Open or the nib failed");
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  timer.report(state);
  state.counters["open_us"] = Microseconds(openOnly, n);
  state.counters["close_terminate_us"] = Microseconds(teardown, n);
}
BENCHMARK(PaneOpen)->Unit(benchmark::kMicrosecond)->Apply(pairtiming::Paired);

// An open pane with accounting on and default codes, its User ID field focused and empty.
struct OpenPane {
  HostDialog dialog;
  Session session;
  AccountingContext* ctx = nullptr;
  ControlRef field = nullptr;

  bool make() {
    QuietPresenter();
    if (!PaneBundle() || !session.make() || !dialog.make()) return false;
    ctx = StartPane(dialog, session);
    if (!ctx || Open(ctx) != noErr) return false;
    // Accounting on, default codes: the fields are live and the length limit applies.
    ctx->accountingMode = 3;
    ctx->promptForEveryJob = 0;
    field = ctx->defaultUserIDField;
    if (!field) return false;
    ActivateControl(field);
    EnableControl(field);
    SetControlVisibility(field, true, false);
    return TBFocusControl(field) == noErr;
  }
  ~OpenPane() {
    if (ctx) Terminate(ctx, noErr);
    dialog.dispose();
  }
};

void KeyFilter(benchmark::State& state, SInt16 character) {
  OpenPane open;
  if (!open.make()) {
    state.SkipWithError("no open pane");
    return;
  }
  const bool refused = character == '|';
  const ControlKeyFilterResult expected = refused ? kControlKeyFilterBlockKey : kControlKeyFilterPassKey;
  const size_t beepsBefore = gBeeps;
  for (auto _ : state) {
    SInt16 keyCode = 0, charCode = character;
    EventModifiers modifiers = 0;
    ControlKeyFilterResult result = accountKeyFilter(open.field, &keyCode, &charCode, &modifiers);
    benchmark::DoNotOptimize(result);
    if (result != expected) {
      state.SkipWithError("unexpected filter answer");
      break;
    }
  }
  if (refused && gBeeps - beepsBefore != static_cast<size_t>(state.iterations())) state.SkipWithError("a refused key did not beep");
}
BENCHMARK_CAPTURE(KeyFilter, Pass, SInt16{'A'})->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(KeyFilter, Refused, SInt16{'|'})->Unit(benchmark::kNanosecond);

void TypedKey(benchmark::State& state) {
  OpenPane open;
  if (!open.make()) {
    state.SkipWithError("no open pane");
    return;
  }
  // The path is checked once: the character lands in the field and the backspace takes it out.
  auto length = [&] {
    Size size = 0;
    GetControlDataSize(open.field, kControlEntireControl, kControlEditTextTextTag, &size);
    return size;
  };
  if (TBTypeCharacter('A', nullptr) != noErr || length() != 1 || TBPressKey(kTBKeyBackspace, nullptr) != noErr ||
      length() != 0) {
    state.SkipWithError("the typed key did not reach the field");
    return;
  }
  Clock::duration typed{}, erased{};
  for (auto _ : state) {
    TBInputOutcome outcome{};
    auto t0 = Clock::now();
    OSStatus status = TBTypeCharacter('A', &outcome);
    auto t1 = Clock::now();
    OSStatus back = TBPressKey(kTBKeyBackspace, nullptr);
    auto t2 = Clock::now();
    if (status != noErr || outcome.refused || back != noErr) {
      state.SkipWithError("the key was not taken");
      break;
    }
    typed += t1 - t0;
    erased += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  state.counters["type_ns"] = Nanoseconds(typed, n);
  state.counters["backspace_ns"] = Nanoseconds(erased, n);
}
BENCHMARK(TypedKey)->Unit(benchmark::kNanosecond);

}  // namespace
