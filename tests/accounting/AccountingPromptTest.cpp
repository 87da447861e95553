// The accounting prompt driven as a user drives it: each test runs RunModalAccountingDialog over
// the bundle's nib with a scripted input source (every script ends, so no loop can hang) and
// looks at the dialog from inside its modal loop, then at the record afterwards.
#include <Accounting/AccountingPrompt.h>
#include <Plugin/AccountingContext.h>

#include "resources/ResourcesTestSupport.h"
#include "toolbox/ToolboxTestSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The lookup's result code is dropped on purpose: the reference stays null when no control carries
// the ID, and tests use that null to prove that a row is absent.
ControlRef Find(WindowRef w, SInt32 id) {
  ControlID cid{FourCC("SRVa"), id};
  ControlRef c = nullptr;
  GetControlByID(w, &cid, &c);
  return c;
}

// The copied title belongs to the caller. The CFRef takes it over, and the returned string is
// built before the CFRef releases it.
std::string Title(WindowRef w) {
  CFStringRef title = nullptr;
  CopyWindowTitleAsCFString(w, &title);
  CFRef<CFStringRef> owned(title);
  return Str(title);
}

// Writes the bytes straight into the control, so no key event reaches the dialog. Steps that fill
// fields this way call setAccountingPromptControls afterwards to have OK re-evaluated. A failed
// ASSERT here leaves only this helper; the calling test goes on.
void SetText(ControlRef c, const std::string& utf8) {
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(noErr, SetControlData(c, kControlEntireControl, kControlEditTextTextTag, static_cast<Size>(utf8.size()),
                                  utf8.data()));
}

// Taking the array by reference keeps its size in the type, so sizeof gives the whole buffer. A
// longer text is cut and still ends in a zero byte.
void SetCode(char (&buffer)[kAccountingTextBufferSize], const char* text) {
  std::snprintf(buffer, sizeof buffer, "%s", text);
}

// Owns the record that the prompt works on and the script that drives it. A test changes the
// record, hands its steps to Run, and each step then executes inside the dialog's modal loop. What
// the dialog did is read back from the steps' own expectations, from the record, and from the
// lines that the presenter collected.
class Prompt : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    bundle = testsupport::OpenAccountingBundle();
    ASSERT_TRUE(bundle) << "PDE_BUNDLE_DIR names no bundle";
    ctx.pluginBundle = bundle.get();
    // The starting record has mode 3, account type 1 and prompting for every job, which opens the
    // plain "Accounting" window and needs both codes before OK is enabled. Tests set only the
    // fields in which they differ.
    ctx.accountingMode = 3;
    ctx.accountType = 1;
    ctx.promptMode = 1;
    ctx.promptForEveryJob = 1;
    // Recognisable old values let a test tell "the job codes were left alone" from "the job codes
    // were emptied".
    SetCode(ctx.jobUserID, "old-user");
    SetCode(ctx.jobAccountID, "old-account");
    savedContext = gContext;
    gContext = &ctx;  // the key filter reads the newest record's mode
    input.Attach();
    presenter.lines.clear();  // the print dialog's window was shown
  }
  void TearDown() override {
    // The record is the fixture's own, never terminated: the image manager that the Alert's
    // error icon made goes here.
    if (ctx.imageManager) DeleteImageImportManager(ctx.imageManager);
    ctx.imageManager = nullptr;
    // The global must stop pointing at ctx before the fixture, and the record inside it, is
    // destroyed.
    gContext = savedContext;
    WindowTest::TearDown();
  }

  // Runs the prompt with the steps; the input runs dry after them.
  OSStatus Run(std::vector<std::function<void()>> steps) {
    input.steps = std::move(steps);
    // Starting again at the first step lets one test call Run many times, as the table-driven
    // tests do.
    input.next = 0;
    OSStatus status = RunModalAccountingDialog(&ctx);
    // These pointers refer to controls of a window that is gone once the call returns. The same
    // record goes into the next Run, so a pointer left behind would dangle there.
    EXPECT_EQ(nullptr, ctx.promptWindow) << "the prompt's window outlived the call";
    EXPECT_EQ(nullptr, ctx.enterAtDeviceButton);
    EXPECT_EQ(nullptr, ctx.auxInfoNote);
    EXPECT_EQ(nullptr, ctx.enterNowButton);
    EXPECT_EQ(nullptr, ctx.errorIcon);
    EXPECT_EQ(nullptr, ctx.alertMessageText);
    // A depth above zero would mean that a modal loop was entered and not left.
    EXPECT_EQ(0u, TBModalLoopDepth());
    return status;
  }

  // The control is looked up when the step runs, not when the script is built, because the window
  // does not exist until Run has opened it. The target is whichever window is in front at that
  // moment.
  static std::function<void()> Click(SInt32 id) {
    return [id] {
      ControlRef c = Find(TBFrontWindow(), id);
      ASSERT_NE(nullptr, c) << "no control " << id << " in the front window";
      EXPECT_EQ(noErr, TBClickControl(c, nullptr)) << id;
    };
  }
  // Goes through focus and simulated typing, unlike SetText, so the dialog reacts as it does to a
  // user. The lambda keeps only the pointer, so the text must outlive the script; string literals
  // do.
  static std::function<void()> Type(SInt32 id, const char* text) {
    return [id, text] {
      ControlRef c = Find(TBFrontWindow(), id);
      ASSERT_NE(nullptr, c);
      ASSERT_EQ(noErr, TBFocusControl(c));
      ASSERT_EQ(noErr, TBTypeText(text));
    };
  }
  // Presses the default button of the front window (the stop alert after a Cancel).
  static std::function<void()> Dismiss() {
    // Finds the button through the window's default button, so the step needs no control ID from
    // the alert.
    return [] {
      ControlRef button = nullptr;
      GetWindowDefaultButton(TBFrontWindow(), &button);
      ASSERT_NE(nullptr, button);
      EXPECT_EQ(noErr, TBClickControl(button, nullptr));
    };
  }
  // Cancel and the stop alert's button: the steps that end a dialog that a test only looks at.
  void AppendCancel(std::vector<std::function<void()>>& steps) {
    // The order matters: Cancel closes the prompt first, and only then is the stop alert the front
    // window whose button Dismiss presses.
    steps.push_back(Click(2));
    steps.push_back(Dismiss());
  }

  // Default-code fields of the pane in the print dialog's window.
  void PaneFields(const char* user, const char* account) {
    // The second field gets a rectangle of its own, from 70 down to 92, to keep it apart from the
    // first. Another call points the record at new fields, so a loop can change the pane between
    // cases.
    ctx.defaultUserIDField = Field(122, true);
    ctx.defaultAccountIDField = Field(126, true, Rect{70, 10, 92, 200});
    SetText(ctx.defaultUserIDField, user);
    SetText(ctx.defaultAccountIDField, account);
  }

  // Reads the expected text from the bundle itself, so the comparison does not depend on the
  // wording or the language. The "?" would show up in a failure if the key were absent.
  std::string CancelAlertText() {
    CFRef<CFStringRef> text(CFBundleCopyLocalizedString(bundle.get(), CFSTR("Cancel Alert"), CFSTR("?"), nullptr));
    return Str(text.get());
  }

  // Holds the reference that ctx.pluginBundle borrows, so it has to live as long as the record is
  // in use.
  CFRef<CFBundleRef> bundle;
  // Value-initialised, so the control pointers, codes and flags that SetUp does not mention start
  // out null, empty or zero.
  AccountingContext ctx{};
  AccountingContext* savedContext = nullptr;
  ScriptedInput input;
};

// ---- pure rules --------------------------------------------------------------------------------

TEST(PromptRules, WindowAndJobCodeLimitFollowTheRecord) {
  // The limit depends on the mode alone: 12 for mode 2, 64 for modes 3 and 9, 79 for mode 1,
  // whatever the auxiliary value. The window name depends on both, and only an auxiliary value of
  // exactly 1 selects an "FDI" window: mode 2 with 5 still gives "Tallimar".
  struct Case {
    SInt32 mode;
    SInt32 aux;
    const char* window;
    size_t limit;
  } cases[] = {
      {3, 0, "Accounting", 64}, {9, 0, "Accounting", 64}, {2, 0, "Tallimar", 12}, {3, 1, "FDI", 64},
      {9, 1, "FDI", 64},        {2, 1, "FDI Tallimar", 12}, {1, 0, "Accounting", 79}, {2, 5, "Tallimar", 12},
  };
  for (const Case& c : cases) {
    AccountingContext record{};
    record.accountingMode = c.mode;
    record.auxiliaryInterface = c.aux;
    EXPECT_EQ(c.window, Str(accountingPromptWindowName(&record))) << c.mode << "/" << c.aux;
    EXPECT_EQ(c.limit, accountingJobCodeLimit(&record)) << c.mode;
  }
}

// ---- the windows -------------------------------------------------------------------------------

TEST_F(Prompt, WindowCarriesTheRowsOfItsModeAndDevice) {
  // The account type row belongs to mode 2. The device row needs mode 2 and the auxiliary device
  // together, so mode 9 with the device shows neither.
  struct Case {
    SInt32 mode;
    SInt32 aux;
    bool typeRow;
    bool deviceRow;
  } cases[] = {{3, 0, false, false}, {2, 0, true, false}, {9, 1, false, false}, {2, 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " aux " << c.aux);
    ctx.accountingMode = c.mode;
    ctx.auxiliaryInterface = c.aux;
    std::vector<std::function<void()>> steps = {[&] {
      WindowRef w = TBFrontWindow();
      ASSERT_EQ(ctx.promptWindow, w);
      // The title is "Accounting" in all four cases, though the nib windows have different names,
      // so it cannot tell the windows apart; the rows below do.
      EXPECT_EQ("Accounting", Title(w));
      EXPECT_EQ(c.typeRow, Find(w, 505) != nullptr);
      EXPECT_EQ(c.deviceRow, ctx.enterAtDeviceButton != nullptr && ctx.enterNowButton != nullptr);
      if (c.typeRow) {
        ControlRef popup = Find(w, 505);
        // Three items, one for each account type, with the first chosen because the fixture's
        // account type is 1.
        EXPECT_EQ(3, GetControl32BitMaximum(popup));
        EXPECT_EQ(1, GetControl32BitValue(popup));
      }
      std::filesystem::create_directories("prompt-render");
      // Named after the nib window, so the four cases write four different pictures.
      std::string name = "prompt-render/" + Str(accountingPromptWindowName(&ctx)) + ".png";
      EXPECT_EQ(noErr, TBWriteWindowPNG(w, name.c_str()));
    }};
    AppendCancel(steps);
    // A cancelled prompt returns noErr. A confirmed one returns eventNotHandledErr, so a caller
    // must not read noErr as "go on with these codes".
    EXPECT_EQ(noErr, Run(steps));
  }
}

TEST_F(Prompt, FieldCountsAsPrefilledOnlyWhenItHoldsText) {
  // The field's text and the state of OK are decided separately. Pane text beats the stored code.
  // An empty pane field, or no pane at all, shows the stored code but leaves OK disabled. A pane
  // field whose text cannot be read falls back to the stored code, and then a non-empty one does
  // enable OK.
  enum PaneState { kNoPane, kPaneText, kPaneEmpty, kPaneUnreadable };
  struct Case {
    const char* name;
    PaneState pane;
    const char* stored;
    const char* shown;
    bool okEnabled;
  } cases[] = {
      {"pane fields with text", kPaneText, "stored", "typed", true},
      {"pane fields empty", kPaneEmpty, "stored", "stored", false},
      {"pane never opened", kNoPane, "stored", "stored", false},
      {"pane fields unreadable, stored codes", kPaneUnreadable, "stored", "stored", true},
      {"pane fields unreadable, no stored codes", kPaneUnreadable, "", "", false},
  };
  ctx.maskUserID = ctx.maskAccountID = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left its pane fields in the record; "pane never opened" needs both
    // pointers null.
    ctx.defaultUserIDField = ctx.defaultAccountIDField = nullptr;
    if (c.pane == kPaneText) PaneFields("typed", "typed");
    if (c.pane == kPaneEmpty) PaneFields("", "");
    if (c.pane == kPaneUnreadable) {
      // A user pane has no text to give.
      ctx.defaultUserIDField = Pane();
      ctx.defaultAccountIDField = Pane();
    }
    SetCode(ctx.defaultUserID, c.stored);
    SetCode(ctx.defaultAccountID, c.stored);
    std::vector<std::function<void()>> steps = {[&] {
      WindowRef w = TBFrontWindow();
      EXPECT_EQ(c.shown, FieldText(Find(w, 501)));
      EXPECT_EQ(c.shown, FieldText(Find(w, 503)));
      EXPECT_EQ(c.okEnabled, IsControlEnabled(Find(w, 1)));
    }};
    AppendCancel(steps);
    Run(steps);
  }
}

TEST_F(Prompt, MaskedFieldIsANewPasswordFieldOverTheHiddenNibField) {
  struct Case {
    SInt32 maskUser, maskAccount, promptEveryJob, promptMode;
    bool userMasked, accountMasked;
  } cases[] = {
      {1, 1, 1, 1, true, true},
      {1, 0, 1, 1, true, false},
      {0, 1, 1, 1, false, true},
      {0, 0, 1, 1, false, false},
      // Default codes with the auxiliary device and no prompt mode: nothing is masked.
      {1, 1, 0, 0, false, false},
  };
  // Made once and shared by all the cases, so the codes shown must come out the same whichever
  // field kinds the dialog puts in place.
  PaneFields("user-code", "account-code");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maskUser << c.maskAccount << c.promptEveryJob << c.promptMode);
    ctx.maskUserID = c.maskUser;
    ctx.maskAccountID = c.maskAccount;
    ctx.promptForEveryJob = c.promptEveryJob;
    ctx.promptMode = c.promptMode;
    // With prompting off and no auxiliary device, the default codes would be checked instead, and
    // these codes would pass without opening a window. Setting the device keeps the prompt window
    // in that case.
    ctx.auxiliaryInterface = c.promptEveryJob ? 0 : 1;
    std::vector<std::function<void()>> steps = {[&] {
      WindowRef w = TBFrontWindow();
      struct Row {
        SInt32 field, hidden;
        bool masked;
      } rows[] = {{501, kMaskedUserIDFieldID, c.userMasked}, {503, kMaskedAccountIDFieldID, c.accountMasked}};
      for (const Row& row : rows) {
        // When a row is masked, the password field answers to the usual ID and the nib's own field
        // to the hidden one. Code that looks up 501 or 503 thus reaches the field in use either
        // way.
        ControlRef field = Find(w, row.field);
        ASSERT_NE(nullptr, field);
        EXPECT_STREQ(row.masked ? "password" : "edittext", TBControlKindName(field)) << row.field;
        ControlRef nibField = Find(w, row.hidden);
        EXPECT_EQ(row.masked, nibField != nullptr) << row.hidden;
        if (nibField) {
          EXPECT_FALSE(IsControlVisible(nibField));
          EXPECT_STREQ("edittext", TBControlKindName(nibField));
          Rect a{}, b{};
          GetControlBounds(field, &a);
          GetControlBounds(nibField, &b);
          // A Rect is four 16-bit integers with no padding, so comparing the bytes compares the
          // four edges.
          EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
        }
        // The key filter sits on the field in place.
        ControlKeyFilterUPP filter = nullptr;
        GetControlData(field, kControlEntireControl, kControlEditTextKeyFilterTag, sizeof filter, &filter, nullptr);
        EXPECT_NE(nullptr, filter);
      }
      // The password field hides the text only on screen; reading it gives the real code,
      // prefilled from the pane.
      EXPECT_EQ("user-code", FieldText(Find(w, 501)));
      std::filesystem::create_directories("prompt-render");
      if (c.userMasked && c.accountMasked) {
        EXPECT_EQ(noErr, TBWriteWindowPNG(w, "prompt-render/Accounting-masked.png"));
      }
    }};
    AppendCancel(steps);
    Run(steps);
  }
}

TEST_F(Prompt, TypedCodesInMaskedFieldsBecomeTheJobCodes) {
  ctx.maskUserID = ctx.maskAccountID = 1;
  // eventNotHandledErr is what a prompt confirmed with OK returns, and only then are the typed
  // codes expected in the record.
  EXPECT_EQ(eventNotHandledErr, Run({Type(501, "alice"), Type(503, "A-17"), Click(1)}));
  EXPECT_STREQ("alice", ctx.jobUserID);
  EXPECT_STREQ("A-17", ctx.jobAccountID);
  EXPECT_FALSE(ctx.promptCancelled);
}

TEST_F(Prompt, OKFollowsTheNeededCodes) {
  struct Case {
    // Modes 3 and 9 need both codes even with account type 1. In mode 2, type 1 is content with
    // the User ID, while type 2 needs the Account ID as well. Enter at Device lifts the need for
    // codes, but only in the window that offers it, so mode 2 with the device passes with both
    // fields empty.
    SInt32 mode, accountType, aux, enterAtDevice;
    const char* user;
    const char* account;
    bool ok;
  } cases[] = {
      {3, 1, 0, 0, "u", "", false},   {3, 1, 0, 0, "u", "a", true}, {3, 1, 0, 0, "", "a", false},
      {9, 1, 0, 0, "u", "", false},   {2, 1, 0, 0, "u", "", true},  {2, 2, 0, 0, "u", "", false},
      {2, 3, 0, 0, "u", "a", true},   {2, 1, 1, 1, "", "", true},   {2, 2, 1, 0, "u", "", false},
      // enterAtDevice from the ticket in "FDI", which offers no Enter at Device: codes needed.
      {3, 1, 1, 1, "", "", false},    {3, 1, 1, 1, "u", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.accountType << " aux " << c.aux << " ead "
                                    << c.enterAtDevice << " [" << c.user << "][" << c.account << "]");
    ctx.accountingMode = c.mode;
    ctx.accountType = c.accountType;
    ctx.auxiliaryInterface = c.aux;
    ctx.enterAtDevice = c.enterAtDevice;
    std::vector<std::function<void()>> steps = {[&] {
      WindowRef w = TBFrontWindow();
      SetText(Find(w, 501), c.user);
      SetText(Find(w, 503), c.account);
      // SetText raises no key event, so the evaluation that a keystroke would start is called
      // directly.
      setAccountingPromptControls(&ctx);
      EXPECT_EQ(c.ok, IsControlEnabled(Find(w, 1)));
    }};
    AppendCancel(steps);
    Run(steps);
  }
}

TEST_F(Prompt, KeyReleaseReevaluatesOK) {
  // Looking and typing alternate as separate steps, so each look sees the state after the dialog
  // has handled the keys before it. The Account ID is the single letter "a": one Backspace empties
  // it, and OK has to go off again.
  std::vector<std::function<void()>> steps = {
      [&] { EXPECT_FALSE(IsControlEnabled(Find(TBFrontWindow(), 1))); },
      Type(501, "u"),
      [&] { EXPECT_FALSE(IsControlEnabled(Find(TBFrontWindow(), 1))); },
      Type(503, "a"),
      [&] { EXPECT_TRUE(IsControlEnabled(Find(TBFrontWindow(), 1))); },
      [&] { ASSERT_EQ(noErr, TBPressKey(kTBKeyBackspace, nullptr)); },
      [&] { EXPECT_FALSE(IsControlEnabled(Find(TBFrontWindow(), 1))); },
  };
  AppendCancel(steps);
  Run(steps);
}

TEST_F(Prompt, AccountTypeRowFollowsThePopupInModeTwo) {
  ctx.accountingMode = 2;
  struct Case {
    SInt32 typeAtStart;
    bool rowEnabledAtStart;
  } cases[] = {{1, false}, {2, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeAtStart);
    // Choosing an item in the popup writes the record, so the type has to be set again for every
    // case.
    ctx.accountType = c.typeAtStart;
    std::vector<std::function<void()>> steps = {
        [&] {
          WindowRef w = TBFrontWindow();
          EXPECT_EQ(c.rowEnabledAtStart, IsControlEnabled(Find(w, 503)));
          EXPECT_EQ(c.rowEnabledAtStart, IsControlEnabled(Find(w, 502)));
          // The popup's item number is the account type: item 2 gives type 2. The record and the
          // Account ID row change at once, without waiting for OK.
          ASSERT_EQ(noErr, TBChoosePopupItem(Find(w, 505), 2, nullptr));  // General Account
          EXPECT_EQ(2, ctx.accountType);
          EXPECT_TRUE(IsControlEnabled(Find(w, 503)));
        },
        Type(501, "u"),
        [&] { EXPECT_FALSE(IsControlEnabled(Find(TBFrontWindow(), 1))) << "the Account ID is needed now"; },
        Type(503, "a"),
        Click(1),
    };
    EXPECT_EQ(eventNotHandledErr, Run(steps));
    EXPECT_STREQ("u", ctx.jobUserID);
    EXPECT_STREQ("a", ctx.jobAccountID);
  }
}

// The limits count bytes of UTF-8, not characters. Eight "ä" are 16 bytes and the limit of 12
// keeps six. "abcdefghijk€" is 11 + 3 bytes; a cut at 12 would fall inside the euro sign, so the
// whole sign goes and 11 bytes stay. In mode 3, 30 letters and eleven 3-byte characters make 63
// bytes, and a twelfth would reach 66, over the limit of 64.
TEST_F(Prompt, JobCodesAreCutToTheModesLimitOnACharacterBoundary) {
  struct Case {
    SInt32 mode;
    std::string typed;
    std::string kept;
  } cases[] = {
      {2, "ääääääää", "ääääää"},
      {2, "abcdefghijk€", "abcdefghijk"},
      {2, "short", "short"},
      {3, std::string(30, 'x') + "日日日日日日日日日日日日", std::string(30, 'x') + "日日日日日日日日日日日"},
      {9, std::string(70, 'y'), std::string(64, 'y')},
      // A mode no pane sets a limit for keeps what the buffer holds.
      {4, std::string(90, 'z'), std::string(79, 'z')},
  };
  // In mode 2, type 1 would leave the Account ID row disabled; type 2 puts both codes to use in
  // all the modes tested.
  ctx.accountType = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ctx.accountingMode = c.mode;
    std::vector<std::function<void()>> steps = {
        [&] {
          WindowRef w = TBFrontWindow();
          SetText(Find(w, 501), c.typed);
          SetText(Find(w, 503), c.typed);
          // OK starts out disabled, since there are no default codes here, and filling the fields
          // through SetText does not enable it. Without this call the click in the next step would
          // have no enabled button.
          setAccountingPromptControls(&ctx);
        },
        Click(1),
    };
    EXPECT_EQ(eventNotHandledErr, Run(steps));
    EXPECT_EQ(c.kept, std::string(ctx.jobUserID));
    EXPECT_EQ(c.kept, std::string(ctx.jobAccountID));
  }
}

// ---- ways out --------------------------------------------------------------------------------

TEST_F(Prompt, CancelKeepsTheJobCodesAndShowsTheStopAlert) {
  ctx.maskUserID = 1;
  std::vector<std::function<void()>> steps = {
      Type(501, "typed"), Type(503, "typed"), Click(2),
      [&] {
        EXPECT_EQ(nullptr, ctx.promptWindow) << "the dialog closes before the stop alert";
        EXPECT_NE(nullptr, TBFrontWindow());
      },
      Dismiss()};
  EXPECT_EQ(noErr, Run(steps));
  EXPECT_TRUE(ctx.promptCancelled);
  EXPECT_STREQ("old-user", ctx.jobUserID);
  EXPECT_STREQ("old-account", ctx.jobAccountID);
  // The whole list is compared, so the order is tested too: the window closes before the alert
  // appears, and nothing else is shown.
  std::vector<std::string> expected = {"window shown: Accounting", "window closed: Accounting",
                                       "alert: " + CancelAlertText()};
  EXPECT_EQ(expected, presenter.lines);
  // "typed" is the text entered in both fields, so finding it in a line would mean that a code had
  // leaked into what the presenter records.
  for (const std::string& line : presenter.lines) EXPECT_EQ(std::string::npos, line.find("typed")) << line;
}

TEST_F(Prompt, EscapeCancelsLikeTheCancelButton) {
  // The script ends with Dismiss because Escape leads to the same stop alert as the Cancel button.
  EXPECT_EQ(noErr, Run({Type(501, "u"), [] { ASSERT_EQ(noErr, TBPressKey(kTBKeyEscape, nullptr)); }, Dismiss()}));
  EXPECT_TRUE(ctx.promptCancelled);
  EXPECT_STREQ("old-user", ctx.jobUserID);
}

TEST_F(Prompt, EnterAtDeviceEndsWithModeOneAndReadsNoCodes) {
  // Mode 2 with the auxiliary device is the combination whose window offers Enter at Device.
  ctx.accountingMode = 2;
  ctx.auxiliaryInterface = 1;
  std::vector<std::function<void()>> steps = {
      Type(501, "typed"),
      Click(600),
      [&] {
        WindowRef w = TBFrontWindow();
        // The click changes the record straight away, before OK. The two buttons exclude each
        // other: 600 goes on and 602 goes off.
        EXPECT_EQ(1, ctx.enterAtDevice);
        EXPECT_EQ(1, GetControl32BitValue(Find(w, 600)));
        EXPECT_EQ(0, GetControl32BitValue(Find(w, 602)));
        EXPECT_TRUE(IsControlEnabled(Find(w, 601)));
        // All the controls of the code rows go off, including the account type popup 505, while
        // 601 of the device row stays enabled.
        for (SInt32 id = 500; id <= 505; ++id) EXPECT_FALSE(IsControlEnabled(Find(w, id))) << id;
        EXPECT_TRUE(IsControlEnabled(Find(w, 1)));
        std::filesystem::create_directories("prompt-render");
        EXPECT_EQ(noErr, TBWriteWindowPNG(w, "prompt-render/FDI Tallimar-at-device.png"));
      },
      Click(1),
  };
  EXPECT_EQ(eventNotHandledErr, Run(steps));
  // On OK the mode turns from 2 into 1, the value that AccountingMap pairs with "None". The User
  // ID typed before the choice is dropped and the old job codes remain.
  EXPECT_EQ(1, ctx.accountingMode);
  EXPECT_STREQ("old-user", ctx.jobUserID);
  EXPECT_STREQ("old-account", ctx.jobAccountID);
}

TEST_F(Prompt, EnterNowAfterEnterAtDeviceReadsTheCodes) {
  ctx.accountingMode = 2;
  ctx.auxiliaryInterface = 1;
  // The choice is already on when the window opens, so the fields start disabled and a click on
  // 602 must enable them before anything can be typed.
  ctx.enterAtDevice = 1;
  std::vector<std::function<void()>> steps = {
      [&] { EXPECT_FALSE(IsControlEnabled(Find(TBFrontWindow(), 501))); },
      Click(602),
      Type(501, "now"),
      Click(1),
  };
  EXPECT_EQ(eventNotHandledErr, Run(steps));
  EXPECT_EQ(0, ctx.enterAtDevice);
  // The choice of Enter Now has to keep the mode as it was; only an OK with Enter at Device turns
  // it into 1.
  EXPECT_EQ(2, ctx.accountingMode);
  EXPECT_STREQ("now", ctx.jobUserID);
}

TEST_F(Prompt, EnterAtDeviceFromTheTicketIsNotHonouredWhereItIsNotOffered) {
  ctx.accountingMode = 3;
  ctx.auxiliaryInterface = 1;  // the "FDI" window
  ctx.enterAtDevice = 1;
  EXPECT_EQ(eventNotHandledErr, Run({Type(501, "u"), Type(503, "a"), Click(1)}));
  // The mode stays 3 and the typed codes are read, so an Enter at Device value that the window
  // cannot show neither skips the codes nor switches accounting off.
  EXPECT_EQ(3, ctx.accountingMode);
  EXPECT_STREQ("u", ctx.jobUserID);
  EXPECT_STREQ("a", ctx.jobAccountID);
}

TEST_F(Prompt, LoopThatRunsDryCountsAsCancelled) {
  struct Case {
    const char* name;
    std::vector<std::function<void()>> steps;
  };
  std::vector<Case> cases;
  cases.push_back({"no input at all", {}});
  // Both codes are present, so OK could have been pressed; without the press they must still not
  // reach the job.
  cases.push_back({"codes typed, never confirmed", {Type(501, "u"), Type(503, "a")}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    presenter.lines.clear();
    // The case before left the flag set, which would let the check after Run succeed without the
    // prompt having done anything.
    ctx.promptCancelled = false;
    EXPECT_EQ(kTBInputExhaustedErr, Run(c.steps));
    EXPECT_TRUE(ctx.promptCancelled);
    EXPECT_STREQ("old-user", ctx.jobUserID);
    std::vector<std::string> expected = {"window shown: Accounting", "input exhausted: Accounting",
                                         "window closed: Accounting"};
    EXPECT_EQ(expected, presenter.lines) << "no stop alert after a loop nobody ended";
  }
}

TEST_F(Prompt, MissingNibIsReportedWithoutAWindow) {
  // The window comes from the plug-in bundle's nib, so without a bundle there is nothing to open.
  ctx.pluginBundle = nullptr;
  EXPECT_NE(noErr, Run({}));
  // A failure must differ from eventNotHandledErr too, or the caller would take it for a confirmed
  // prompt.
  EXPECT_NE(eventNotHandledErr, RunModalAccountingDialog(&ctx));
  EXPECT_TRUE(presenter.lines.empty());
  EXPECT_EQ(paramErr, RunModalAccountingDialog(nullptr));
}

// ---- the default codes -------------------------------------------------------------------------

TEST_F(Prompt, DefaultCodeCheckTestsTheCodesTheAccountTypeNeeds) {
  // With type 1 the check looks at the User ID alone and leaves the job's Account ID as it was.
  // Types 2 and 3 need both codes and copy both. When a needed code is empty, neither job code
  // changes.
  struct Case {
    const char* name;
    SInt32 accountType;
    bool pane;
    const char* user;     // pane text, or the stored code without a pane
    const char* account;
    bool passes;
    const char* jobAccount;
  } cases[] = {
      {"type 1 tests only the User ID", 1, true, "u1", "", true, "old-account"},
      {"type 2 needs the Account ID", 2, true, "u1", "", false, "old-account"},
      {"type 3 with both", 3, true, "u1", "a1", true, "a1"},
      {"empty pane User ID", 1, true, "", "a1", false, "old-account"},
      {"pane never opened, stored codes", 2, false, "s1", "s2", true, "s2"},
      {"pane never opened, no stored User ID", 1, false, "", "s2", false, "old-account"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No prompting, together with the fixture's zero auxiliary value, sends the call to the check
    // of the default codes instead of the prompt window.
    ctx.promptForEveryJob = 0;
    ctx.accountType = c.accountType;
    ctx.promptCancelled = false;
    SetCode(ctx.jobUserID, "old-user");
    SetCode(ctx.jobAccountID, "old-account");
    ctx.defaultUserIDField = ctx.defaultAccountIDField = nullptr;
    // The check stores pane text as the default code, so a code from the case before would
    // otherwise remain in the record.
    SetCode(ctx.defaultUserID, "");
    SetCode(ctx.defaultAccountID, "");
    if (c.pane) {
      PaneFields(c.user, c.account);
    } else {
      SetCode(ctx.defaultUserID, c.user);
      SetCode(ctx.defaultAccountID, c.account);
    }
    presenter.lines.clear();
    std::vector<std::function<void()>> steps;
    // Codes that pass open no window, so those cases run with an empty script.
    if (!c.passes) {
      steps.push_back([&] {
        WindowRef w = TBFrontWindow();
        ASSERT_EQ(ctx.promptWindow, w);
        EXPECT_NE(nullptr, ctx.errorIcon);
        ControlRef message = ctx.alertMessageText;
        ASSERT_NE(nullptr, message);
        CFRef<CFStringRef> expected(CFBundleCopyLocalizedString(bundle.get(), CFSTR("Bad Default Codes Message"),
                                                                nullptr, nullptr));
        CFStringRef shown = nullptr;
        GetControlData(message, kControlEntireControl, kControlStaticTextCFStringTag, sizeof shown, &shown, nullptr);
        // The text read from the control is the caller's to release, and the CFRef does so when
        // the step ends.
        CFRef<CFStringRef> owned(shown);
        EXPECT_EQ(Str(expected.get()), Str(shown));
        std::filesystem::create_directories("prompt-render");
        EXPECT_EQ(noErr, TBWriteWindowPNG(w, "prompt-render/Alert.png"));
      });
      // No Dismiss follows: the alert's own button ends the call, and no stop alert comes after
      // it.
      steps.push_back(Click(603));
    }
    OSStatus status = Run(steps);
    // Same convention as the prompt: eventNotHandledErr lets the job go on, noErr comes with the
    // cancelled flag.
    EXPECT_EQ(c.passes ? OSStatus{eventNotHandledErr} : OSStatus{noErr}, status);
    if (c.passes) {
      EXPECT_STREQ(c.user, ctx.jobUserID);
      EXPECT_TRUE(presenter.lines.empty());
    } else {
      EXPECT_STREQ("old-user", ctx.jobUserID);
      EXPECT_TRUE(ctx.promptCancelled) << "the alert's button ends it as cancelled";
      std::vector<std::string> expected = {"window shown: Accounting", "window closed: Accounting"};
      EXPECT_EQ(expected, presenter.lines);
    }
    EXPECT_STREQ(c.jobAccount, ctx.jobAccountID);
  }
}

// The pane's "fresh-user" replaces "stale" in the stored default code as well as supplying the job
// code, so the record and the pane agree afterwards.
TEST_F(Prompt, DefaultCodeCheckTakesThePaneTextAsTheDefaultCode) {
  ctx.promptForEveryJob = 0;
  ctx.accountType = 2;
  SetCode(ctx.defaultUserID, "stale");
  PaneFields("fresh-user", "fresh-account");
  EXPECT_EQ(eventNotHandledErr, Run({}));
  EXPECT_STREQ("fresh-user", ctx.defaultUserID);
  EXPECT_STREQ("fresh-account", ctx.jobAccountID);
}

TEST_F(Prompt, AlertThatRunsDryCountsAsCancelled) {
  ctx.promptForEveryJob = 0;
  // There are no default codes, so the alert opens, and the empty script ends its loop. Unlike the
  // prompt window, which returns kTBInputExhaustedErr in this situation, the alert gives noErr and
  // only the flag tells that the job was cancelled.
  EXPECT_EQ(noErr, Run({}));
  EXPECT_TRUE(ctx.promptCancelled);
  EXPECT_EQ("window closed: Accounting", presenter.lines.back());
}

// ---- the handler alone -------------------------------------------------------------------------

TEST_F(Prompt, HandlerEndsTheDialogByButton) {
  // OK clears a cancelled flag left from before, and Cancel sets it; both return
  // eventNotHandledErr, which in Carbon lets the event travel on. Button 603 also cancels but
  // consumes the event with noErr. An unknown ID or another signature leaves the flag alone.
  struct Case {
    OSType signature;
    SInt32 id;
    bool cancelledBefore;
    OSStatus result;
    bool cancelledAfter;
  } cases[] = {
      {FourCC("SRVa"), 1, true, eventNotHandledErr, false},
      {FourCC("SRVa"), 2, false, eventNotHandledErr, true},
      {FourCC("SRVa"), 603, false, noErr, true},
      {FourCC("SRVb"), 603, false, eventNotHandledErr, false},  // foreign signature
      {FourCC("SRVa"), 777, false, eventNotHandledErr, false},
  };
  ControlRef button = Button("b", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ControlID id{c.signature, c.id};
    // One button plays all the roles: the handler goes by the control's ID, so giving it a new ID
    // is enough.
    SetControlID(button, &id);
    ctx.promptCancelled = c.cancelledBefore;
    EventRef hit = nullptr;
    ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, 0, &hit));
    SetEventParameter(hit, kEventParamDirectObject, typeControlRef, sizeof button, &button);
    // The handler is called directly with no handler reference, so its decision is tested without
    // a window or a modal loop.
    EXPECT_EQ(c.result, AccountingDialogEventHandler(nullptr, hit, &ctx));
    EXPECT_EQ(c.cancelledAfter, ctx.promptCancelled != 0);
    ReleaseEvent(hit);
  }
}

TEST_F(Prompt, HelpButtonOpensTheDialogsHelpPage) {
  ctx.helpBundle = bundle.get();
  std::vector<std::function<void()>> steps = {Click(1000)};
  AppendCancel(steps);
  Run(steps);
  ASSERT_GE(presenter.lines.size(), 2u);
  // A position of 0 means that the line starts with "help: ", not merely that it contains it.
  EXPECT_EQ(0u, presenter.lines[1].find("help: ")) << presenter.lines[1];
  EXPECT_NE(std::string::npos, presenter.lines[1].find(" Mac_topics/M_accounting_dialog.htm")) << presenter.lines[1];

  // Without a help bundle the command reports the help's failure.
  ctx.helpBundle = nullptr;
  EventRef command = nullptr;
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &command));
  HICommand hc{};
  hc.commandID = FourCC("Shlp");
  SetEventParameter(command, kEventParamDirectObject, typeHICommand, sizeof hc, &hc);
  EXPECT_EQ(paramErr, AccountingDialogEventHandler(nullptr, command, &ctx));
  hc.commandID = FourCC("ok  ");
  // Setting a parameter again under the same name replaces its value, so one event serves both
  // commands. The OK command is left unhandled here, while the help command returns the help's own
  // result.
  SetEventParameter(command, kEventParamDirectObject, typeHICommand, sizeof hc, &hc);
  EXPECT_EQ(eventNotHandledErr, AccountingDialogEventHandler(nullptr, command, &ctx));
  ReleaseEvent(command);
}

}  // namespace
