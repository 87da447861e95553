// The agent over the real Accounting pane, with a stand-in watch and settings store: what
// becomes of a held job for each kind of saved settings and answer, and the loop around it.
#include "Agent.h"
#include "AgentJob.h"
#include "AgentTestSupport.h"
#include "ExitStatus.h"
#include "HostPresenter.h"
#include "QueueSettings.h"
#include "testsupport/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using hosttest::FakeWatch;
using hosttest::MakeJob;
using hosttest::SavedSettings;

constexpr const char* kOn = kAccountingKeyOn;
constexpr const char* kPrm = kAccountingKeyPrm;
constexpr const char* kAT = kAccountingKeyAT;
constexpr const char* kFDI = kAccountingKeyFDI;

// Runs one held job at a time through RunAgentJob. The settings file goes to a temporary
// directory, the watch records what the job came to, and the transcript is collected in a string,
// so a test can compare all three.
class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PDE_TEST_QUEUE_SETTINGS", settingsDir.path().c_str(), 1);
    files.bundle = testsupport::AccountingBundleDir();
    ASSERT_FALSE(files.bundle.empty()) << "PDE_BUNDLE_DIR is not set";
    files.nib = HOST_DIALOG_NIB;
    std::string error;
    ASSERT_TRUE(host::LoadDialogExtensions(files.bundle, {}, extensions, error) == host::ExtensionsResult::Loaded) << error;
    ASSERT_TRUE(host::DescribePPDFile(HOST_SAMPLE_PPD, printer.info, error)) << error;
    // DescribePPDFile fills only printer.info, so what the printer takes is set by hand: both
    // codes, which lets the cases expect a User ID and an Account ID in the release.
    printer.accounting.takesUserID = printer.accounting.takesAccountID = true;
    transcript.out = &out;
    presenter.transcript = &transcript;
    host::InstallTranscriptPresenter(presenter);
  }
  void TearDown() override {
    // The presenter and its transcript are members of the fixture, so they must be uninstalled
    // before the fixture is destroyed.
    host::UninstallTranscriptPresenter();
    unsetenv("PDE_TEST_QUEUE_SETTINGS");
  }

  // "Held" has to match the queue label of MakeJob and FakeWatch, because the file name is derived
  // from it.
  std::string settingsPath() const { return settingsDir.path() + "/" + host::QueueSettingsFileName("Held"); }

  // The job's run with the settings saved for its queue and the script's section.
  host::AgentJobResult runJob(const SavedSettings* settings, const std::string& section, bool withSection = true) {
    // Null writes nothing and leaves any file already there, which is how a test runs a job over a
    // file it wrote itself.
    if (settings) hosttest::WriteSettings(settingsPath(), *settings);
    std::istringstream in("job\n" + section);
    host::LineReader reader(in);
    std::string error;
    int line = 0;
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function with
    // a result cannot do.
    EXPECT_TRUE(script.read(reader, error, line)) << error;
    host::AgentJobInput input;
    input.kind = host::AgentJobInput::Script;
    input.section = withSection ? script.next() : nullptr;
    host::AgentJobContext context{watch, extensions, files, transcript, presenter};
    return host::RunAgentJob(MakeJob(7), printer, context, input);
  }

  hosttest::TempDir settingsDir;
  host::HostFiles files;
  host::DialogExtensions extensions;
  host::QueuePrinter printer;
  std::ostringstream out;
  host::Transcript transcript;
  host::PresenterState presenter;
  // One object serves all cases of a test: runJob reads a new script into it each time, and next()
  // must then hand out the new section.
  host::AgentScript script;
  FakeWatch watch;
};

// Each case saves settings, plays one section and compares the result, the calls the watch
// recorded and the transcript. Cases whose settings need no answer have an empty section; the
// others must use up their lines, or the first one left is reported.
TEST_F(AgentTest, WhatBecomesOfAHeldJob) {
  const SavedSettings off{};
  const SavedSettings defaults{{{kOn, 3}, {kPrm, 0}, {kAT, 2}}, "U1001", "ACC-42"};
  // The same mode as the defaults but with neither code stored, so the job cannot be released on
  // the saved settings alone.
  const SavedSettings missing{{{kOn, 3}, {kPrm, 0}, {kAT, 1}}};
  const SavedSettings prompt{{{kOn, 3}, {kPrm, 1}}};
  // A User ID is saved, yet the case expects a release without codes, since they are entered at
  // the device.
  const SavedSettings device{{{kOn, 2}, {kPrm, 0}, {kFDI, 1}}, "T2002"};
  struct Case {
    const char* name;
    const SavedSettings* settings;
    std::string section;
    host::AgentOutcome outcome;
    std::string reason;
    // Empty and null differ: "" expects a release that carried no codes, null expects no release
    // at all.
    const char* userID;     // what the release carried (null: not released)
    const char* accountID;
    bool cancelled;
    // Passed to the watch: 1 makes the first state() call answer Gone, so the answers typed in the
    // prompt must not release the job.
    int goneFromStateCall;
    int leftoverLine;
    bool errorLine;
    const char* windowShown;  // a line the transcript must hold ("" for none)
  };
  // Built from what MakeJob(7) fills in by default: the name "report.pdf", the queue "Held" and 2
  // pages.
  const std::string title = "Accounting \u2014 job 7 \"report.pdf\" on Held, 2 pages";
  const Case cases[] = {
      {"accounting off", &off, "", host::AgentOutcome::ReleasedWithoutCodes, "", "", "", false, 0, 0, false, ""},
      {"default codes complete", &defaults, "", host::AgentOutcome::ReleasedWithCodes, "", "U1001", "ACC-42", false, 0,
       0, false, ""},
      {"default codes missing", &missing, "dismiss\n", host::AgentOutcome::LeftHeld, "the default codes are incomplete",
       nullptr, nullptr, false, 0, 0, false, "window shown: "},
      {"prompt answered", &prompt, "focus SRVa:501\ntype U7\nfocus SRVa:503\ntype A9\nprint\n",
       host::AgentOutcome::ReleasedWithCodes, "", "U7", "A9", false, 0, 0, false, "window shown: "},
      {"prompt cancelled", &prompt, "click SRVa:2\ndismiss\n", host::AgentOutcome::Cancelled, "", nullptr, nullptr, true,
       0, 0, false, "alert: The job was not printed: no accounting codes were entered."},
      {"enter at device", &device, "click SRVa:600\nprint\n", host::AgentOutcome::ReleasedWithoutCodes, "", "", "",
       false, 0, 0, false, "window shown: "},
      {"job gone while the prompt is up", &prompt, "focus SRVa:501\ntype U7\nprint\n", host::AgentOutcome::Gone,
       "cancelled or released by someone else", nullptr, nullptr, false, 1, 0, false, ""},
      {"lines left when the job is done", &defaults, "dismiss\n", host::AgentOutcome::ReleasedWithCodes, "", "U1001",
       "ACC-42", false, 0, 2, false, ""},
      {"script ends while the prompt waits", &prompt, "", host::AgentOutcome::LeftHeld,
       "the script ended while the prompt waited", nullptr, nullptr, false, 0, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new watch for each case, so the recorded calls and the state() count start from nothing;
    // the transcript is emptied for the same reason.
    watch = FakeWatch();
    watch.goneFromStateCall = c.goneFromStateCall;
    out.str("");
    // On the first case there is no file yet, so the result of the removal does not matter.
    std::remove(settingsPath().c_str());
    host::AgentJobResult result = runJob(c.settings, c.section);
    EXPECT_EQ(static_cast<int>(c.outcome), static_cast<int>(result.outcome)) << out.str();
    EXPECT_EQ(c.reason, result.reason);
    EXPECT_EQ(c.leftoverLine, result.leftoverLine);
    EXPECT_EQ(c.errorLine, result.errorLine);
    if (c.userID) {
      // Compares the whole list, so a job released twice fails as well as one not released.
      ASSERT_EQ(std::vector<int>{7}, watch.released);
      // The codes are secrets: compared, never printed.
      EXPECT_TRUE(watch.userID == c.userID) << "the released User ID differs";
      EXPECT_TRUE(watch.accountID == c.accountID) << "the released Account ID differs";
      // The watch notes whether it was given a codes record at all: a release without codes must
      // pass none, not a record with empty texts.
      EXPECT_EQ(*c.userID != 0, watch.releasedWithCodes);
    } else {
      EXPECT_TRUE(watch.released.empty());
    }
    EXPECT_EQ(c.cancelled ? std::vector<int>{7} : std::vector<int>{}, watch.cancelled);
    const std::string text = out.str();
    // The dialog itself is never announced; what comes up in front of it is, titled for the job.
    EXPECT_EQ(std::string::npos, text.find("window shown: Print")) << text;
    EXPECT_EQ(std::string::npos, text.find("pane opened")) << text;
    EXPECT_EQ(std::string::npos, text.find("print: ")) << text;
    // The bare prefix in the table stands for the full line with the job's title. Other texts are
    // searched for as they are, and "" is found in any transcript, so those cases check nothing
    // here.
    if (std::string(c.windowShown) == "window shown: ")
      EXPECT_NE(std::string::npos, text.find("window shown: " + title + "\n")) << text;
    else
      EXPECT_NE(std::string::npos, text.find(c.windowShown)) << text;
    // Covers saved and typed codes alike, so the script's "type" lines must not be echoed either.
    for (const char* code : {"U1001", "ACC-42", "U7", "A9", "T2002"})
      EXPECT_EQ(std::string::npos, text.find(code)) << "a code reached the transcript";
  }
}

TEST_F(AgentTest, AJobIsLeftHeldWhenItsSettingsOrSectionAreMissing) {
  hosttest::writeFile(settingsPath(), "not a ticket");
  host::AgentJobResult result = runJob(nullptr, "");
  EXPECT_EQ(host::AgentOutcome::LeftHeld, result.outcome);
  EXPECT_EQ("your settings for Held cannot be read", result.reason);
  // The unreadable file has to go first, or the second run could stop at the settings and never
  // get to the missing section.
  std::remove(settingsPath().c_str());
  result = runJob(nullptr, "", false);
  EXPECT_EQ(host::AgentOutcome::LeftHeld, result.outcome);
  EXPECT_EQ("no script section left", result.reason);
  EXPECT_TRUE(watch.released.empty());
  EXPECT_TRUE(watch.cancelled.empty());
}

TEST(AgentOutcomeLine, NamesTheJobWithoutItsSize) {
  host::AgentJobResult result;
  result.outcome = host::AgentOutcome::LeftHeld;
  result.reason = "the default codes are incomplete";
  EXPECT_EQ("job 12 \"report.pdf\" on Held: left held (the default codes are incomplete)",
            host::AgentOutcomeLine(MakeJob(12, "report.pdf", 3), result));
  result.outcome = host::AgentOutcome::ReleasedWithCodes;
  // A line break in the job's name is written as a backslash and "n", which keeps the outcome on
  // one line. The reason set above is still in the result, but a release with codes does not show
  // it.
  EXPECT_EQ("job 3 \"a\\nb\" on Held: released with codes", host::AgentOutcomeLine(MakeJob(3, "a\nb"), result));
}

}  // namespace

namespace {

// The whole agent run with a stand-in watch that hands out the batches given.
class AgentRunTest : public AgentTest {
 protected:
  // Writes the script to a file and runs the agent on it with a fake watch and the sample PPD, so
  // no print server is needed. No settings are saved, so these jobs are released without codes.
  // With jobs at 0 no count ends the run.
  int runAgent(const std::string& scriptText, std::vector<std::vector<host::HeldJob>> batches, int jobs,
               bool untilIdle = false) {
    const std::string scriptPath = settingsDir.path() + "/agent.script";
    hosttest::writeFile(scriptPath, scriptText);
    host::HostOptions options;
    options.agent = true;
    options.scriptFile = scriptPath;
    options.jobs = jobs;
    options.untilIdle = untilIdle;
    host::AgentServices services;
    services.startWatch = [this, batches](const host::HeldJobWatchConfig&, std::string&) {
      auto made = std::make_unique<FakeWatch>();
      made->batches.assign(batches.begin(), batches.end());
      // The raw pointer is taken before the move hands the watch over. It stays null if the agent
      // never starts a watch, which is what a test may check.
      started = made.get();
      return std::unique_ptr<host::HeldJobWatch>(std::move(made));
    };
    services.fetchPrinter = [](const host::WatchedQueue&, host::PrinterInfo& info, std::string& error) {
      return host::DescribePPDFile(HOST_SAMPLE_PPD, info, error);
    };
    // The agent's lock file lies in this directory, so the temporary one keeps a run from meeting
    // the lock of a real agent.
    setenv("XDG_RUNTIME_DIR", settingsDir.path().c_str(), 1);
    int status = host::RunAgent(options, files, presenter, services);
    unsetenv("XDG_RUNTIME_DIR");
    return status;
  }
  FakeWatch* started = nullptr;  // owned by the run, gone after it
};

TEST_F(AgentRunTest, JobsInOrderUntilTheCount) {
  // The count of 2 ends the run although a third section and a third job are waiting; job 3 must
  // not appear in the transcript.
  EXPECT_EQ(host::kExitDone, runAgent("# two jobs that need no input\njob\njob\njob\n",
                                      {{MakeJob(1, "a.pdf", 1), MakeJob(2, "b.pdf", 0)}, {MakeJob(3)}}, 2));
  EXPECT_EQ(
      "agent: watching Held (polling every 2 s)\n"
      "job 1 \"a.pdf\" on Held: released without codes\n"
      "job 2 \"b.pdf\" on Held: released without codes\n",
      out.str());
}

TEST_F(AgentRunTest, UntilIdleEndsWhenNoJobIsLeft) {
  // The watch is idle once its single batch has been handed out, so the run ends after job 4.
  EXPECT_EQ(host::kExitDone, runAgent("job\n", {{MakeJob(4)}}, 0, true));
  EXPECT_EQ("agent: watching Held (polling every 2 s)\njob 4 \"report.pdf\" on Held: released without codes\n", out.str());
}

TEST_F(AgentRunTest, ASectionWithLinesLeftEndsTheRunAfterItsJob) {
  EXPECT_EQ(host::kExitScriptError, runAgent("job\n# accounting is off: nothing to answer\ndismiss\njob\n",
                                             {{MakeJob(5), MakeJob(6)}}, 0));
  EXPECT_EQ(
      "agent: watching Held (polling every 2 s)\n"
      "job 5 \"report.pdf\" on Held: released without codes\n"
      "error: this line was not used: job 5 needed no more input (line 3)\n",
      out.str());
}

TEST_F(AgentRunTest, ActionsBeforeTheFirstJobAreRefusedBeforeAnyJobIsTouched) {
  EXPECT_EQ(host::kExitScriptError, runAgent("print\njob\n", {{MakeJob(5)}}, 0));
  EXPECT_EQ("error: the script's actions belong to a job: put a line \"job\" before them (line 1)\n", out.str());
  // Null shows that the script was refused before the watch was started.
  EXPECT_EQ(nullptr, started);
}

TEST_F(AgentRunTest, OneAgentPerUser) {
  setenv("XDG_RUNTIME_DIR", settingsDir.path().c_str(), 1);
  std::string error;
  const std::string path = host::AgentLockPath(error);
  EXPECT_EQ(settingsDir.path() + "/pde-host-agent.lock", path);
  host::AgentLock first;
  ASSERT_TRUE(first.take(path, error)) << error;
  host::AgentLock second;
  EXPECT_FALSE(second.take(path, error));
  EXPECT_NE(std::string::npos, error.find("another agent of this user is running")) << error;
  unsetenv("XDG_RUNTIME_DIR");
  // The first lock is still held here, and runAgent sets the same directory again, so the agent
  // meets it and ends with nothing in the transcript.
  EXPECT_EQ(host::kExitScriptError, runAgent("job\n", {{MakeJob(5)}}, 0));
  EXPECT_EQ("", out.str());
}

}  // namespace
