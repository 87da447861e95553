// Host script lines: one action a line, parsed into a plain record.
//
//   pane NAME | pane none       click SIGN:N        choose SIGN:N TEXT | choose SIGN:N #K
//   focus SIGN:N                type TEXT | type    key NAME (as TBKeyFromName reads it)
//   print  cancel  help  dismiss                    render NAME
//
// A line whose first non-blank character is '#' is a comment, and so is everything from a '#'
// that follows a blank outside quotes. TEXT is the rest of the line, or one double-quoted
// string in which \" \\ \t and \n stand for themselves. A control signature shorter than four
// characters is padded with spaces ("pde:3" is 'pde ' 3). A bare "type" (nothing after it but a
// comment) asks for its text: the front end reads it from a terminal without echo.
#pragma once

#include <Toolbox/UserInput.h>

#include <string>
#include <string_view>

namespace host {

enum class ActionKind { Pane, Click, Choose, Focus, Type, Key, Print, Cancel, Help, Dismiss, Render };

struct ScriptControlID {
  OSType signature = 0;
  SInt32 id = 0;
};

struct ScriptAction {
  ActionKind kind = ActionKind::Print;
  ScriptControlID control;  // click, choose, focus
  std::string text;         // pane name ("" for none), choose text, typed text, render name
  bool paneNone = false;    // pane none
  int itemIndex = 0;        // choose #K: K (1-based); 0 when choosing by text
  bool askText = false;     // a bare type: the text is to be asked for, text is empty
  TBKey key = kTBKeyReturn;  // key NAME, named as TBKeyFromName reads it
};

enum class LineResult { Action, Empty, Error };

// Parses one line (without its line end). Empty covers blank and comment lines. On Error,
// error holds what is wrong, without the line number.
LineResult ParseScriptLine(std::string_view line, ScriptAction& action, std::string& error);

// Parses "SIGN:NUMBER" as the toolbox reads control IDs (TBParseControlID); false when malformed.
bool ParseControlID(std::string_view text, ScriptControlID& control);

// "SRVa:101" back from the record, written by the toolbox (TBFormatControlID: trailing spaces
// of the signature dropped).
std::string FormatControlID(const ScriptControlID& control);

// The action's keyword as written in scripts ("pane", "click", ...).
const char* ActionKeyword(ActionKind kind);

// True when name is fit to be a picture's file name: letters, digits, '-', '_' and '.', not
// starting with '.', at most 100 characters. Anything else could leave the --render folder.
bool IsSafeRenderName(std::string_view name);

}  // namespace host
