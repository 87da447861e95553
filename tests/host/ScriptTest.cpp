/*
 * Checks how one line of a script becomes an action, with no dialog or runner involved.
 * ParseScriptLine answers Empty, Action or Error and fills in an action or a message; the tests
 * feed it lines and compare the fields or the wording. Several tests also hold the messages to a
 * rule: they may say what kind of mistake was made, but not repeat text that may be a typed
 * accounting code. The last two tests cover the helpers for control IDs and for the names of
 * rendered pictures.
 */
#include "Script.h"
#include "Transcript.h"

#include <gtest/gtest.h>

namespace {

using host::ActionKind;
using host::Excerpt;
using host::LineResult;

constexpr OSType kSRVa = PDE_FOUR_CHAR('S', 'R', 'V', 'a');

TEST(ScriptLine, BlankAndCommentLinesAreEmpty) {
  // The lone "\r" is what an empty line of a CRLF script looks like here, as LineReader leaves it
  // on.
  for (const char* line : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
    host::ScriptAction action;
    std::string error;
    EXPECT_EQ(LineResult::Empty, host::ParseScriptLine(line, action, error)) << '"' << line << '"';
  }
}

TEST(ScriptLine, ActionsAndTheirArguments) {
  struct Case {
    const char* line;
    ActionKind kind;
    OSType signature;
    SInt32 id;
    const char* text;
    // The K of "#K", counted from 1; 0 means the item is chosen by its text.
    int itemIndex;
  };
  // A "#" inside a word or inside quotes is text, so "ab#c" is typed whole; after a blank it
  // starts a comment. Choose is the exception: there "#2" is an item number, while the quoted "#2"
  // is an item's text. A signature of three characters is filled up with a blank, so pde becomes
  // 'pde '.
  const Case cases[] = {
      {"click SRVa:101", ActionKind::Click, kSRVa, 101, "", 0},
      {"  click   SRVa:101   # trailing comment", ActionKind::Click, kSRVa, 101, "", 0},
      {"focus SRVa:122", ActionKind::Focus, kSRVa, 122, "", 0},
      {"click pde:-3", ActionKind::Click, PDE_FOUR_CHAR('p', 'd', 'e', ' '), -3, "", 0},
      {"choose SRVa:101 Accounting Enabled", ActionKind::Choose, kSRVa, 101, "Accounting Enabled", 0},
      {"choose SRVa:101 Accounting Enabled  # why", ActionKind::Choose, kSRVa, 101, "Accounting Enabled", 0},
      {"choose SRVa:124 #2", ActionKind::Choose, kSRVa, 124, "", 2},
      {"choose SRVa:124 #2 # second item", ActionKind::Choose, kSRVa, 124, "", 2},
      {"choose SRVa:124 \"#2\"", ActionKind::Choose, kSRVa, 124, "#2", 0},
      {"type 1234", ActionKind::Type, 0, 0, "1234", 0},
      {"type ab#c", ActionKind::Type, 0, 0, "ab#c", 0},
      {"type \"  padded # not a comment \"", ActionKind::Type, 0, 0, "  padded # not a comment ", 0},
      {"type \"say \\\"hi\\\" \\\\ now\"", ActionKind::Type, 0, 0, "say \"hi\" \\ now", 0},
      {"type \"tab\\there\"", ActionKind::Type, 0, 0, "tab\there", 0},
      {"pane Accounting", ActionKind::Pane, 0, 0, "Accounting", 0},
      {"pane \"Paper Handling\"", ActionKind::Pane, 0, 0, "Paper Handling", 0},
      {"render pane-open_1.v2", ActionKind::Render, 0, 0, "pane-open_1.v2", 0},
      {"print", ActionKind::Print, 0, 0, "", 0},
      {"cancel # bye", ActionKind::Cancel, 0, 0, "", 0},
      {"help", ActionKind::Help, 0, 0, "", 0},
      {"dismiss", ActionKind::Dismiss, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    // A new action for each line, so a field the parser leaves alone shows its default and not the
    // last line's value.
    host::ScriptAction action;
    std::string error;
    ASSERT_EQ(LineResult::Action, host::ParseScriptLine(c.line, action, error)) << c.line << ": " << error;
    EXPECT_EQ(c.kind, action.kind) << c.line;
    EXPECT_EQ(c.signature, action.control.signature) << c.line;
    EXPECT_EQ(c.id, action.control.id) << c.line;
    EXPECT_EQ(c.text, action.text) << c.line;
    EXPECT_EQ(c.itemIndex, action.itemIndex) << c.line;
  }
}

TEST(ScriptLine, ABareTypeAsksForItsText) {
  // Blanks and a comment do not count as text, so all four lines are a bare type. That is an
  // action, whereas type with empty quotes is an error in the table of malformed lines.
  for (const char* line : {"type", "  type  ", "type # the User ID", "type\t"}) {
    host::ScriptAction action;
    std::string error;
    ASSERT_EQ(LineResult::Action, host::ParseScriptLine(line, action, error)) << line << ": " << error;
    EXPECT_EQ(ActionKind::Type, action.kind) << line;
    // The parser accepts the line; whether the text can be asked for is left to the runner, which
    // reports an error when the input is no terminal.
    EXPECT_TRUE(action.askText) << line;
    EXPECT_EQ("", action.text) << line;
  }
  host::ScriptAction action;
  std::string error;
  ASSERT_EQ(LineResult::Action, host::ParseScriptLine("type 4711", action, error));
  EXPECT_FALSE(action.askText);
}

TEST(ScriptLine, PaneNoneHidesThePane) {
  host::ScriptAction action;
  std::string error;
  ASSERT_EQ(LineResult::Action, host::ParseScriptLine("pane none", action, error));
  // Unquoted, none is a keyword: it sets the flag and does not arrive in text as a pane name.
  EXPECT_TRUE(action.paneNone);
  EXPECT_TRUE(action.text.empty());
}

TEST(ScriptLine, KeyNames) {
  struct Case {
    const char* line;
    TBKey key;
  };
  // The toolbox's key names, all of them: the script and the toolbox share one vocabulary.
  const Case cases[] = {{"key backspace", kTBKeyBackspace}, {"key delete", kTBKeyDelete},
                        {"key left", kTBKeyLeft},           {"key right", kTBKeyRight},
                        {"key tab", kTBKeyTab},             {"key return", kTBKeyReturn},
                        {"key escape # leave", kTBKeyEscape}, {"key home", kTBKeyHome},
                        {"key end", kTBKeyEnd}};
  for (const Case& c : cases) {
    host::ScriptAction action;
    std::string error;
    ASSERT_EQ(LineResult::Action, host::ParseScriptLine(c.line, action, error)) << c.line;
    EXPECT_EQ(ActionKind::Key, action.kind);
    EXPECT_EQ(c.key, action.key) << c.line;
  }
}

TEST(ScriptLine, MalformedLinesSayWhatIsWrong) {
  struct Case {
    const char* line;
    const char* messagePart;
  };
  // Some rows are about limits: SRVab has five characters where a signature holds four,
  // 99999999999 is past the 32-bit maximum of 2147483647, and "#0" fails because items count from
  // 1. In "click # nothing" the comment is dropped and no control remains. "Click" and "key Home"
  // show that case matters.
  const Case cases[] = {
      {"frobnicate", "unknown action (the line's first word is none of pane, click"},
      {"Click SRVa:1", "unknown action"},
      {"click", "needs a control"},
      {"click # nothing", "needs a control"},
      {"click SRVa101", "bad control"},
      {"click SRVab:1", "bad control"},
      {"click :1", "bad control"},
      {"click SRVa:", "bad control"},
      {"click SRVa:12x", "bad control"},
      {"click SRVa:99999999999", "bad control"},
      {"click SRVa:1 extra", "takes only a control"},
      {"choose SRVa:101", "needs the item's text"},
      {"choose SRVa:101 #0", "#K"},
      {"choose SRVa:101 #2 junk", "#K"},
      {"type \"\"", "needs text"},
      {"type \"open", "not closed"},
      {"type \"a\" b", "after the closing quote"},
      {"type \"\\q\"", "unknown escape"},
      {"key", "needs one key"},
      {"key Home", "unknown key"},
      {"key pageup", "unknown key"},
      {"key tab tab", "needs one key"},
      {"pane", "needs a pane name"},
      {"print now", "takes nothing"},
      {"render", "needs a name"},
      {"render ../escape", "must be letters"},
      {"render /tmp/x", "must be letters"},
      {"render .hidden", "must be letters"},
      {"render a b", "must be letters"},
  };
  for (const Case& c : cases) {
    host::ScriptAction action;
    std::string error;
    EXPECT_EQ(LineResult::Error, host::ParseScriptLine(c.line, action, error)) << c.line;
    EXPECT_NE(std::string::npos, error.find(c.messagePart)) << c.line << " gave: " << error;
  }
}

TEST(ScriptLine, ErrorsNeverRepeatTypedText) {
  // Typed text may be an accounting code: a mistake in the line must not print it back.
  for (const char* line : {"type \"SECRET", "type \"SECRET\" tail", "type \"SEC\\qRET\""}) {
    host::ScriptAction action;
    std::string error;
    ASSERT_EQ(LineResult::Error, host::ParseScriptLine(line, action, error)) << line;
    // Looks for SEC and not SECRET because the third line breaks the word with a bad escape; a
    // message that quoted the text up to that point is caught as well.
    EXPECT_EQ(std::string::npos, error.find("SEC")) << error;
  }
}

TEST(ScriptLine, UnicodeBlanksAndOtherWhitespaceSeparateKeywordAndText) {
  // What pasting from a document or a word processor puts between "type" and the code.
  const char* separators[] = {
      "\xc2\xa0",      // no-break space
      "\v",             // vertical tab
      "\f",             // form feed
      "\xe2\x80\x83",  // em space
      "\xe2\x80\x89",  // thin space
      "\xe2\x80\x8b",  // zero-width space
      "\xe2\x80\xaf",  // narrow no-break space
      "\xe3\x80\x80",  // ideographic space
      "\xef\xbb\xbf",  // byte order mark
      " \xc2\xa0\t",
  };
  for (const char* separator : separators) {
    // The separator also goes behind the code: it has to be trimmed there too, or the text would
    // not equal 4711.
    const std::string line = std::string("type") + separator + "4711" + separator;
    host::ScriptAction action;
    std::string error;
    ASSERT_EQ(LineResult::Action, host::ParseScriptLine(line, action, error)) << Excerpt(line) << ": " << error;
    EXPECT_EQ(ActionKind::Type, action.kind);
    EXPECT_EQ("4711", action.text) << Excerpt(line);
  }
  // A no-break space inside the text is typed as it is.
  host::ScriptAction action;
  std::string error;
  // The literal is split because a hex escape takes in all the hex digits that follow, so without
  // the split 11 would become part of it.
  ASSERT_EQ(LineResult::Action, host::ParseScriptLine("type 47\xc2\xa0" "11 # c", action, error));
  EXPECT_EQ("47\xc2\xa0" "11", action.text);
}

TEST(ScriptLine, NoErrorRepeatsWhatMayBeACode) {
  // Each line carries the code 4711 where a careless script or a paste may put it; whatever is
  // wrong with the line, the message must not contain it.
  const char* lines[] = {
      "type:4711",        "type:  4711",          "type=4711",         "type4711",
      "typed 4711",       "TYPE:4711",            "Type\xe2\x80\x94" "4711", "type\xc2\xa1" "4711",
      "type\x01" "4711",  "type\x7f" "4711",      "type\"4711",        "4711",
      ":4711",            "tpye:4711",            "tpye 4711",         "\xc2\xa0" "4711x",
      "type \"4711",      "type \"4711\" tail",   "type \"47\\q11\"",  "typ:4711",
      "key 4711",         "key home4711",         "focus SRVa:1 4711", "print 4711",
      "frobnicate4711",   "type\t\"4711",         "type \"4711\\",      "type \"\\4711\"",
  };
  // The lines with a dash, another symbol or a control character between type and 4711 must fail:
  // unlike the blanks in the test above, these do not separate words.
  for (const char* line : lines) {
    host::ScriptAction action;
    std::string error;
    ASSERT_EQ(LineResult::Error, host::ParseScriptLine(line, action, error)) << Excerpt(line);
    EXPECT_EQ(std::string::npos, error.find("4711")) << Excerpt(line) << " gave: " << error;
    // Catches a message that repeats only the start of the code, for example one cut short.
    EXPECT_EQ(std::string::npos, error.find("471")) << Excerpt(line) << " gave: " << error;
  }
  // A User ID of letters, typed on a line of its own (the "focus" and "type" lines forgotten).
  const char* letterLines[] = {"jdoe", "  jdoe", "jdoe # my id", "JDoe", "jdoe:1", "jdoe\xc2\xa0x", "jdoe4711"};
  for (const char* line : letterLines) {
    host::ScriptAction action;
    std::string error;
    ASSERT_EQ(LineResult::Error, host::ParseScriptLine(line, action, error)) << Excerpt(line);
    // Three spellings, so a message that changes the word's case is found too: JDoe put in lower
    // case would show up as jdo.
    for (const char* part : {"jdo", "JDo", "Jdo"}) EXPECT_EQ(std::string::npos, error.find(part)) << Excerpt(line) << " gave: " << error;
  }
}

// The first word of a line that is no action is never quoted, not even its letters: a code typed
// on a line of its own is such a word. The message says only what kind of word it is.
TEST(ScriptLine, UnknownActionsQuoteNothingOfTheLine) {
  // The list of actions is written out in full, here and in the script runner's test, so a new
  // action in the message needs a change in both.
  const std::string noneOf =
      "unknown action (the line's first word is none of pane, click, choose, focus, type, key, print, cancel, help, "
      "dismiss, render)";
  struct Case {
    const char* line;
    std::string error;
  };
  // The kind of word decides the message: an action in the wrong case gets the lower-case hint, a
  // word that begins with type the missing-blank hint, a number a reminder of how lines start, and
  // the others the full list.
  const Case cases[] = {
      {"frobnicate", noneOf},
      {"frob:nicate", noneOf},
      {"Click SRVa:1", "unknown action (actions are written in lower case)"},
      {"PRINT", "unknown action (actions are written in lower case)"},
      {"averyveryverylongwordindeed", noneOf},
      {"type:x", "unknown action (type needs a blank between it and the text)"},
      {"typewriter", "unknown action (type needs a blank between it and the text)"},
      {"1234", "unknown action (a line starts with an action such as click or type)"},
  };
  for (const Case& c : cases) {
    host::ScriptAction action;
    std::string error;
    EXPECT_EQ(LineResult::Error, host::ParseScriptLine(c.line, action, error)) << c.line;
    EXPECT_EQ(c.error, error) << c.line;
  }
}

TEST(ControlID, FormatsBackToTheScriptSpelling) {
  // A round trip: the blanks that fill up a short signature such as a or pde must not come back,
  // and the last two numbers are the ends of the signed 32-bit range.
  for (const char* text : {"SRVa:101", "pde:0", "SPDE:-7", "a:2147483647", "SRVa:-2147483648"}) {
    host::ScriptControlID control;
    ASSERT_TRUE(host::ParseControlID(text, control)) << text;
    EXPECT_EQ(text, host::FormatControlID(control));
  }
}

TEST(RenderName, OnlyPlainFileNames) {
  // The name becomes a file in the render folder, pane turning into pane.png, so an empty name,
  // ".." and names with a slash or backslash are refused. A dot or a hyphen inside the name is
  // allowed.
  EXPECT_TRUE(host::IsSafeRenderName("pane"));
  EXPECT_TRUE(host::IsSafeRenderName("01-after.print"));
  EXPECT_FALSE(host::IsSafeRenderName(""));
  EXPECT_FALSE(host::IsSafeRenderName(".."));
  EXPECT_FALSE(host::IsSafeRenderName("a/b"));
  EXPECT_FALSE(host::IsSafeRenderName("a\\b"));
  // Length counts as well: 101 letters are too many, though each of them is permitted.
  EXPECT_FALSE(host::IsSafeRenderName(std::string(101, 'a')));
}

}  // namespace
