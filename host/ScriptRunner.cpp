#include "ScriptRunner.h"

#include "HiddenInput.h"
#include "HostStrings.h"
#include "StatusText.h"

#include <PlatformBase/Wipe.h>

#include <algorithm>
#include <filesystem>

namespace host {

namespace {

// Why an input primitive refused, in words.
std::string refusal(OSStatus status) {
  if (const char* words = StatusWords(status)) return words;
  return "status " + std::to_string(status);
}

bool isAlert(WindowRef window) {
  WindowClass windowClass = 0;
  if (GetWindowClass(window, &windowClass) != noErr) return false;
  return windowClass == kAlertWindowClass || windowClass == kMovableAlertWindowClass;
}

// The first control at any depth under container whose command or ID makes it a help button.
ControlRef helpButtonUnder(ControlRef container) {
  UInt16 count = 0;
  if (CountSubControls(container, &count) != noErr) return nullptr;
  for (UInt16 i = 1; i <= count; ++i) {
    ControlRef child = nullptr;
    if (GetIndexedSubControl(container, i, &child) != noErr || !child) continue;
    UInt32 command = 0;
    GetControlCommandID(child, &command);
    ControlID id{};
    GetControlID(child, &id);
    if (command == PDE_FOUR_CHAR('h', 'e', 'l', 'p') || command == PDE_FOUR_CHAR('S', 'h', 'l', 'p') ||
        command == kHICommandAppHelp || (id.signature == kTBAlertButtonSignature && id.id == kAlertStdAlertHelpButton))
      return child;
    if (ControlRef inner = helpButtonUnder(child)) return inner;
  }
  return nullptr;
}

}  // namespace

std::string WindowTitle(WindowRef window) {
  CFStringRef title = nullptr;
  if (!window || CopyWindowTitleAsCFString(window, &title) != noErr) return {};
  CFRef<CFStringRef> owned(title);
  return ToUTF8(title);
}

// Both ways of making a runner end in the first constructor, so that the program's runner and
// the tests' are set up alike.
ScriptRunner::ScriptRunner(PrintDialog& dialog, std::istream& input, RunnerConfig config, Transcript& transcript)
    : ScriptRunner(dialog, std::make_unique<LineReader>(input), std::move(config), transcript) {}

ScriptRunner::ScriptRunner(PrintDialog& dialog, std::unique_ptr<LineReader> input, RunnerConfig config,
                           Transcript& transcript)
    : ScriptRunner(dialog, *input, std::move(config), transcript) {
  ownedInput_ = std::move(input);
}

ScriptRunner::ScriptRunner(PrintDialog& dialog, LineReader& input, RunnerConfig config, Transcript& transcript)
    : dialog_(dialog), input_(input), config_(std::move(config)), transcript_(transcript) {
  TBSetInputSource(stepProc, this);
  // A Print or Save waits for the pictures at the moment it leaves the dialog, not at its line:
  // a Print that opens a prompt stays in the dialog, and the writes go on meanwhile. The check
  // outlives the runner in the dialog, and the dialog may outlive the runner or go first: it
  // reaches the runner through a pointer the runner clears when it ends.
  dialog_.setLeavingCheck([self = leavingSelf_] { return !*self || (*self)->rendersAllowLeaving(); });
}

ScriptRunner::~ScriptRunner() {
  *leavingSelf_ = nullptr;
  TBSetInputSource(nullptr, nullptr);
}

bool ScriptRunner::rendersAllowLeaving() {
  if (finishRenders() || !config_.stopAtFirstError) return true;
  // The failed write is told with its render line; the script ends there.
  stopped_ = true;
  stoppedAtError_ = true;
  return false;
}

Boolean ScriptRunner::stepProc(void* context) {
  // Called by the toolbox's modal loops: nothing may escape into C.
  try {
    return static_cast<ScriptRunner*>(context)->step();
  } catch (...) {
    auto* runner = static_cast<ScriptRunner*>(context);
    runner->fail("out of memory while running the script", runner->lineNumber_);
    runner->stopped_ = true;
    runner->stoppedAtError_ = true;
    return false;
  }
}

void ScriptRunner::runToEnd() {
  while (step()) {
  }
}

bool ScriptRunner::step() {
  if (stepOnce()) return true;
  // The run is over: every picture is on disk, or its render line is reported, before the
  // caller reads how it ended.
  if (!finishRenders(true) && config_.stopAtFirstError) stoppedAtError_ = true;
  return false;
}

// Waits for the pictures being written; reports each that could not be, with its render line.
bool ScriptRunner::finishRenders(bool syncFolders) {
  bool ok = true;
  for (const RenderWriter::Failure& failed : syncFolders ? renders_.finishAndSync() : renders_.finish())
    ok = fail("render: cannot write " + Excerpt(failed.path, kShownPathChars) + " (" + refusal(ioErr) + ")", failed.line);
  return ok;
}

bool ScriptRunner::stepOnce() {
  if (stopped_ || transcript_.failed) {
    stopped_ = true;
    return false;
  }
  // A line and its action may carry a code (type TEXT): both are wiped when they are done with.
  std::string text;
  PlatformBase::WipeAtExit wipeLine(text);
  std::string error;
  while (prompt()) {
    ReadResult read = input_.next(text, error);
    int line = lineNumber_ = input_.lineNumber();
    if (read == ReadResult::End) break;
    if (read == ReadResult::Stopped) {
      fail(error, line);
      stoppedAtError_ = true;
      break;
    }
    ScriptAction action;
    PlatformBase::WipeAtExit wipeAction(action.text);
    LineResult parsed = read == ReadResult::BadLine ? LineResult::Error : ParseScriptLine(text, action, error);
    switch (parsed) {
      case LineResult::Empty:
        continue;
      case LineResult::Error:
        fail(error, line);
        if (config_.stopAtFirstError || transcript_.failed) {
          stopped_ = true;
          stoppedAtError_ = config_.stopAtFirstError;
          return false;
        }
        continue;
      case LineResult::Action:
        if (!perform(action, line) && config_.stopAtFirstError) {
          stopped_ = true;
          stoppedAtError_ = true;
          return false;
        }
        // The dialog is gone (Print went on, Cancel): an interactive session is over. A
        // transcript that cannot be written ends any run: what it did could not be told.
        if ((config_.endWhenDialogCloses && !dialog_.isOpen()) || transcript_.failed) stopped_ = true;
        return !stopped_;
    }
  }
  stopped_ = true;
  return false;
}

bool ScriptRunner::prompt() {
  // The interactive front end has every picture written before it reads on, so that what it
  // says of each line comes before the next line is asked for.
  if (!config_.stopAtFirstError) finishRenders();
  if (config_.promptOut) *config_.promptOut << "pde-host> " << std::flush;
  return true;
}

bool ScriptRunner::fail(const std::string& what, int line) {
  ++errors_;
  TranscriptError(transcript_, what, line);
  return false;
}

// Reports a refused input or the dialog's reaction to delivered input.
bool ScriptRunner::deliver(OSStatus status, const TBInputOutcome& outcome, const std::string& what, int line) {
  if (status != noErr) return fail(what + ": " + refusal(status), line);
  if (!dialog_.isOpen()) return true;
  std::string error;
  if (!dialog_.afterInput(outcome, error)) return fail(error, line);
  return true;
}

// The text of a bare "type": the next input line, read from the terminal with its echo off.
bool ScriptRunner::readHiddenText(std::string& text, int line) {
  if (config_.hiddenTextTerminal < 0)
    return fail("type needs text (a bare type asks for it only when the input is a terminal)", line);
  ReadResult read;
  std::string error;
  {
    HiddenInput hidden(config_.hiddenTextTerminal);
    if (!hidden.active()) return fail("type: the terminal's echo cannot be turned off, so the text is not asked for", line);
    if (config_.promptOut) *config_.promptOut << "pde-host> text (not shown): " << std::flush;
    read = input_.next(text, error);
  }
  lineNumber_ = input_.lineNumber();
  switch (read) {
    case ReadResult::Line:
      if (!text.empty()) return true;
      return fail("type: no text was given", lineNumber_);
    case ReadResult::BadLine:
      return fail(error, lineNumber_);
    case ReadResult::Stopped:
      stopped_ = true;
      stoppedAtError_ = true;
      return fail(error, lineNumber_);
    case ReadResult::End:
      break;
  }
  stopped_ = true;
  return fail("type: the input ended before the text", line);
}

ControlRef ScriptRunner::findControl(WindowRef window, const ScriptControlID& id, int line, bool& ok) {
  ControlID controlID{id.signature, id.id};
  ControlRef control = nullptr;
  if (GetControlByID(window, &controlID, &control) != noErr || !control) {
    ok = fail("no control " + FormatControlID(id) + " in window \"" + Excerpt(WindowTitle(window)) + "\"", line);
    return nullptr;
  }
  ok = true;
  return control;
}

ControlRef ScriptRunner::findHelpButton(WindowRef window) {
  ControlRef root = nullptr;
  if (GetRootControl(window, &root) != noErr || !root) return nullptr;
  return helpButtonUnder(root);
}

bool ScriptRunner::perform(const ScriptAction& action, int line) {
  // Pictures are written while the script goes on within the dialog; an action that can reach
  // outside it (the dialog closed, a click or key that may send a job) waits for them first,
  // and does not happen when one of them failed and the script stops at its first error. A
  // print waits where its job leaves the dialog (rendersAllowLeaving), after any prompt it opens.
  bool staysInDialog = action.kind == ActionKind::Pane || action.kind == ActionKind::Choose ||
                       action.kind == ActionKind::Focus || action.kind == ActionKind::Type ||
                       action.kind == ActionKind::Render || action.kind == ActionKind::Print;
  if (!staysInDialog && !finishRenders() && config_.stopAtFirstError) return false;
  const std::string keyword = ActionKeyword(action.kind);
  if (!dialog_.isOpen()) return fail(keyword + ": the print dialog has closed", line);
  WindowRef front = TBFrontWindow();
  if (!front) return fail(keyword + ": no window is open", line);
  TBInputOutcome outcome{};
  bool ok = true;

  switch (action.kind) {
    case ActionKind::Pane: {
      if (front != dialog_.window())
        return fail("pane: the window \"" + Excerpt(WindowTitle(front)) + "\" is in front of the print dialog", line);
      std::string error;
      bool done = action.paneNone ? dialog_.hidePane(error) : dialog_.selectPane(action.text, error);
      return done ? true : fail(error, line);
    }

    case ActionKind::Click: {
      ControlRef control = findControl(front, action.control, line, ok);
      if (!control) return ok;
      return deliver(TBClickControl(control, &outcome), outcome, "click " + FormatControlID(action.control), line);
    }

    case ActionKind::Choose: {
      ControlRef control = findControl(front, action.control, line, ok);
      if (!control) return ok;
      OSStatus status = action.itemIndex > 0
                            ? TBChoosePopupItem(control, static_cast<MenuItemIndex>(action.itemIndex), &outcome)
                            : TBChoosePopupItemWithText(control, action.text.c_str(), &outcome);
      std::string what = "choose " + FormatControlID(action.control);
      if (status == kTBItemNotFoundErr) return fail(what + ": no item \"" + Excerpt(action.text) + "\"", line);
      return deliver(status, outcome, what, line);
    }

    case ActionKind::Focus: {
      ControlRef control = findControl(front, action.control, line, ok);
      if (!control) return ok;
      return deliver(TBFocusControl(control), outcome, "focus " + FormatControlID(action.control), line);
    }

    case ActionKind::Type: {
      // What is typed may be an accounting code: it appears nowhere, not even in errors.
      if (!action.askText) return deliver(TBTypeText(action.text.c_str()), outcome, "type", line);
      std::string text;
      // The copy is wiped once it is typed (the field holds it from here on).
      PlatformBase::WipeAtExit wipe(text);
      if (!readHiddenText(text, line)) return false;
      OSStatus status = TBTypeText(text.c_str());
      return deliver(status, outcome, "type", line);
    }

    case ActionKind::Key:
      return deliver(TBPressKey(action.key, &outcome), outcome, "key", line);

    case ActionKind::Print:
    case ActionKind::Cancel: {
      ControlRef button = nullptr;
      bool isPrint = action.kind == ActionKind::Print;
      if (isPrint)
        GetWindowDefaultButton(front, &button);
      else
        GetWindowCancelButton(front, &button);
      if (!button)
        return fail(keyword + ": the window \"" + Excerpt(WindowTitle(front)) + "\" has no " +
                        (isPrint ? "default" : "cancel") + " button",
                    line);
      return deliver(TBClickControl(button, &outcome), outcome, keyword, line);
    }

    case ActionKind::Help: {
      ControlRef button = findHelpButton(front);
      if (!button) return fail("help: the window \"" + Excerpt(WindowTitle(front)) + "\" has no help button", line);
      return deliver(TBClickControl(button, &outcome), outcome, keyword, line);
    }

    case ActionKind::Dismiss: {
      if (!isAlert(front)) return fail("dismiss: no alert is in front (the front window is \"" + Excerpt(WindowTitle(front)) + "\")", line);
      ControlRef button = nullptr;
      GetWindowDefaultButton(front, &button);
      if (!button) return fail("dismiss: the alert has no default button", line);
      return deliver(TBClickControl(button, &outcome), outcome, keyword, line);
    }

    case ActionKind::Render: {
      if (config_.renderDir.empty()) return fail("render: no --render folder was given", line);
      std::string path = (std::filesystem::path(config_.renderDir) / (action.text + ".png")).string();
      TBWindowPictureRef picture = nullptr;
      OSStatus status = TBCopyWindowPicture(front, &picture);
      if (status != noErr) return fail("render: cannot write " + Excerpt(path, kShownPathChars) + " (" + refusal(status) + ")", line);
      renders_.write(picture, std::move(path), line);
      return true;
    }
  }
  return fail("unknown action", line);
}

}  // namespace host
