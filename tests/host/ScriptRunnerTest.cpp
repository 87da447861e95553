#include "HostTestSupport.h"
#include "RecorderTestSupport.h"
#include "ScriptRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>

namespace {

class ScriptRunnerTest : public hosttest::RecorderDialogTest {
 protected:
  // Runs the script against the dialog; returns the runner's error count.
  int run(const std::string& script, bool stopAtFirstError = true, const std::string& renderDir = "") {
    std::istringstream input(script);
    host::RunnerConfig config;
    config.renderDir = renderDir;
    config.stopAtFirstError = stopAtFirstError;
    host::ScriptRunner runner(*dialog, input, config, transcript);
    runner.runToEnd();
    return runner.errorCount();
  }
};

TEST_F(ScriptRunnerTest, AModalPromptTakesTheNextLinesAndNeverShowsWhatWasTyped) {
  makeDialog();
  setPromptOnPrint(true);
  EXPECT_EQ(0, run("pane Recorder\n"
                   "print\n"
                   "# the prompt is in front now\n"
                   "focus test:10\n"
                   "type \"s3cret\"\n"
                   "click test:11\n"));
  EXPECT_EQ(
      "window shown: Print\n"
      "pane opened: Recorder\n"
      "window shown: Recorder Prompt\n"
      "window closed: Recorder Prompt\n"
      "print: sent\n"
      "pane closed: Recorder\n"
      "window closed: Print\n",
      transcriptText());
  EXPECT_NE(std::string::npos, std::string(log()).find("prompt typed 6"));
  EXPECT_EQ(std::string::npos, transcriptText().find("s3cret"));
}

TEST_F(ScriptRunnerTest, CancelInThePromptStopsThePrintAndTheDialogStays) {
  makeDialog();
  setPromptOnPrint(true);
  EXPECT_EQ(1, run("print\ncancel\nrender x # no folder\n", false));
  EXPECT_EQ(
      "window shown: Print\n"
      "pane opened: Recorder\n"
      "window shown: Recorder Prompt\n"
      "window closed: Recorder Prompt\n"
      "print: stopped (-12345678)\n"
      "error: render: no --render folder was given (line 3)\n",
      transcriptText());
  EXPECT_TRUE(dialog->isOpen());
}

TEST_F(ScriptRunnerTest, APrintThatASyncStopsIsExplainedInAnAlert) {
  makeDialog();
  setSaveStatus(kPMItemIsLocked);
  EXPECT_EQ(0, run("print\ndismiss\n"));
  EXPECT_EQ(
      "window shown: Print\n"
      "pane opened: Recorder\n"
      "alert: The job was not printed: the Recorder pane could not write its settings into the job ticket. - "
      "Error -9588: a ticket setting is locked.\n"
      "print: stopped (-9588)\n",
      transcriptText());
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_EQ(host::JobOutcome::Stopped, dialog->jobOutcome());
  EXPECT_EQ(0, printsHandedOn);
}

// A ticket the job cannot go with (a code the printer takes but an IPP name cannot carry) stops
// the Print after the panes wrote it: an alert says why, nothing is handed on, the dialog stays
// open for the user to mend the setting, and a Print after that goes on.
TEST_F(ScriptRunnerTest, APrintThatTheTicketCheckStopsIsExplainedInAnAlert) {
  makeDialog();
  refusedByCheck = "The User ID cannot be sent to printer Q: it holds a control character.";
  EXPECT_EQ(0, run("print\ndismiss\n"));
  EXPECT_EQ(
      "window shown: Print\n"
      "pane opened: Recorder\n"
      "alert: The job was not printed. - The User ID cannot be sent to printer Q: it holds a control character.\n"
      "print: stopped (-9593)\n",
      transcriptText());
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_EQ(host::JobOutcome::Stopped, dialog->jobOutcome());
  EXPECT_EQ(1, printsChecked);
  EXPECT_EQ(0, printsHandedOn);
  // The check comes after the panes wrote the ticket, as the ticket it judges is the job's.
  EXPECT_NE(std::string::npos, std::string(log()).find("Sync 0")) << log();

  refusedByCheck.clear();
  EXPECT_EQ(0, run("print\n"));
  EXPECT_EQ(1, printsHandedOn);
  EXPECT_EQ(host::JobOutcome::Printed, dialog->jobOutcome());
}

TEST_F(ScriptRunnerTest, AScriptThatRunsDryInsideAModalLoopEndsItWithAnError) {
  makeDialog();
  setPromptOnPrint(true);
  run("print\n");
  EXPECT_EQ(1, presenter.exhaustedLoops);
  std::string text = transcriptText();
  EXPECT_NE(std::string::npos, text.find("error: the script ended while \"Recorder Prompt\" waited for input\n")) << text;
  EXPECT_NE(std::string::npos, text.find("print: stopped (-30700)\n")) << text;
  EXPECT_TRUE(dialog->isOpen());
}

TEST_F(ScriptRunnerTest, ActionsThatCannotBeCarriedOut) {
  makeDialog();
  struct Case {
    const char* script;
    const char* line;
  };
  const Case cases[] = {
      {"click test:99\n", "error: no control test:99 in window \"Print\" (line 1)\n"},
      {"pane Recorder\nclick test:2\n", "error: click test:2: "},
      {"\n# comment\nfrobnicate\n",
       "error: unknown action (the line's first word is none of pane, click, choose, focus, type, key, print, cancel, "
       "help, dismiss, render) (line 3)\n"},
      {"dismiss\n", "error: dismiss: no alert is in front (the front window is \"Print\") (line 1)\n"},
      {"type abc\n", "error: type: "},
      // Only the interactive front end at a terminal asks for the text of a bare type.
      {"type\n", "error: type needs text (a bare type asks for it only when the input is a terminal) (line 1)\n"},
      {"choose pdlg:2 Layout\n", "error: choose pdlg:2: no item \"Layout\" (line 1)\n"},
      {"pane Layout\n", "error: no pane named \"Layout\""},
  };
  for (const Case& c : cases) {
    out.str("");
    EXPECT_EQ(1, run(c.script)) << c.script;
    EXPECT_NE(std::string::npos, transcriptText().find(c.line)) << c.script << "gave:\n" << transcriptText();
  }
}

TEST_F(ScriptRunnerTest, AScriptStopsAtItsFirstErrorAndTheInteractiveFrontEndGoesOn) {
  makeDialog();
  EXPECT_EQ(1, run("click test:99\npane Summary\n"));
  EXPECT_EQ(std::string::npos, transcriptText().find("pane opened: Summary"));
  EXPECT_EQ(2, run("click test:99\npane Summary\nclick test:98\n", false));
  EXPECT_NE(std::string::npos, transcriptText().find("pane opened: Summary"));
}

TEST_F(ScriptRunnerTest, NothingTakesActionsOnceTheDialogHasClosed) {
  makeDialog();
  EXPECT_EQ(1, run("cancel\npane Recorder\n"));
  EXPECT_EQ(
      "window shown: Print\npane opened: Recorder\npane closed: Recorder\nwindow closed: Print\n"
      "error: pane: the print dialog has closed (line 2)\n",
      transcriptText());
}

TEST_F(ScriptRunnerTest, RenderWritesAPictureOfTheFrontWindow) {
  makeDialog();
  hosttest::TempDir dir;
  EXPECT_EQ(0, run("pane Recorder\nrender pane\n", true, dir.path()));
  std::string png = hosttest::readFile(dir.file("pane.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string("\x89PNG", 4), png.substr(0, 4));
}

// Pictures are written while the script goes on, so a write that fails is told when the runner
// waits for it: when a job is about to leave the dialog, or before the next other action that
// can reach outside it, which then does not happen, or at the end of the run; the interactive
// front end tells it before its next line. A print that opens a prompt stays in the dialog.
TEST_F(ScriptRunnerTest, ARenderThatCannotBeWrittenIsToldWithItsLineBeforeAnythingLeavesTheDialog) {
  struct Case {
    const char* script;
    bool stopAtFirstError;
    const char* before;  // a transcript line that comes before the error ("": none)
    const char* after;   // one that comes after it ("": none)
    int prints;
    bool promptOnPrint = false;
  };
  const Case cases[] = {
      {"render one\nprint\n", true, "", "", 0},
      {"render one\ncancel\n", true, "", "", 0},
      {"render one\npane Summary\n", true, "pane opened: Summary\n", "", 0},
      {"render one\npane Summary\nprint\n", false, "", "pane opened: Summary\n", 1},
      // The prompt comes up and is answered; the job is held back where it would leave.
      {"render one\nprint\nfocus test:10\ntype x\nprint\n", true, "window closed: Recorder Prompt\n", "", 0, true},
  };
  for (const Case& c : cases) {
    makeDialog();
    setPromptOnPrint(c.promptOnPrint);
    printsHandedOn = 0;
    out.str("");
    std::istringstream input(c.script);
    host::RunnerConfig config;
    config.renderDir = "/nonexistent-render-folder";
    config.stopAtFirstError = c.stopAtFirstError;
    bool stoppedAtError = false;
    int errors = 0;
    {
      host::ScriptRunner runner(*dialog, input, config, transcript);
      runner.runToEnd();
      stoppedAtError = runner.stoppedAtError();
      errors = runner.errorCount();
    }
    std::string text = transcriptText();
    const std::string error = "error: render: cannot write /nonexistent-render-folder/one.png (";
    size_t at = text.find(error);
    ASSERT_NE(std::string::npos, at) << c.script << "gave:\n" << text;
    EXPECT_NE(std::string::npos, text.find(") (line 1)\n", at)) << text;
    EXPECT_EQ(1, errors) << c.script;
    EXPECT_EQ(c.stopAtFirstError, stoppedAtError) << c.script;
    if (*c.before) {
      EXPECT_LT(text.find(c.before), at) << c.script << "gave:\n" << text;
    }
    if (*c.after) {
      EXPECT_GT(text.find(c.after), at) << c.script << "gave:\n" << text;
    }
    EXPECT_EQ(c.prints, printsHandedOn) << c.script;
    if (c.stopAtFirstError) {
      EXPECT_TRUE(dialog->isOpen()) << c.script;
    }
  }
}

// Two renders of one name: the file is the later picture, as if each were written at its line.
// The writes run side by side, so a wrong order shows only in some runs: a few runs are made.
TEST_F(ScriptRunnerTest, ALaterRenderOfTheSameNameIsTheOneThatStays) {
  for (int round = 0; round < 8; ++round) {
    makeDialog();
    hosttest::TempDir dir;
    EXPECT_EQ(0, run("render same\nrender first\npane Summary\nrender same\nrender last\n", true, dir.path()));
    std::string same = hosttest::readFile(dir.file("same.png"));
    EXPECT_EQ(hosttest::readFile(dir.file("last.png")), same) << "round " << round;
    EXPECT_NE(hosttest::readFile(dir.file("first.png")), same) << "round " << round;
  }
}

}  // namespace

namespace {

// The interactive front end over the same dialog: mistakes do not end the session, the
// dialog's end does, and the prompt goes before every line read (nested modal loops too).
class InteractiveRunnerTest : public hosttest::RecorderDialogTest {
 protected:
  int run(const std::string& input, std::ostream* promptOut) {
    std::istringstream in(input);
    host::RunnerConfig config;
    config.stopAtFirstError = false;
    config.endWhenDialogCloses = true;
    config.promptOut = promptOut;
    host::ScriptRunner runner(*dialog, in, config, transcript);
    runner.runToEnd();
    linesLeft.assign(std::istreambuf_iterator<char>(in), {});
    return runner.errorCount();
  }
  std::string linesLeft;
};

TEST_F(InteractiveRunnerTest, AMistakeIsReportedAndTheSessionGoesOnUntilTheDialogCloses) {
  struct Case {
    const char* input;
    int errors;
    const char* transcriptTail;
    const char* left;  // what was not read: the session ended before it
  };
  const Case cases[] = {
      {"bogus\npane Summary\ncancel\npane Recorder\n", 1,
       "pane opened: Summary\npane closed: Summary\nwindow closed: Print\n", "pane Recorder\n"},
      {"click test:99\nprint\nprint\n", 1, "print: sent\npane closed: Recorder\nwindow closed: Print\n", "print\n"},
      // The input ends first: the dialog is still up for the host to close as cancelled.
      {"pane Summary\n", 0, "pane opened: Summary\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    out.str("");
    makeDialog();
    EXPECT_EQ(c.errors, run(c.input, nullptr));
    std::string text = transcriptText();
    ASSERT_GE(text.size(), std::strlen(c.transcriptTail)) << text;
    EXPECT_EQ(c.transcriptTail, text.substr(text.size() - std::strlen(c.transcriptTail))) << text;
    EXPECT_EQ(c.left, linesLeft);
    dialog.reset();
  }
}

TEST_F(InteractiveRunnerTest, APromptGoesBeforeEveryLineOnlyWhenAsked) {
  makeDialog();
  setPromptOnPrint(true);
  std::ostringstream prompts;
  // Four lines read, the last of them inside the recorder's modal prompt, then the end.
  EXPECT_EQ(0, run("pane Recorder\nprint\nfocus test:10\nclick test:11\n", &prompts));
  EXPECT_EQ("pde-host> pde-host> pde-host> pde-host> ", prompts.str());
  EXPECT_FALSE(dialog->isOpen());
  EXPECT_EQ(std::string::npos, transcriptText().find("pde-host>"));
}

TEST_F(InteractiveRunnerTest, StandardInputThatNeverEndsEndsTheSessionWithAnError) {
  // Mistakes do not end an interactive session, so only the input limits can: a writer thread
  // feeds a pipe until the reading side closes. Were a limit missing, ctest's timeout would end
  // the test.
  struct Case {
    std::string chunk;
    const char* error;
  };
  const Case cases[] = {
      {"#\n", "error: the input has more than 100000 lines (line 100001)\n"},
      {"bogus\n", "error: the input has more than 100000 lines (line 100001)\n"},
      {"type Q7Z9", "error: the line is longer than 4096 bytes (line 1)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    out.str("");
    makeDialog();
    hosttest::EndlessPipe pipe(c.chunk);
    ASSERT_GE(pipe.readEnd(), 0);
    {
      host::LineReader input(pipe.readEnd());
      host::RunnerConfig config;
      config.stopAtFirstError = false;
      config.endWhenDialogCloses = true;
      host::ScriptRunner runner(*dialog, input, config, transcript);
      runner.runToEnd();
      EXPECT_GE(runner.errorCount(), 1);
    }
    pipe.closeReadEnd();
    std::string text = transcriptText();
    ASSERT_GE(text.size(), std::strlen(c.error));
    EXPECT_EQ(c.error, text.substr(text.size() - std::strlen(c.error)));
    EXPECT_EQ(std::string::npos, text.find("Q7Z9"));
    dialog.reset();
  }
}

TEST_F(InteractiveRunnerTest, ATranscriptThatCannotBeWrittenEndsTheSession) {
  struct FullBuffer : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
  } full;
  std::ostream fullOut(&full);
  makeDialog();
  transcript.out = &fullOut;
  EXPECT_EQ(0, run("pane none\npane Recorder\npane none\n", nullptr));
  transcript.out = &out;
  EXPECT_TRUE(transcript.failed);
  EXPECT_EQ("pane Recorder\npane none\n", linesLeft);
}

}  // namespace
