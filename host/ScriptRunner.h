// The scripted front end: reads actions one line at a time and carries them out on the
// frontmost window through the toolbox's user input. It is the toolbox's input source, so a
// modal loop that an extension runs (the accounting prompt, an alert) pulls its next action
// from here too, nested inside the action that started it.
#pragma once

#include "PrintDialog.h"
#include "RenderWriter.h"
#include "Script.h"
#include "ScriptInput.h"
#include "Transcript.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace host {

// A script (--script) stops at its first mistake and reports actions after the dialog closed
// as mistakes. The interactive front end (--interactive: the same actions typed or piped on
// standard input) reports a mistake and reads on, and its session ends when the dialog closes
// (Print that went on, Cancel) or the input ends; a prompt goes before every line it reads
// when promptOut is set (the host sets it only when standard input is a terminal).
struct RunnerConfig {
  std::string renderDir;          // "" when --render was not given
  bool stopAtFirstError = true;   // false: report and go on
  bool endWhenDialogCloses = false;
  std::ostream* promptOut = nullptr;  // where "pde-host> " goes before each line; null: none
  // The terminal that the input comes from, or -1. When set, a bare "type" reads its text as
  // the next input line with this terminal's echo off, after the prompt "text (not shown): ";
  // without it a bare "type" is a mistake.
  int hiddenTextTerminal = -1;
};

class ScriptRunner {
 public:
  // Reads its lines from input, which must outlive the runner. Input that passes a limit of
  // ScriptInput.h ends the run with an error whether or not it stops at mistakes, and so does
  // a transcript that can no longer be written.
  ScriptRunner(PrintDialog& dialog, LineReader& input, RunnerConfig config, Transcript& transcript);
  // The same over a stream (tests), read no further than the lines carried out.
  ScriptRunner(PrintDialog& dialog, std::istream& input, RunnerConfig config, Transcript& transcript);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Carries out the next action; false when the input is over (or stopped at an error).
  bool step();
  // Runs every remaining action.
  void runToEnd();

  int errorCount() const { return errors_; }
  // True when an error ended the run: any mistake in a script that stops at its first one, and
  // input past a limit (or unreadable) in either front end. A mistake that the interactive front
  // end reported and read on from does not count.
  bool stoppedAtError() const { return stoppedAtError_; }

 private:
  ScriptRunner(PrintDialog& dialog, std::unique_ptr<LineReader> input, RunnerConfig config, Transcript& transcript);
  static Boolean stepProc(void* context);
  bool prompt();
  bool stepOnce();
  bool perform(const ScriptAction& action, int line);
  bool finishRenders(bool syncFolders = false);
  bool rendersAllowLeaving();
  bool fail(const std::string& what, int line);
  bool deliver(OSStatus status, const TBInputOutcome& outcome, const std::string& what, int line);
  bool readHiddenText(std::string& text, int line);
  ControlRef findControl(WindowRef window, const ScriptControlID& id, int line, bool& ok);
  ControlRef findHelpButton(WindowRef window);

  PrintDialog& dialog_;
  std::unique_ptr<LineReader> ownedInput_;
  LineReader& input_;
  RunnerConfig config_;
  Transcript& transcript_;
  RenderWriter renders_;
  std::shared_ptr<ScriptRunner*> leavingSelf_ = std::make_shared<ScriptRunner*>(this);
  int lineNumber_ = 0;
  int errors_ = 0;
  bool stopped_ = false;
  bool stoppedAtError_ = false;
};

// The title of the window, for transcript lines and errors.
std::string WindowTitle(WindowRef window);

}  // namespace host
