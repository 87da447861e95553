// The pane's behaviour: what setControls shows, hides, enables and moves for each mode and way of
// supplying codes; the reactions to hits on the pane's controls, delivered twice; the Print
// paths of both systems with the one prompt per Print; the prompt-mode popup and its
// placeholders; and a record that Terminate freed never being reached again.
#include "AccountingTestSupport.h"

#include <Accounting/AccountingMaps.h>
#include <Accounting/AccountingPrompt.h>
#include <CoreFoundation/CFUserNotification.h>
#include <Support/HelpBook.h>
#include <Support/SettingMaps.h>

#include "testsupport/TempFolder.h"

namespace {

using acctest::PaneFixture;

int gAlerts = 0;
CFOptionFlags countAlert(void*, CFOptionFlags, const char*, const char*, const char*, const char*, const char*) {
  ++gAlerts;
  return kCFUserNotificationDefaultResponse;
}

class EventsTest : public PaneFixture {
 protected:
  void SetUp() override {
    PaneFixture::SetUp();
    gAlerts = 0;
    CFUserNotificationAlertPresenter presenter{nullptr, countAlert};
    CFUserNotificationSetAlertPresenter(&presenter);
  }
  void TearDown() override {
    CFUserNotificationSetAlertPresenter(nullptr);
    PaneFixture::TearDown();
  }

  OSStatus choose(SInt32 number, SInt32 ticketValue) {
    ControlRef popup = control(number);
    MenuRef menu = GetControlPopupMenuRef(popup);
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
      URefCon ref = 0;
      GetMenuItemRefCon(menu, i, &ref);
      if (static_cast<SInt32>(ref) == ticketValue) {
        TBInputOutcome outcome{};
        EXPECT_EQ(TBChoosePopupItem(popup, i, &outcome), noErr);
        return outcome.hitStatus;
      }
    }
    ADD_FAILURE() << "no item carries " << ticketValue;
    return paramErr;
  }
  OSStatus click(ControlRef c) {
    TBInputOutcome outcome{};
    EXPECT_EQ(TBClickControl(c, &outcome), noErr);
    return outcome.hitStatus;
  }
  // A command sent to the print dialog's window, as the dialog sends Print.
  OSStatus sendCommand(UInt32 commandID, EventRef* keep = nullptr) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeNone, &event);
    HICommand command{};
    command.commandID = commandID;
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    OSStatus status = SendEventToEventTarget(event, GetWindowEventTarget(window));
    if (keep)
      *keep = event;
    else
      ReleaseEvent(event);
    return status;
  }
  // Default codes that pass the check silently, so a Print that is checked goes on without a
  // dialog (the check, not a prompt, is what these tests look at).
  void useCompleteDefaultCodes() {
    ctx->promptForEveryJob = 0;
    ctx->auxiliaryInterface = 0;
    ctx->accountType = 1;
    std::snprintf(ctx->defaultUserID, sizeof ctx->defaultUserID, "%s", "u1");
    setFieldText(ctx->defaultUserIDField, "u1");
  }

  static bool prompted(EventRef event) {
    Boolean marked = false;
    return GetEventParameter(event, kAccountingPromptedEventParam, typeBoolean, nullptr, sizeof marked, nullptr, &marked) ==
               noErr &&
           marked;
  }
  // The prompt-mode popup that a pane's nib may carry, inside the pane or elsewhere in the window.
  ControlRef promptModePopup(bool insidePane) {
    Rect bounds{300, 10, 320, 200};
    ControlRef popup = nullptr;
    EXPECT_EQ(CreatePopupButtonControl(window, &bounds, nullptr, -12345, false, 0, 0, 0, &popup), noErr);
    if (!GetControlPopupMenuRef(popup)) {
      MenuRef menu = nullptr;
      CreateNewMenu(0, 0, &menu);
      SetControlPopupMenuRef(popup, menu);
      ReleaseMenu(menu);
    }
    PopulatePopupButtonFromMap(bundle.get(), popup, AccountingPromptMap, kNoJobContext, 0);
    ControlID id = acctest::PaneID(201);
    SetControlID(popup, &id);
    if (insidePane) EmbedControl(popup, ctx->panelControl);
    return popup;
  }
  OSStatus choosePromptMode(ControlRef popup, SInt32 value) {
    TBInputOutcome outcome{};
    EXPECT_EQ(TBChoosePopupItem(popup, static_cast<MenuItemIndex>(value), &outcome), noErr);
    return outcome.hitStatus;
  }
};

bool sameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(EventsTest, ModesShowAndHideTheirControls) {
  open();
  const struct {
    SInt32 mode;
    bool codes, typeRow, message;
    SInt32 maxChars;
  } cases[] = {{3, true, false, false, 64}, {1, false, false, true, 64}, {2, true, true, false, 12},
               {9, true, false, false, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ctx->accountingMode = c.mode;
    setControls(ctx);
    for (ControlRef k : {ctx->promptEveryJobButton, ctx->useDefaultCodesButton, ctx->defaultUserIDField,
                         ctx->defaultAccountIDField, ctx->defaultUserIDLabel, ctx->defaultAccountIDLabel,
                         ctx->maskUserIDCheckBox, ctx->maskAccountIDCheckBox})
      EXPECT_EQ(IsControlVisible(k), c.codes);
    for (ControlRef k : {ctx->accountTypePopup, ctx->accountTypeLabel, ctx->auxiliaryInterfaceCheckBox})
      EXPECT_EQ(IsControlVisible(k), c.typeRow);
    EXPECT_EQ(IsControlVisible(ctx->noAccountingMessage), c.message);
    EXPECT_EQ(gMaxChars, c.maxChars) << "mode 1 leaves the limit as it was";
  }
}

TEST_F(EventsTest, TheAccountIDRowMovesOnceAndGoesBackExactly) {
  open();
  const Rect label = boundsOf(ctx->defaultAccountIDLabel);
  const Rect field = boundsOf(ctx->defaultAccountIDField);
  const Rect typeLabel = boundsOf(ctx->accountTypeLabel);
  ctx->accountingMode = 2;
  setControls(ctx);
  ASSERT_EQ(choose(101, 3), eventNotHandledErr);
  ASSERT_EQ(choose(101, 3), eventNotHandledErr);
  Rect movedLabel = boundsOf(ctx->defaultAccountIDLabel);
  Rect movedField = boundsOf(ctx->defaultAccountIDField);
  EXPECT_EQ(movedLabel.top, typeLabel.top);
  EXPECT_EQ(movedLabel.bottom - movedLabel.top, label.bottom - label.top);
  EXPECT_EQ(movedLabel.left, label.left);
  EXPECT_EQ(movedField.top, movedLabel.bottom + 8);
  EXPECT_EQ(movedField.bottom - movedField.top, field.bottom - field.top);
  EXPECT_EQ(movedField.right, field.right);
  // Mode 1 hides the row where it stands; it stays moved.
  ctx->accountingMode = 1;
  setControls(ctx);
  EXPECT_TRUE(sameRect(boundsOf(ctx->defaultAccountIDLabel), movedLabel));
  EXPECT_NE(ctx->savedAccountIDLabelBounds.top, 0);
  ctx->accountingMode = 2;
  setControls(ctx);
  EXPECT_TRUE(sameRect(boundsOf(ctx->defaultAccountIDLabel), label));
  EXPECT_TRUE(sameRect(boundsOf(ctx->defaultAccountIDField), field));
  EXPECT_EQ(ctx->savedAccountIDLabelBounds.top, 0);
  EXPECT_EQ(ctx->savedAccountIDFieldBounds.top, 0);
  EXPECT_TRUE(IsControlVisible(ctx->defaultAccountIDField));
}

TEST_F(EventsTest, PromptingForcesAccountTypeOne) {
  setInteger(kAccountingKeyOn, 2);
  setInteger(kAccountingKeyPrm, 0);
  setInteger(kAccountingKeyAT, 3);
  open();
  ASSERT_EQ(ctx->accountType, 3);
  EXPECT_TRUE(IsControlEnabled(ctx->accountTypePopup));
  click(ctx->promptEveryJobButton);
  EXPECT_EQ(ctx->promptForEveryJob, 1);
  EXPECT_EQ(ctx->accountType, 1);
  EXPECT_EQ(GetPopupButtonTicketValue(ctx->accountTypePopup), 1);
  EXPECT_FALSE(IsControlEnabled(ctx->accountTypePopup));
  EXPECT_EQ(GetControl32BitValue(ctx->useDefaultCodesButton), 0);
  click(ctx->useDefaultCodesButton);
  EXPECT_EQ(ctx->promptForEveryJob, 0);
  EXPECT_EQ(ctx->accountType, 1) << "turning prompting off leaves the forced type";
  EXPECT_TRUE(IsControlEnabled(ctx->accountTypePopup));
}

// The Account ID row's enabling with default codes, by mode and account type; the mask boxes are
// disabled and keep the record's values.
TEST_F(EventsTest, DefaultCodesEnableTheRowsByModeAndType) {
  open();
  ctx->maskUserID = 1;
  ctx->maskAccountID = 0;
  const struct {
    SInt32 mode, type;
    bool accountRow;
  } cases[] = {{2, 1, false}, {2, 2, true}, {2, 3, true}, {3, 1, true}, {9, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.type);
    ctx->accountingMode = c.mode;
    ctx->promptForEveryJob = 0;
    ctx->accountType = c.type;
    setControls(ctx);
    EXPECT_EQ(IsControlEnabled(ctx->defaultAccountIDField), c.accountRow);
    EXPECT_EQ(IsControlEnabled(ctx->defaultAccountIDLabel), c.accountRow);
    EXPECT_TRUE(IsControlEnabled(ctx->defaultUserIDField));
    EXPECT_FALSE(IsControlEnabled(ctx->maskUserIDCheckBox));
    EXPECT_FALSE(IsControlEnabled(ctx->maskAccountIDCheckBox));
    EXPECT_EQ(ctx->maskUserID, 1);
    EXPECT_EQ(ctx->maskAccountID, 0);
  }
}

// Every hit on a pane control reaches the handler twice (pane, then window); the reactions give
// the same record either way.
TEST_F(EventsTest, HitsOnThePaneStoreTheirChoice) {
  open();
  EXPECT_EQ(choose(101, 3), eventNotHandledErr);
  EXPECT_EQ(ctx->accountingMode, 3);
  EXPECT_EQ(click(ctx->useDefaultCodesButton), eventNotHandledErr);
  EXPECT_EQ(ctx->promptForEveryJob, 0);
  ctx->accountingMode = 2;  // the Tallimar pane has the account type row
  setControls(ctx);
  EXPECT_EQ(choose(124, 2), eventNotHandledErr);
  EXPECT_EQ(ctx->accountType, 2);
  const struct {
    SInt32 number;
    SInt32 AccountingContext::*field;
  } boxes[] = {{111, &AccountingContext::maskUserID}, {112, &AccountingContext::maskAccountID},
               {127, &AccountingContext::auxiliaryInterface}};
  ctx->promptForEveryJob = 1;
  setControls(ctx);
  for (const auto& b : boxes) {
    const SInt32 before = ctx->*b.field;
    click(control(b.number));
    EXPECT_EQ(ctx->*b.field, GetControl32BitValue(control(b.number))) << b.number;
    EXPECT_NE(ctx->*b.field, before) << b.number;
  }
  choose(101, 1);
  EXPECT_EQ(ctx->accountingMode, 1);
  EXPECT_TRUE(IsControlVisible(ctx->noAccountingMessage));
}

TEST_F(EventsTest, ChoosingDefaultCodesPutsTheStoredCodesBack) {
  setInteger(kAccountingKeyOn, 3);
  setInteger(kAccountingKeyPrm, 0);
  setText(kAccountingKeyUID, "stored-u");
  setText(kAccountingKeyAID, "stored-a");
  open();
  setFieldText(ctx->defaultUserIDField, "typed-since");
  click(ctx->useDefaultCodesButton);
  EXPECT_EQ(fieldText(ctx->defaultUserIDField), "stored-u");
  EXPECT_EQ(fieldText(ctx->defaultAccountIDField), "stored-a");
  // Going to prompting and back keeps what was typed meanwhile.
  setFieldText(ctx->defaultUserIDField, "typed-then");
  click(ctx->promptEveryJobButton);
  click(ctx->useDefaultCodesButton);
  EXPECT_EQ(fieldText(ctx->defaultUserIDField), "typed-then");
}

TEST_F(EventsTest, AHitWithAForeignSignatureChangesNothing) {
  open();
  Rect bounds{300, 10, 320, 100};
  ControlRef foreign = nullptr;
  ASSERT_EQ(CreateCheckBoxControl(window, &bounds, CFSTR("x"), 1, true, &foreign), noErr);
  ControlID id{PDE_FOUR_CHAR('O', 'T', 'H', 'R'), 111};
  SetControlID(foreign, &id);
  ctx->maskUserID = 7;
  EXPECT_EQ(click(foreign), eventNotHandledErr);
  EXPECT_EQ(ctx->maskUserID, 7);
}

// One Print prompts once: the second delivery of a checked 'ok  ' goes on untouched.
TEST_F(EventsTest, OnePrintPromptsOnce) {
  open();
  ctx->accountingMode = 3;
  useCompleteDefaultCodes();
  EventRef event = nullptr;
  EXPECT_EQ(sendCommand(kHICommandOK, &event), eventNotHandledErr) << "complete default codes let the Print go on";
  EXPECT_TRUE(prompted(event));
  // The handler seeing the same event again does not run the prompt: promptCancelled, which
  // the prompt path clears first, stays as it is.
  ctx->promptCancelled = true;
  EXPECT_EQ(accountingEventHandler(nullptr, event, ctx), eventNotHandledErr);
  EXPECT_TRUE(ctx->promptCancelled);
  ReleaseEvent(event);
  // A new Print is checked afresh.
  EXPECT_EQ(sendCommand(kHICommandOK, &event), eventNotHandledErr);
  EXPECT_TRUE(prompted(event));
  EXPECT_FALSE(ctx->promptCancelled);
  ReleaseEvent(event);
}

// Which Print path prompts on each system and mode.
TEST_F(EventsTest, PrintPromptsFromTheCommandOrTheHitBySystem) {
  const struct {
    SInt32 major, minor, mode;
    bool commandPrompts, hitPrompts;
  } cases[] = {{10, 5, 3, true, false}, {10, 5, 1, false, false}, {10, 4, 3, false, true}, {10, 4, 1, false, false},
               {10, 6, 2, true, false}};
  open();
  useCompleteDefaultCodes();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " mode " << c.mode);
    TBSetSystemVersion(c.major, c.minor, 0);
    support::ResetSystemVersionAnswers();
    ctx->accountingMode = c.mode;
    EventRef event = nullptr;
    EXPECT_EQ(sendCommand(kHICommandOK, &event), eventNotHandledErr);
    EXPECT_EQ(prompted(event), c.commandPrompts);
    ReleaseEvent(event);
    CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, kEventAttributeNone, &event);
    ControlRef button = printButton;
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof button, &button);
    EXPECT_EQ(SendEventToEventTarget(event, GetControlEventTarget(printButton)), eventNotHandledErr);
    EXPECT_EQ(prompted(event), c.hitPrompts);
    ReleaseEvent(event);
  }
}

TEST_F(EventsTest, HelpOpensTheAccountingPageWhicheverPaneIsShown) {
  start();  // the pane is never opened: the window installation answers
  ctx->helpBundle = nullptr;
  EXPECT_EQ(sendCommand(PDE_FOUR_CHAR('h', 'e', 'l', 'p')), DisplayHelp(nullptr, CFSTR("Mac_topics/M_accounting_dialog.htm"), nullptr));
  EXPECT_NE(sendCommand(PDE_FOUR_CHAR('h', 'e', 'l', 'p')), eventNotHandledErr);
  EXPECT_EQ(sendCommand(PDE_FOUR_CHAR('a', 'b', 'c', 'd')), eventNotHandledErr);
}

// The prompt-mode popup acts at its first delivery; the color alert shows once per choice.
TEST_F(EventsTest, PromptModePopupActsOncePerHit) {
  open();
  ControlRef popup = promptModePopup(true);
  ctx->accountingMode = 3;
  ctx->promptForEveryJob = 1;
  setControls(ctx);
  EXPECT_EQ(choosePromptMode(popup, 3), eventNotHandledErr);
  EXPECT_EQ(gAlerts, 1);
  EXPECT_EQ(ctx->promptMode, 3);
  EXPECT_EQ(GetControl32BitValue(ctx->maskUserIDCheckBox), 1);
  EXPECT_EQ(choosePromptMode(popup, 1), eventNotHandledErr);
  EXPECT_EQ(ctx->promptMode, 1);
  EXPECT_EQ(GetControl32BitValue(ctx->maskUserIDCheckBox), 0);
  EXPECT_EQ(GetControl32BitValue(ctx->maskAccountIDCheckBox), 0);
  EXPECT_EQ(ctx->maskUserID, 1) << "only the boxes change, not the record";
  EXPECT_EQ(gAlerts, 1);
}

TEST_F(EventsTest, APromptModeHitDeliveredOnceSkipsTheNext) {
  open();
  ControlRef outside = promptModePopup(false);
  choosePromptMode(outside, 2);
  EXPECT_EQ(ctx->promptMode, 2);
  choosePromptMode(outside, 4);
  EXPECT_EQ(ctx->promptMode, 2) << "the toggle left set skips this hit";
  choosePromptMode(outside, 4);
  EXPECT_EQ(ctx->promptMode, 4);
}

// The placeholders after a prompt-mode choice, by what the two fields read.
TEST_F(EventsTest, PlaceholdersFollowThePromptMode) {
  open();
  ControlRef popup = promptModePopup(true);
  const struct {
    SInt32 mode;
    const char *user, *account, *userAfter, *accountAfter;
  } cases[] = {
      {2, "(Required)", "(Required)", "(Optional)", "(Optional)"},
      {5, "(Required)", "(Required)", "(Optional)", "(Optional)"},
      {2, "(Required)", "acc", "(Required)", "acc"},
      {4, "usr", "(Required)", "usr", "(Optional)"},
      {2, "usr", "acc", "usr", "acc"},
      {1, "(Optional)", "(Optional)", "(Required)", "(Required)"},
      {1, "usr", "(Optional)", "usr", "(Required)"},
      {1, "(Required)", "acc", "(Required)", "acc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.user << " " << c.account);
    // Start from another value so that the choice is a change.
    ctx->promptMode = 0;
    setFieldText(ctx->defaultUserIDField, c.user);
    setFieldText(ctx->defaultAccountIDField, c.account);
    choosePromptMode(popup, c.mode);
    EXPECT_EQ(ctx->promptMode, c.mode);
    EXPECT_EQ(fieldText(ctx->defaultUserIDField), c.userAfter);
    EXPECT_EQ(fieldText(ctx->defaultAccountIDField), c.accountAfter);
    EXPECT_STREQ(ctx->savedUserIDText, c.user);
    EXPECT_STREQ(ctx->savedAccountIDText, c.account);
  }
}

// After Terminate the pane's controls stay in the window: hits, draws and typing reach no freed
// record (run under the address sanitizer build), and gContext names the newest live record.
TEST_F(EventsTest, TerminateRemovesTheInstallationsOfItsRecord) {
  open();
  EventHandlerRef installations[] = {ctx->windowHandlerRef, ctx->panelHandlerRef, ctx->drawHandlerRef};
  for (EventHandlerRef ref : installations) ASSERT_NE(ref, nullptr);
  ControlRef popup = ctx->accountingPopup;
  ControlRef field = ctx->defaultUserIDField;
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
  ctx = nullptr;
  EXPECT_EQ(gContext, nullptr);
  for (EventHandlerRef ref : installations) EXPECT_EQ(RemoveEventHandler(ref), paramErr) << "still installed";
  ControlKeyFilterUPP filter = nullptr;
  Size got = 0;
  GetControlData(field, kControlEntireControl, kControlEditTextKeyFilterTag, sizeof filter, &filter, &got);
  EXPECT_EQ(filter, nullptr);
  TBInputOutcome outcome{};
  TBChoosePopupItem(popup, 2, &outcome);
  testsupport::TempFolder folder;
  EXPECT_EQ(TBWriteWindowPNG(window, folder.file("after.png").c_str()), noErr);
  EXPECT_EQ(sendCommand(kHICommandOK), eventNotHandledErr);
}

TEST(LiveRecords, gContextNamesTheNewestLiveRecord) {
  auto prolog = [] {
    PMPDEContext context = nullptr;
    OSType creator = 0;
    CFStringRef kind = nullptr, title = nullptr;
    UInt32 h = 0, v = 0;
    EXPECT_EQ(Prolog(&context, &creator, &kind, &title, &h, &v), noErr);
    return static_cast<AccountingContext*>(context);
  };
  AccountingContext* a = prolog();
  AccountingContext* b = prolog();
  AccountingContext* c = prolog();
  EXPECT_EQ(gContext, c);
  Terminate(c, noErr);
  EXPECT_EQ(gContext, b);
  Terminate(a, noErr);
  EXPECT_EQ(gContext, b) << "an older record's end leaves the newest";
  AccountingContext* d = prolog();
  EXPECT_EQ(gContext, d);
  Terminate(d, noErr);
  EXPECT_EQ(gContext, b);
  Terminate(b, noErr);
  EXPECT_EQ(gContext, nullptr);
}

}  // namespace
