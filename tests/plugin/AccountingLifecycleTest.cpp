// Prolog, Initialize, GetSummaryText, Open/Close and Terminate of the Accounting pane, and the
// support library's record of the current print session.
#include "testsupport/Bundle.h"
#include "testsupport/DialogFixture.h"

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>
#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <Accounting/AccountingPanel.h>
#include <Accounting/AccountingSync.h>
#include <Plugin/AccountingLifecycle.h>
#include <Plugin/PluginMemory.h>
#include <Support/PDEHooks.h>

namespace {

// What Prolog sets up: the three ticket defaults at 1, every other setting, text, control and
// installation empty, zero or null (only pluginBundle and paneTitle depend on the bundle).
void expectPrologDefaults(const AccountingContext& ctx) {
  const struct {
    const char* name;
    SInt32 value;
    SInt32 expected;
  } numbers[] = {
      {"accountingMode", ctx.accountingMode, 1},
      {"accountType", ctx.accountType, 1},
      {"promptMode", ctx.promptMode, 1},
      {"promptForEveryJob", ctx.promptForEveryJob, 0},
      {"maskUserID", ctx.maskUserID, 0},
      {"maskAccountID", ctx.maskAccountID, 0},
      {"auxiliaryInterface", ctx.auxiliaryInterface, 0},
      {"enterAtDevice", ctx.enterAtDevice, 0},
      {"promptCancelled", ctx.promptCancelled, 0},
      {"panelBuilt", ctx.panelBuilt, 0},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.value, n.expected) << n.name;

  const struct {
    const char* name;
    const char* text;
  } texts[] = {
      {"jobUserID", ctx.jobUserID},           {"jobAccountID", ctx.jobAccountID},
      {"defaultUserID", ctx.defaultUserID},   {"defaultAccountID", ctx.defaultAccountID},
      {"savedUserIDText", ctx.savedUserIDText}, {"savedAccountIDText", ctx.savedAccountIDText},
  };
  for (const auto& t : texts) EXPECT_EQ(t.text[0], '\0') << t.name;

  for (const Rect* r : {&ctx.savedAccountIDLabelBounds, &ctx.savedAccountIDFieldBounds}) {
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 0);
    EXPECT_EQ(r->right, 0);
  }

  const struct {
    const char* name;
    const void* pointer;
  } pointers[] = {
      {"embedderControl", ctx.embedderControl},
      {"panelControl", ctx.panelControl},
      {"accountingPopup", ctx.accountingPopup},
      {"accountingIcon", ctx.accountingIcon},
      {"errorIcon", ctx.errorIcon},
      {"alertMessageText", ctx.alertMessageText},
      {"defaultUserIDField", ctx.defaultUserIDField},
      {"defaultUserIDLabel", ctx.defaultUserIDLabel},
      {"defaultAccountIDField", ctx.defaultAccountIDField},
      {"defaultAccountIDLabel", ctx.defaultAccountIDLabel},
      {"promptEveryJobButton", ctx.promptEveryJobButton},
      {"maskUserIDCheckBox", ctx.maskUserIDCheckBox},
      {"maskAccountIDCheckBox", ctx.maskAccountIDCheckBox},
      {"useDefaultCodesButton", ctx.useDefaultCodesButton},
      {"printButton", ctx.printButton},
      {"accountTypePopup", ctx.accountTypePopup},
      {"accountTypeLabel", ctx.accountTypeLabel},
      {"noAccountingMessage", ctx.noAccountingMessage},
      {"auxiliaryInterfaceCheckBox", ctx.auxiliaryInterfaceCheckBox},
      {"enterAtDeviceButton", ctx.enterAtDeviceButton},
      {"auxInfoNote", ctx.auxInfoNote},
      {"enterNowButton", ctx.enterNowButton},
      {"printSession", ctx.printSession},
      {"hostWindow", ctx.hostWindow},
      {"promptWindow", ctx.promptWindow},
      {"windowHandlerUPP", reinterpret_cast<const void*>(ctx.windowHandlerUPP)},
      {"windowHandlerRef", ctx.windowHandlerRef},
      {"commandHandlerUPP", reinterpret_cast<const void*>(ctx.commandHandlerUPP)},
      {"commandHandlerRef", ctx.commandHandlerRef},
      {"helpBundle", ctx.helpBundle},
      {"imageManager", ctx.imageManager},
  };
  for (const auto& p : pointers) EXPECT_EQ(p.pointer, nullptr) << p.name;
}

// Prolog with out-parameters of its own; the title it hands out goes to *title when asked.
AccountingContext* runProlog(CFStringRef* title = nullptr) {
  PMPDEContext context = nullptr;
  OSType creator = 0;
  CFStringRef kind = nullptr;
  CFStringRef givenTitle = nullptr;
  UInt32 maxH = 0, maxV = 0;
  EXPECT_EQ(Prolog(&context, &creator, &kind, &givenTitle, &maxH, &maxV), noErr);
  if (title) *title = givenTitle;
  return static_cast<AccountingContext*>(context);
}

// A print dialog window with a parent user pane and a default (Print) button, and a session;
// the ticket only when a test gives it.
class LifecycleTest : public ::testing::Test, protected testsupport::PrintDialog {
 protected:
  void SetUp() override {
    testsupport::DialogLayout layout;
    layout.window = Rect{100, 100, 600, 800};
    layout.pane = Rect{10, 20, 410, 620};
    layout.printButton = Rect{450, 600, 470, 680};
    ASSERT_EQ(Build(layout, false), noErr);
    baseLive = PDELiveAllocations();
  }
  void TearDown() override {
    PDEFailAllocation(0);
    DialogWindow::Dispose();
    EXPECT_EQ(PDELiveAllocations(), baseLive) << "a record was not freed";
  }
  void giveTicket() { ASSERT_EQ(GiveTicket(), kPMNoError); }
  AccountingContext* prolog() { return runProlog(); }
  // True when the installation is still in place: removing it then succeeds (and is undone).
  static bool stillInstalled(EventHandlerRef installation) { return RemoveEventHandler(installation) == noErr; }

  long baseLive = 0;
};

TEST_F(LifecycleTest, PrologDescribesThePaneAndSetsTheDefaults) {
  PMPDEContext context = nullptr;
  OSType creator = 0;
  CFStringRef kind = nullptr;
  CFStringRef title = CFSTR("host title");
  UInt32 maxH = 0, maxV = 0;
  ASSERT_EQ(Prolog(&context, &creator, &kind, &title, &maxH, &maxV), noErr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(creator, PDE_FOUR_CHAR('p', 'd', 'e', ' '));
  EXPECT_TRUE(CFEqual(kind, CFSTR("com.sarvi.print.pde.AccountingKind")));
  EXPECT_EQ(maxH, 150u);
  EXPECT_EQ(maxV, 378u);
  EXPECT_EQ(gContext, context);

  // Linked into this program the code has no bundle, hence no title: the host's stays.
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  EXPECT_EQ(ctx->pluginBundle, nullptr);
  EXPECT_TRUE(CFEqual(title, CFSTR("host title")));

  expectPrologDefaults(*ctx);
  EXPECT_EQ(Terminate(context, noErr), noErr);
  EXPECT_EQ(gContext, nullptr);
}

TEST_F(LifecycleTest, EveryPrologStartsFromTheDefaults) {
  // A record made where a changed one was freed must not inherit anything from it.
  AccountingContext* first = prolog();
  first->accountingMode = 3;
  first->promptForEveryJob = 1;
  first->promptCancelled = true;
  std::strcpy(first->defaultUserID, "U1");
  first->savedAccountIDFieldBounds = Rect{1, 2, 3, 4};
  EXPECT_EQ(Terminate(first, noErr), noErr);
  AccountingContext* second = prolog();
  expectPrologDefaults(*second);
  EXPECT_EQ(Terminate(second, noErr), noErr);
}

TEST_F(LifecycleTest, PrologWithoutMemoryLeavesTheOutParametersAlone) {
  AccountingContext* before = gContext;
  PMPDEContext context = reinterpret_cast<PMPDEContext>(0x1);
  OSType creator = 7;
  CFStringRef kind = CFSTR("k");
  CFStringRef title = CFSTR("t");
  UInt32 maxH = 1, maxV = 2;
  PDEFailAllocation(1);
  EXPECT_EQ(Prolog(&context, &creator, &kind, &title, &maxH, &maxV), -9530);
  EXPECT_EQ(context, reinterpret_cast<PMPDEContext>(0x1));
  EXPECT_EQ(creator, 7u);
  EXPECT_TRUE(CFEqual(kind, CFSTR("k")));
  EXPECT_TRUE(CFEqual(title, CFSTR("t")));
  EXPECT_EQ(maxH, 1u);
  EXPECT_EQ(maxV, 2u);
  EXPECT_EQ(gContext, before);
}

TEST_F(LifecycleTest, PrologWithNowhereToPutTheContextMakesNoRecord) {
  AccountingContext* before = gContext;
  long live = PDELiveAllocations();
  OSType creator = 0;
  EXPECT_EQ(Prolog(nullptr, &creator, nullptr, nullptr, nullptr, nullptr), paramErr);
  EXPECT_EQ(PDELiveAllocations(), live);
  EXPECT_EQ(gContext, before);
}

TEST_F(LifecycleTest, GetSummaryTextCreatesNoArraysAndLeavesTheOutParameters) {
  // The host sets both to NULL and releases whatever comes back; this pane has no lines, so
  // nothing may come back. Whatever the host put there is neither replaced nor released.
  AccountingContext* ctx = prolog();
  CFRef<CFArrayRef> placed(CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks));
  const CFArrayRef starts[] = {nullptr, placed.get()};
  for (CFArrayRef start : starts) {
    SCOPED_TRACE(start ? "host's array" : "NULL");
    CFIndex count = start ? CFGetRetainCount(start) : 0;
    CFArrayRef titleArray = start;
    CFArrayRef summaryArray = start;
    EXPECT_EQ(GetSummaryText(ctx, &titleArray, &summaryArray), noErr);
    EXPECT_EQ(titleArray, start);
    EXPECT_EQ(summaryArray, start);
    if (start) {
      EXPECT_EQ(CFGetRetainCount(start), count);
    }
  }
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
}

TEST_F(LifecycleTest, NullContextIsRefused) {
  EXPECT_EQ(Close(nullptr), -9530);
  EXPECT_EQ(Terminate(nullptr, noErr), -9530);
  EXPECT_EQ(Open(nullptr), -9530);
  EXPECT_EQ(Sync(nullptr, session.get(), kSyncDirectionSetUserSettings), -30879);
  AccountingContext* ctx = prolog();
  EXPECT_EQ(Sync(ctx, nullptr, kSyncDirectionSetTicket), -30879);
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
}

TEST_F(LifecycleTest, InitializeWithoutSessionInstallsNothing) {
  AccountingContext* ctx = prolog();
  EXPECT_EQ(Initialize(ctx, nullptr, 0, pane, nullptr), noErr);
  EXPECT_EQ(ctx->printSession, nullptr);
  EXPECT_EQ(ctx->embedderControl, nullptr);
  EXPECT_EQ(ctx->windowHandlerUPP, nullptr);
  EXPECT_EQ(ctx->windowHandlerRef, nullptr);
  EXPECT_EQ(GetCurrentPrintSession(), nullptr);
  EXPECT_EQ(Initialize(nullptr, nullptr, 0, pane, session.get()), noErr);
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
}

TEST_F(LifecycleTest, InitializeWithATicketFindsWindowAndPrintButton) {
  giveTicket();
  AccountingContext* ctx = prolog();
  PMPDEFlags flags = 0;
  ASSERT_EQ(Initialize(ctx, &flags, 0, pane, session.get()), noErr);
  EXPECT_EQ(ctx->printSession, session.get());
  EXPECT_EQ(ctx->embedderControl, pane);
  EXPECT_EQ(ctx->hostWindow, window);
  EXPECT_EQ(ctx->printButton, printButton);
  EXPECT_NE(ctx->windowHandlerUPP, nullptr);
  EXPECT_NE(ctx->windowHandlerRef, nullptr);
  EXPECT_EQ(GetCurrentPrintSession(), session.get());

  EventHandlerRef installation = ctx->windowHandlerRef;
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
  EXPECT_EQ(GetCurrentPrintSession(), nullptr);
  EXPECT_FALSE(stillInstalled(installation)) << "Terminate left the window handler in place";
}

TEST_F(LifecycleTest, InitializeWithoutATicketStillInstallsTheHandler) {
  AccountingContext* ctx = prolog();
  ASSERT_EQ(Initialize(ctx, nullptr, 0, pane, session.get()), noErr);
  EXPECT_EQ(ctx->hostWindow, nullptr);
  EXPECT_EQ(ctx->printButton, nullptr);
  EXPECT_NE(ctx->windowHandlerRef, nullptr);
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
}

TEST_F(LifecycleTest, EachOpenInstallsACommandHandlerThatCloseRemoves) {
  // The assembled bundle, opened so that Prolog finds it by its identifier and Open can build the
  // pane from its nib; the code itself stays the one linked into this program.
  CFRef<CFBundleRef> bundle = testsupport::OpenAccountingBundle();
  ASSERT_TRUE(bundle);
  giveTicket();
  AccountingContext* ctx = prolog();
  ASSERT_EQ(Initialize(ctx, nullptr, 0, pane, session.get()), noErr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Open(ctx), noErr);
    EventHandlerRef installation = ctx->commandHandlerRef;
    ASSERT_NE(installation, nullptr);
    EXPECT_EQ(ctx->hostWindow, window);
    EXPECT_EQ(Close(ctx), noErr);
    EXPECT_EQ(ctx->commandHandlerRef, nullptr);
    EXPECT_EQ(ctx->commandHandlerUPP, nullptr);
    EXPECT_FALSE(stillInstalled(installation));
  }
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
}

TEST_F(LifecycleTest, NoHandlerOutlivesItsRecord) {
  CFRef<CFBundleRef> bundle = testsupport::OpenAccountingBundle();
  ASSERT_TRUE(bundle);
  giveTicket();
  AccountingContext* ctx = prolog();
  ASSERT_EQ(Initialize(ctx, nullptr, 0, pane, session.get()), noErr);
  // Two Opens without a Close, then Terminate with the pane still open.
  ASSERT_EQ(Open(ctx), noErr);
  EventHandlerRef first = ctx->commandHandlerRef;
  ASSERT_EQ(Open(ctx), noErr);
  EventHandlerRef second = ctx->commandHandlerRef;
  // The new installation may take the freed one's place; then the old one is gone for sure.
  EXPECT_TRUE(second == first || !stillInstalled(first)) << "a second Open left the first installation behind";
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
  EXPECT_FALSE(stillInstalled(second)) << "Terminate left the command handler of an open pane";

  // The window goes on receiving commands without reaching the freed record.
  EventRef event = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeNone, &event), noErr);
  HICommand command{};
  command.commandID = kHICommandOK;
  SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
  SendEventToEventTarget(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
}

TEST(LifecycleBundle, PrologTakesTheLocalizedTitleFromItsBundle) {
  // Opening the bundle makes it known to the process; its code is not loaded.
  CFRef<CFBundleRef> bundle = testsupport::OpenAccountingBundle();
  ASSERT_TRUE(bundle);
  CFStringRef title = nullptr;
  AccountingContext* ctx = runProlog(&title);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->pluginBundle, bundle.get());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title, ctx->paneTitle) << "the record keeps the title it hands out";
  EXPECT_TRUE(CFEqual(title, CFSTR("Accounting")));
  EXPECT_EQ(Terminate(ctx, noErr), noErr);
}

}  // namespace
