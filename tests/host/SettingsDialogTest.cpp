// The settings flavour of the dialog over the real Accounting pane: Save keeps the pane's keys
// as the queue's settings (through the stand-in store), Cancel keeps nothing.
#include "AgentTestSupport.h"
#include "DialogSetup.h"
#include "HostPresenter.h"
#include "QueueSettings.h"
#include "ScriptRunner.h"
#include "SettingsEditor.h"
#include "testsupport/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Both cases share one bundle, printer and transcript, while each builds its own ticket, session
// and dialog. The script then drives the pane as a user would, and the outcome is checked three
// ways: the transcript text, the dialog's job outcome and the settings file on disk.
TEST(SettingsDialog, SaveKeepsThePanesKeysAndCancelKeepsNothing) {
  hosttest::TempDir dir;
  // Must be set before a dialog is configured: it sends the store to the temporary folder, so a
  // Save writes the very file that path names below.
  setenv("PDE_TEST_QUEUE_SETTINGS", dir.path().c_str(), 1);
  host::HostFiles files;
  files.bundle = testsupport::AccountingBundleDir();
  ASSERT_FALSE(files.bundle.empty());
  files.nib = HOST_DIALOG_NIB;
  std::string error;
  host::DialogExtensions extensions;
  ASSERT_TRUE(host::LoadDialogExtensions(files.bundle, {}, extensions, error) == host::ExtensionsResult::Loaded) << error;
  host::PrinterInfo printer;
  ASSERT_TRUE(host::DescribePPDFile(HOST_SAMPLE_PPD, printer, error)) << error;
  std::ostringstream out;
  host::Transcript transcript;
  transcript.out = &out;
  host::PresenterState presenter;
  presenter.transcript = &transcript;
  host::InstallTranscriptPresenter(presenter);
  const std::string path = dir.path() + "/" + host::QueueSettingsFileName("Held");

  struct Case {
    const char* script;
    host::JobOutcome outcome;
    bool saved;
    const char* transcript;
  };
  const Case cases[] = {
      // Prompt for Every Job is on by default: a Print would prompt, Save only keeps the choice.
      {"choose SRVa:101 Accounting Enabled\nprint\n", host::JobOutcome::Printed, true,
       "window shown: Accounting Settings \u2014 Held\npane opened: Accounting\nsettings saved: Held\n"
       "pane closed: Accounting\nwindow closed: Accounting Settings \u2014 Held\n"},
      {"choose SRVa:101 Accounting Enabled\ncancel\n", host::JobOutcome::None, false,
       "window shown: Accounting Settings \u2014 Held\npane opened: Accounting\npane closed: Accounting\n"
       "window closed: Accounting Settings \u2014 Held\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The first case leaves a settings file. Without this removal the Cancel case would find it
    // and fail the exists check.
    std::remove(path.c_str());
    // The stream collects across cases, and the comparison below is with one case's whole text.
    out.str("");
    CFRef<PMTicketRef> ticket = host::MakeEmptyTicket(error);
    ASSERT_TRUE(ticket);
    host::DialogSession session;
    ASSERT_TRUE(host::MakeDialogSession(printer, ticket.get(), session, error)) << error;
    host::DialogConfig config = host::BaseDialogConfig(extensions, files, printer, session, transcript);
    host::ConfigureSettingsDialog(config, "Held", transcript);
    // The config is moved from here on. The ticket and session are declared before the dialog so
    // that they outlive it.
    std::unique_ptr<host::PrintDialog> dialog = host::PrintDialog::Create(std::move(config), error);
    ASSERT_TRUE(dialog) << error;
    std::istringstream in(c.script);
    host::ScriptRunner runner(*dialog, in, host::RunnerConfig{}, transcript);
    runner.runToEnd();
    EXPECT_EQ(0, runner.errorCount()) << out.str();
    EXPECT_EQ(c.transcript, out.str());
    // A Save counts as Printed, since the script's print command presses the same default button.
    // The casts let a failure show plain numbers.
    EXPECT_EQ(static_cast<int>(c.outcome), static_cast<int>(dialog->jobOutcome()));
    EXPECT_EQ(0, presenter.exhaustedLoops) << "no prompt may come up for a Save";
    EXPECT_EQ(c.saved, std::filesystem::exists(path));
    if (c.saved) {
      CFRef<PMTicketRef> saved = host::ReadTicketFile(path, error);
      ASSERT_TRUE(saved) << error;
      SInt32 on = 0, prompt = 0;
      EXPECT_EQ(noErr, PMTicketGetSInt32(saved.get(), kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyOn), &on));
      EXPECT_EQ(noErr, PMTicketGetSInt32(saved.get(), kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyPrm), &prompt));
      // The script's choice of Enabled is stored as 3, and the prompt setting it left alone as 1.
      EXPECT_EQ(3, on);
      EXPECT_EQ(1, prompt);
    }
    // The runner was built on this dialog, so it must not be used after this.
    dialog.reset();
  }
  // The presenter is a local variable, so it is uninstalled before it goes out of scope.
  host::UninstallTranscriptPresenter();
  unsetenv("PDE_TEST_QUEUE_SETTINGS");
}

}  // namespace
