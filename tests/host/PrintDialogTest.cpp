#include "RecorderTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PrintDialogTest = hosttest::RecorderDialogTest;

TEST_F(PrintDialogTest, LifecycleOfAPaneThatIsOpenedAndPrinted) {
  makeDialog();
  // The dialog comes up on its first pane, synced from the ticket.
  EXPECT_EQ("GetAPIVersion\nProlog\nInitialize\nSync 1\nOpen\n", std::string(log()));
  EXPECT_EQ((std::vector<std::string>{"Recorder", "Summary"}), dialog->paneTitles());
  ControlID popupID{host::kDialogSignature, host::kDialogPanePopup};
  ControlRef popup = nullptr;
  ASSERT_EQ(noErr, GetControlByID(dialog->window(), &popupID, &popup));
  EXPECT_EQ(1, GetControl32BitValue(popup));

  // Choosing the pane that is shown changes nothing.
  std::string error;
  ASSERT_TRUE(dialog->selectPane("Recorder", error)) << error;
  EXPECT_EQ("GetAPIVersion\nProlog\nInitialize\nSync 1\nOpen\n", std::string(log()));
  // The pane's check box is 380 wide, more than Prolog's 300: the window grew to hold it.
  Rect content{};
  GetWindowBounds(dialog->window(), kWindowContentRgn, &content);
  EXPECT_GE(content.right - content.left, 20 + 10 + 380 + 20);

  ASSERT_TRUE(pressPrint(error)) << error;
  EXPECT_EQ(
      "GetAPIVersion\nProlog\nInitialize\nSync 1\nOpen\ncommand ok\nSync 0\nGetSummaryText\nClose\nTerminate 0\n",
      std::string(log()));
  EXPECT_EQ(
      "window shown: Print\n"
      "pane opened: Recorder\n"
      "print: sent\n"
      "pane closed: Recorder\n"
      "window closed: Print\n",
      transcriptText());
  EXPECT_FALSE(dialog->isOpen());
  ASSERT_EQ(1, printsHandedOn);
  // The ticket handed on is the session's, after the extension's Sync 0 wrote into it.
  EXPECT_EQ(ticket.get(), printedTicket);
  SInt32 synced = 0;
  EXPECT_EQ(noErr, PMTicketGetSInt32(ticket.get(), kPMTopLevel, kPMTopItem, CFSTR("test.recorder.synced"), &synced));
  EXPECT_EQ(1, synced);
}

TEST_F(PrintDialogTest, AHandlerThatTakesThePrintCommandStopsThePrint) {
  makeDialog();
  std::string error;
  for (OSStatus status : {-12345678, 0}) {
    setPrintStatus(status);
    ASSERT_TRUE(pressPrint(error)) << error;
    EXPECT_TRUE(dialog->isOpen());
  }
  EXPECT_EQ(0, printsHandedOn);
  EXPECT_EQ("window shown: Print\npane opened: Recorder\nprint: stopped (-12345678)\nprint: stopped (0)\n",
            transcriptText());
  EXPECT_EQ(std::string::npos, std::string(log()).find("Sync 0"));

  // Passed on, the same button prints.
  setPrintStatus(eventNotHandledErr);
  ASSERT_TRUE(pressPrint(error)) << error;
  EXPECT_EQ(1, printsHandedOn);
  EXPECT_FALSE(dialog->isOpen());
}

TEST_F(PrintDialogTest, ThePrintLineSaysWhatBecameOfTheJob) {
  struct Case {
    host::JobDelivery delivery;
    const char* line;
  };
  const Case cases[] = {
      {host::JobDelivery::Sent, "print: sent\n"},
      {host::JobDelivery::TicketSaved, "print: ticket saved\n"},
      {host::JobDelivery::NoPrinter, "print: not sent (no printer)\n"},
      {host::JobDelivery::NoDocument, "print: not sent (no document)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    out.str("");
    deliveryOnPrint = c.delivery;
    makeDialog();
    std::string error;
    ASSERT_TRUE(pressPrint(error)) << error;
    EXPECT_NE(std::string::npos, transcriptText().find(c.line)) << transcriptText();
    EXPECT_EQ(host::JobOutcome::Printed, dialog->jobOutcome());
    dialog.reset();
  }
}

TEST_F(PrintDialogTest, TheJobOutcomeFollowsTheLastPrint) {
  makeDialog();
  EXPECT_EQ(host::JobOutcome::None, dialog->jobOutcome());
  std::string error;
  setPrintStatus(-12345678);
  ASSERT_TRUE(pressPrint(error)) << error;
  EXPECT_EQ(host::JobOutcome::Stopped, dialog->jobOutcome());
  setPrintStatus(eventNotHandledErr);
  refusePrint = true;
  EXPECT_FALSE(pressPrint(error));
  EXPECT_EQ(host::JobOutcome::Failed, dialog->jobOutcome());
  refusePrint = false;
  ASSERT_TRUE(pressPrint(error)) << error;
  EXPECT_EQ(host::JobOutcome::Printed, dialog->jobOutcome());

}

TEST_F(PrintDialogTest, CancelClosesTheOpenPaneThenTerminates) {
  makeDialog();
  std::string error;
  ASSERT_TRUE(dialog->hidePane(error)) << error;
  ASSERT_TRUE(dialog->selectPane("Recorder", error)) << error;
  ASSERT_TRUE(pressCancel(error)) << error;
  EXPECT_FALSE(dialog->isOpen());
  // Cancelled without a Print: no job outcome.
  EXPECT_EQ(host::JobOutcome::None, dialog->jobOutcome());
  // Every Open is preceded by a Sync that brings the pane in line with the ticket; leaving the
  // pane writes its settings into the ticket first; Cancel throws the ticket away unwritten.
  EXPECT_EQ("GetAPIVersion\nProlog\nInitialize\nSync 1\nOpen\nSync 0\nClose\nSync 1\nOpen\nClose\nTerminate -128\n",
            std::string(log()));
  EXPECT_EQ(
      "window shown: Print\npane opened: Recorder\npane closed: Recorder\npane opened: Recorder\n"
      "pane closed: Recorder\nwindow closed: Print\n",
      transcriptText());
  EXPECT_EQ(0, printsHandedOn);
}

TEST_F(PrintDialogTest, APrintWhoseTicketCannotBeUsedIsNotSent) {
  makeDialog();
  refusePrint = true;
  std::string error;
  EXPECT_FALSE(pressPrint(error));
  EXPECT_EQ("the disk is full", error);
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_EQ(std::string::npos, transcriptText().find("print: sent"));
}

TEST_F(PrintDialogTest, SummaryPaneAndUnknownPanes) {
  makeDialog();
  std::string error;
  ASSERT_TRUE(dialog->selectPane("Summary", error)) << error;
  EXPECT_NE(std::string::npos, std::string(log()).find("GetSummaryText"));
  EXPECT_FALSE(dialog->selectPane("Layout", error));
  EXPECT_NE(std::string::npos, error.find("no pane named \"Layout\" (panes: Recorder, Summary)")) << error;
}

TEST_F(PrintDialogTest, DialogLeftOpenEndsAsCancelled) {
  makeDialog();
  dialog.reset();
  EXPECT_EQ("GetAPIVersion\nProlog\nInitialize\nSync 1\nOpen\nClose\nTerminate -128\n", std::string(log()));
  EXPECT_EQ("window shown: Print\npane opened: Recorder\npane closed: Recorder\nwindow closed: Print\n",
            transcriptText());
}

TEST_F(PrintDialogTest, ATicketFromOutsideIsSyncedIntoEveryPaneOnce) {
  struct Case {
    bool ticketLoaded;
    const char* log;
  };
  const Case cases[] = {
      // Then the first pane opens, with the Sync before every Open.
      {false, "GetAPIVersion\nProlog\nInitialize\nSync 1\nOpen\n"},
      {true, "GetAPIVersion\nProlog\nInitialize\nSync 1\nSync 1\nOpen\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticketLoaded);
    CFBundleRef bundle = CFPlugInGetBundle(extension->plugIn());
    reinterpret_cast<void (*)()>(CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderReset")))();
    makeDialog(c.ticketLoaded);
    EXPECT_EQ(c.log, std::string(log()));
    dialog.reset();
  }
}

TEST_F(PrintDialogTest, APaneThatCannotTakeTheTicketIsNotShown) {
  // The dialog comes up on the next pane that can be shown: here the Summary.
  setLoadStatus(-50);
  makeDialog();
  EXPECT_EQ("window shown: Print\npane opened: Summary\n", transcriptText());
  std::string error;
  EXPECT_FALSE(dialog->selectPane("Recorder", error));
  EXPECT_NE(std::string::npos, error.find("could not take the ticket (-50")) << error;
  // Not opened, so no Close is owed when the dialog ends.
  dialog.reset();
  EXPECT_EQ("GetAPIVersion\nProlog\nInitialize\nSync 1\nGetSummaryText\nSync 1\nTerminate -128\n",
            std::string(log()));
  EXPECT_EQ(std::string::npos, transcriptText().find("pane opened: Recorder"));

  // Given from outside, a ticket the pane cannot take keeps the dialog from coming up.
  host::DialogConfig config;
  config.extensions.push_back(extension.get());
  config.nibPath = HOST_DIALOG_NIB;
  config.session = session.get();
  config.ticketLoaded = true;
  config.transcript = &transcript;
  EXPECT_FALSE(host::PrintDialog::Create(std::move(config), error));
  EXPECT_NE(std::string::npos, error.find("could not take the ticket")) << error;
}

TEST_F(PrintDialogTest, APaneThatCannotSaveItsSettingsWhenLeftKeepsThem) {
  makeDialog();
  setSaveStatus(kPMItemIsLocked);
  std::string error;
  ASSERT_TRUE(dialog->selectPane("Summary", error)) << error;
  // The ticket lacks what the pane holds: shown again, the pane is not synced from it.
  ASSERT_TRUE(dialog->selectPane("Recorder", error)) << error;
  EXPECT_EQ("GetAPIVersion\nProlog\nInitialize\nSync 1\nOpen\nSync 0\nClose\nGetSummaryText\nOpen\n",
            std::string(log()));
  // Once its settings are written, the next Open syncs again.
  setSaveStatus(noErr);
  ASSERT_TRUE(dialog->selectPane("Summary", error)) << error;
  ASSERT_TRUE(dialog->selectPane("Recorder", error)) << error;
  EXPECT_NE(std::string::npos, std::string(log()).find("Open\nSync 0\nClose\nGetSummaryText\nSync 1\nOpen\n"))
      << log();
}

TEST_F(PrintDialogTest, ThePrintButtonNamesTheBundleOfThePaneShown) {
  // 'SPDE'/'MBND': the bundle whose help book the shown pane's Help opens.
  auto shownBundle = [this]() -> CFBundleRef {
    CFBundleRef bundle = nullptr;
    ByteCount size = 0;
    if (GetControlProperty(dialog->printButton(), PDE_FOUR_CHAR('S', 'P', 'D', 'E'), PDE_FOUR_CHAR('M', 'B', 'N', 'D'),
                           sizeof bundle, &size, &bundle) != noErr || size != sizeof bundle)
      return nullptr;
    return bundle;
  };
  makeDialog();
  EXPECT_EQ(CFPlugInGetBundle(extension->plugIn()), shownBundle());
  std::string error;
  ASSERT_TRUE(dialog->selectPane("Summary", error)) << error;
  EXPECT_EQ(nullptr, shownBundle());
}

TEST_F(PrintDialogTest, APrologThatFailsDropsThePane) {
  setPrologStatus(-9530);
  makeDialog();
  EXPECT_EQ((std::vector<std::string>{"Summary"}), dialog->paneTitles());
  dialog.reset();
  // No context was made: nothing but Prolog is called, no Terminate is owed.
  EXPECT_EQ("GetAPIVersion\nProlog\n", std::string(log()));
}

TEST_F(PrintDialogTest, BadNibIsAClearError) {
  host::DialogConfig config;
  config.extensions.push_back(extension.get());
  config.nibPath = "/nonexistent/PrintDialog.nib";
  config.session = session.get();
  config.transcript = &transcript;
  std::string error;
  EXPECT_FALSE(host::PrintDialog::Create(std::move(config), error));
  EXPECT_NE(std::string::npos, error.find("cannot read the dialog's nib")) << error;
  // Nothing was started, so nothing is owed.
  EXPECT_EQ("", std::string(log()));
}

}  // namespace
