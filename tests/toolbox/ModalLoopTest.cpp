// Modal loops: ending by quit, by a dry input source and by disposal, nesting, input held back
// from windows behind a modal one, and standard alerts.
#include "ToolboxTestSupport.h"

namespace {

// Each test starts with two windows: the base fixture's window, and a movable modal dialog with
// one OK button. The dialog is created but not shown, so a test calls ShowWindow on it before
// running its loop. The input script is attached but empty until a test fills its steps.
class ModalTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Rect bounds{100, 100, 250, 400};
    ASSERT_EQ(noErr, CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &bounds, &dialog));
    SetWindowTitleWithCFString(dialog, S("Accounting").get());
    // Rect runs top, left, bottom, right in the dialog's own coordinates, so a press at {105, 205}
    // lands inside this button.
    Rect r{100, 200, 120, 280};
    ASSERT_EQ(noErr, CreatePushButtonControl(dialog, &r, S("OK").get(), &ok));
    ControlID id{FourCC("SRVa"), 1};
    SetControlID(ok, &id);
    input.Attach();
  }
  void TearDown() override {
    // A test that disposes of the dialog itself must set the field to nullptr, or this would
    // dispose of the same window a second time.
    DisposeWindow(dialog);
    WindowTest::TearDown();
  }

  // Quits the dialog's loop on a hit of its OK button.
  void QuitOnOK() {
    // The handler sits on the dialog's window target, so it compares the control with ok before
    // quitting. It returns eventNotHandledErr so that the hit still passes on to other handlers.
    // Call this before running the loop, or a click on OK will not end it.
    quitter.action = [this](EventHandlerCallRef, EventRef e) -> OSStatus {
      if (ControlFromEvent(e) == ok) {
        EXPECT_EQ(noErr, QuitAppModalLoopForWindow(dialog));
      }
      return eventNotHandledErr;
    };
    quitter.Install(GetWindowEventTarget(dialog), kEventClassControl, kEventControlHit);
  }

  WindowRef dialog = nullptr;
  ControlRef ok = nullptr;
  ScriptedInput input;
  Probe quitter;
};

TEST_F(ModalTest, LoopRunsInputUntilAHandlerQuitsIt) {
  QuitOnOK();
  ControlRef behind = Button("Print", 1);
  int stepsSeen = 0;
  // The loop takes one step at a time. The third step's click reaches the quitter, so the loop
  // must return before the fourth is taken, which is why next ends at 3 and not 4.
  input.steps = {
      [&] { ++stepsSeen; },
      // The print dialog's window is behind the modal dialog: its controls take no input.
      [&] { EXPECT_EQ(kTBWindowBlockedErr, TBClickControl(behind, nullptr)); },
      [&] { EXPECT_EQ(noErr, TBClickControl(ok, nullptr)); },
      [&] { ADD_FAILURE() << "the loop went on after the quit"; },
  };
  ShowWindow(dialog);
  EXPECT_EQ(dialog, TBFrontWindow());
  EXPECT_EQ(noErr, RunAppModalLoopForWindow(dialog));
  EXPECT_EQ(1, stepsSeen);
  EXPECT_EQ(3u, input.next);
  EXPECT_EQ(0u, TBModalLoopDepth());
  EXPECT_EQ(noErr, TBClickControl(behind, nullptr));  // input reaches it again
  // The loop is already over, so the dialog is no longer modal and a second quit is refused.
  EXPECT_EQ(errWindowNotModal, QuitAppModalLoopForWindow(dialog));
}

// While the modal dialog runs, every kind of input aimed at the window behind it (a press of
// the mouse anywhere on it, a click, a popup choice, a focus) beeps and changes nothing; the
// dialog itself takes presses as before, and after the loop the window behind does too.
TEST_F(ModalTest, InputBehindTheModalWindowBeepsAndDoesNothing) {
  QuitOnOK();
  Rect popupBounds{60, 10, 80, 150};
  ControlRef popup = nullptr;
  ASSERT_EQ(noErr, CreatePopupButtonControl(window, &popupBounds, nullptr, 0, false, 0, 0, 0, &popup));
  for (const char* item : {"Accounting", "Summary"})
    ASSERT_EQ(noErr, AppendMenuItemTextWithCFString(GetControlPopupMenuHandle(popup), S(item).get(), 0, 0, nullptr));
  // Starting at item 1 makes a choice of item 2 that slipped through show as a changed value.
  SetControl32BitValue(popup, 1);
  Rect boxBounds{90, 10, 108, 150};
  ControlRef box = nullptr;
  ASSERT_EQ(noErr, CreateCheckBoxControl(window, &boxBounds, S("Mask").get(), 0, true, &box));
  ControlRef field = Field(7, false, Rect{120, 10, 142, 150});
  std::vector<std::string> hits;
  Probe hitsBehind;
  // Records hits on the controls of the window behind; the log must still be empty once every
  // refused input has been tried.
  hitsBehind.name = "hit behind";
  hitsBehind.log = &hits;
  hitsBehind.Install(GetWindowEventTarget(window), kEventClassControl, kEventControlHit);

  struct Refused {
    const char* name;
    std::function<OSStatus()> input;
  };
  // Points are given as vertical, then horizontal: {70, 50} falls in the popup's bounds (60 to 80,
  // 10 to 150), and {-10, 100} lies above the content, on the title bar. In the first row c starts
  // as box, so finding nullptr proves that the refused press cleared it.
  const std::vector<Refused> refused = {
      {"a press on the popup", [&] { ControlRef c = box; OSStatus s = TBPressInWindow(window, Point{70, 50}, &c);
                                     EXPECT_EQ(nullptr, c); return s; }},
      {"a press on the background", [&] { ControlRef c = nullptr; return TBPressInWindow(window, Point{250, 350}, &c); }},
      {"a press on the title bar", [&] { ControlRef c = nullptr; return TBPressInWindow(window, Point{-10, 100}, &c); }},
      {"a click", [&] { return TBClickControl(box, nullptr); }},
      {"a popup choice", [&] { return TBChoosePopupItem(popup, 2, nullptr); }},
      {"a popup choice by text", [&] { return TBChoosePopupItemWithText(popup, "Summary", nullptr); }},
      {"a focus", [&] { return TBFocusControl(field); }},
      {"opening the popup's menu", [&] { OSStatus s = TBOpenPopupMenu(popup);
                                         EXPECT_EQ(nullptr, TBGetOpenPopupMenu(window, nullptr)); return s; }},
  };
  input.steps = {
      [&] {
        for (const Refused& r : refused) {
          SCOPED_TRACE(r.name);
          // Cleared for each row, so the comparison below demands exactly one beep per refused
          // input.
          presenter.lines.clear();
          EXPECT_EQ(kTBWindowBlockedErr, r.input());
          EXPECT_EQ((std::vector<std::string>{"beep"}), presenter.lines);
        }
        EXPECT_TRUE(hits.empty());
        EXPECT_EQ(1, GetControl32BitValue(popup));
        EXPECT_EQ(0, GetControl32BitValue(box));
        ControlRef focus = nullptr;
        GetKeyboardFocus(window, &focus);
        EXPECT_EQ(nullptr, focus);
        EXPECT_EQ(dialog, TBFrontWindow());
      },
      [&] {
        presenter.lines.clear();
        Rect b{};
        GetControlBounds(ok, &b);
        ControlRef pressed = nullptr;
        // Five pixels in from the button's corner gives {105, 205}. The press must report ok
        // without a beep; the click that follows gives the hit the quitter waits for.
        EXPECT_EQ(noErr, TBPressInWindow(dialog, Point{static_cast<SInt16>(b.top + 5), static_cast<SInt16>(b.left + 5)}, &pressed));
        EXPECT_EQ(ok, pressed);
        EXPECT_TRUE(presenter.lines.empty());
        EXPECT_EQ(noErr, TBClickControl(ok, nullptr));
      },
  };
  ShowWindow(dialog);
  EXPECT_EQ(noErr, RunAppModalLoopForWindow(dialog));
  EXPECT_EQ(2u, input.next);
  presenter.lines.clear();
  ControlRef pressed = nullptr;
  EXPECT_EQ(noErr, TBPressInWindow(window, Point{70, 50}, &pressed));
  EXPECT_EQ(popup, pressed);
  EXPECT_EQ(noErr, TBChoosePopupItem(popup, 2, nullptr));
  EXPECT_TRUE(presenter.lines.empty());
}

TEST_F(ModalTest, PressingRefusesBadArguments) {
  // Starts non-null so that the check after the first call shows the output is cleared even when
  // the window is refused.
  ControlRef pressed = ok;
  EXPECT_EQ(errInvalidWindowRef, TBPressInWindow(nullptr, Point{1, 1}, &pressed));
  EXPECT_EQ(nullptr, pressed);
  EXPECT_EQ(paramErr, TBPressInWindow(window, Point{1, 1}, nullptr));
  // The dialog is not shown yet: nobody can press it.
  EXPECT_EQ(kTBControlNotVisibleErr, TBPressInWindow(dialog, Point{105, 205}, &pressed));
  // Bad arguments and a hidden window are refused silently, unlike input to a window blocked by a
  // modal one.
  EXPECT_EQ(0, std::count(presenter.lines.begin(), presenter.lines.end(), "beep"));
}

TEST_F(ModalTest, LoopEndsWithAnErrorWhenTheInputRunsDry) {
  input.steps = {[] {}};
  ShowWindow(dialog);
  EXPECT_EQ(kTBInputExhaustedErr, RunAppModalLoopForWindow(dialog));
  // The source is asked twice: the first call runs the single empty step, the second finds nothing
  // left and ends the loop.
  EXPECT_EQ(2, input.calls);
  EXPECT_EQ("input exhausted: Accounting", presenter.lines.back());

  // Without any input source the loop ends at once.
  TBSetInputSource(nullptr, nullptr);
  EXPECT_EQ(kTBInputExhaustedErr, RunAppModalLoopForWindow(dialog));
}

// Both loops draw on the same script. Step one runs inside the outer loop and stays there while
// the inner loop takes steps two and three; the quit in step three lets step one finish at depth
// 1, and the outer loop then takes step four.
TEST_F(ModalTest, NestedLoopsEndInnermostFirst) {
  QuitOnOK();
  Rect bounds{150, 150, 250, 350};
  WindowRef inner = nullptr;
  ASSERT_EQ(noErr, CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &bounds, &inner));
  // Starts at a value other than noErr, so the later check proves that the inner loop returned and
  // stored its status.
  OSStatus innerStatus = 1;
  input.steps = {
      [&] {
        ShowWindow(inner);
        innerStatus = RunAppModalLoopForWindow(inner);
        EXPECT_EQ(1u, TBModalLoopDepth());
      },
      [&] { EXPECT_EQ(kTBWindowBlockedErr, TBClickControl(ok, nullptr)); },  // belongs to the outer dialog
      [&] { QuitAppModalLoopForWindow(inner); },
      [&] { TBClickControl(ok, nullptr); },
  };
  ShowWindow(dialog);
  EXPECT_EQ(noErr, RunAppModalLoopForWindow(dialog));
  EXPECT_EQ(noErr, innerStatus);
  EXPECT_EQ(4u, input.next);
  // The fixture knows nothing of this window, so the test disposes of it.
  DisposeWindow(inner);
}

TEST_F(ModalTest, DisposingTheWindowEndsItsLoop) {
  input.steps = {[&] {
                   DisposeWindow(dialog);
                   dialog = nullptr;
                 },
                 [] { ADD_FAILURE() << "the loop outlived its window"; }};
  // Keeps the old reference after the step sets dialog to nullptr; the last check needs it to show
  // that a disposed window is refused.
  WindowRef running = dialog;
  ShowWindow(running);
  EXPECT_EQ(noErr, RunAppModalLoopForWindow(running));
  EXPECT_EQ(errInvalidWindowRef, RunAppModalLoopForWindow(running));
}

TEST_F(ModalTest, StandardAlertReturnsTheButtonPressedAndGoesAway) {
  DialogRef alert = nullptr;
  ASSERT_EQ(noErr, CreateStandardAlert(kAlertStopAlert, S("Cancel Alert").get(), nullptr, nullptr, &alert));
  // Fetched before the run, because the alert is gone afterwards and its window must still be
  // tested for validity.
  WindowRef alertWindow = GetDialogWindow(alert);
  input.steps = {[&] {
    EXPECT_EQ(alertWindow, TBFrontWindow());
    ControlRef button = nullptr;
    GetWindowDefaultButton(TBFrontWindow(), &button);
    // A failed ASSERT leaves just this lambda, not the test; the alert would then run out of
    // input.
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(noErr, TBClickControl(button, nullptr));
  }};
  DialogItemIndex item = 0;
  EXPECT_EQ(noErr, RunStandardAlert(alert, nullptr, &item));
  EXPECT_EQ(kAlertStdAlertOKButton, item);
  EXPECT_FALSE(IsValidWindowPtr(alertWindow));
  EXPECT_EQ(window, TBFrontWindow());
  // An alert is told as an alert, not as a window.
  EXPECT_EQ((std::vector<std::string>{"window shown: Print", "alert: Cancel Alert"}), presenter.lines);
}

TEST_F(ModalTest, AlertButtonsAnswerReturnAndEscape) {
  AlertStdCFStringAlertParamRec param;
  // Fills the whole record first, so the cancel settings must come after it. They add the Cancel
  // button and make it the one Escape answers; OK stays the default for Return.
  GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne);
  param.cancelText = kAlertDefaultCancelText;
  param.cancelButton = kAlertStdAlertCancelButton;
  struct Case {
    TBKey key;
    DialogItemIndex item;
  };
  for (const Case& c : {Case{kTBKeyReturn, kAlertStdAlertOKButton}, Case{kTBKeyEscape, kAlertStdAlertCancelButton}}) {
    DialogRef alert = nullptr;
    ASSERT_EQ(noErr, CreateStandardAlert(kAlertCautionAlert, S("Header").get(), S("More").get(), &param, &alert));
    // Each case needs a new alert and a fresh script, since the previous run used up both.
    input = ScriptedInput{};
    input.steps = {[&] { EXPECT_EQ(noErr, TBPressKey(c.key, nullptr)); }};
    input.Attach();
    DialogItemIndex item = 0;
    EXPECT_EQ(noErr, RunStandardAlert(alert, nullptr, &item));
    EXPECT_EQ(c.item, item);
  }
}

TEST_F(ModalTest, AlertLeftUnansweredEndsWithTheInput) {
  DialogRef alert = nullptr;
  ASSERT_EQ(noErr, CreateStandardAlert(kAlertStopAlert, S("Bad Default Codes").get(), nullptr, nullptr, &alert));
  // No steps are set, so the first request for input ends the alert. The 7 shows that item is
  // really overwritten with 0, and the null window below that the alert is disposed of on this
  // error path too.
  DialogItemIndex item = 7;
  EXPECT_EQ(kTBInputExhaustedErr, RunStandardAlert(alert, nullptr, &item));
  EXPECT_EQ(0, item);
  EXPECT_EQ(nullptr, GetDialogWindow(alert));
}

}  // namespace
