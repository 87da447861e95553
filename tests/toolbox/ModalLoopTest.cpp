// Modal loops: ending by quit, by a dry input source and by disposal, nesting, input held back
// from windows behind a modal one, and standard alerts.
#include "ToolboxTestSupport.h"

namespace {

class ModalTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Rect bounds{100, 100, 250, 400};
    ASSERT_EQ(noErr, CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &bounds, &dialog));
    SetWindowTitleWithCFString(dialog, S("Accounting").get());
    Rect r{100, 200, 120, 280};
    ASSERT_EQ(noErr, CreatePushButtonControl(dialog, &r, S("OK").get(), &ok));
    ControlID id{FourCC("SRVa"), 1};
    SetControlID(ok, &id);
    input.Attach();
  }
  void TearDown() override {
    DisposeWindow(dialog);
    WindowTest::TearDown();
  }

  // Quits the dialog's loop on a hit of its OK button.
  void QuitOnOK() {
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
  EXPECT_EQ(errWindowNotModal, QuitAppModalLoopForWindow(dialog));
}

TEST_F(ModalTest, LoopEndsWithAnErrorWhenTheInputRunsDry) {
  input.steps = {[] {}};
  ShowWindow(dialog);
  EXPECT_EQ(kTBInputExhaustedErr, RunAppModalLoopForWindow(dialog));
  EXPECT_EQ(2, input.calls);
  EXPECT_EQ("input exhausted: Accounting", presenter.lines.back());

  // Without any input source the loop ends at once.
  TBSetInputSource(nullptr, nullptr);
  EXPECT_EQ(kTBInputExhaustedErr, RunAppModalLoopForWindow(dialog));
}

TEST_F(ModalTest, NestedLoopsEndInnermostFirst) {
  QuitOnOK();
  Rect bounds{150, 150, 250, 350};
  WindowRef inner = nullptr;
  ASSERT_EQ(noErr, CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &bounds, &inner));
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
  DisposeWindow(inner);
}

TEST_F(ModalTest, DisposingTheWindowEndsItsLoop) {
  input.steps = {[&] {
                   DisposeWindow(dialog);
                   dialog = nullptr;
                 },
                 [] { ADD_FAILURE() << "the loop outlived its window"; }};
  WindowRef running = dialog;
  ShowWindow(running);
  EXPECT_EQ(noErr, RunAppModalLoopForWindow(running));
  EXPECT_EQ(errInvalidWindowRef, RunAppModalLoopForWindow(running));
}

TEST_F(ModalTest, StandardAlertReturnsTheButtonPressedAndGoesAway) {
  DialogRef alert = nullptr;
  ASSERT_EQ(noErr, CreateStandardAlert(kAlertStopAlert, S("Cancel Alert").get(), nullptr, nullptr, &alert));
  WindowRef alertWindow = GetDialogWindow(alert);
  input.steps = {[&] {
    EXPECT_EQ(alertWindow, TBFrontWindow());
    ControlRef button = nullptr;
    GetWindowDefaultButton(TBFrontWindow(), &button);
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
  DialogItemIndex item = 7;
  EXPECT_EQ(kTBInputExhaustedErr, RunStandardAlert(alert, nullptr, &item));
  EXPECT_EQ(0, item);
  EXPECT_EQ(nullptr, GetDialogWindow(alert));
}

}  // namespace
