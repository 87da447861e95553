#include "Transcript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class TranscriptLines : public ::testing::Test {
 protected:
  std::ostringstream out;
  host::Transcript transcript{&out};
};

TEST_F(TranscriptLines, EveryEventHasItsFixedForm) {
  host::TranscriptPaneOpened(transcript, "Accounting");
  host::TranscriptPaneClosed(transcript, "Accounting");
  host::TranscriptWindowShown(transcript, "Accounting");
  host::TranscriptWindowClosed(transcript, "Print");
  host::TranscriptAlert(transcript, "Cancel Alert", "");
  host::TranscriptAlert(transcript, "Header", "Prompt For Color Alert");
  host::TranscriptBeep(transcript);
  host::TranscriptHelp(transcript, "Accounting Help", "Mac_topics/M_accounting_dialog.htm", "");
  host::TranscriptHelp(transcript, "Accounting Help", "", "anchor1");
  host::TranscriptPrintSent(transcript);
  host::TranscriptPrintTicketSaved(transcript);
  host::TranscriptPrintNotSent(transcript, "no printer");
  host::TranscriptPrintStopped(transcript, -12345678);
  host::TranscriptError(transcript, "no control SRVa:7 in window Print", 12);
  host::TranscriptError(transcript, "script ended inside a modal dialog", 0);
  EXPECT_EQ(
      "pane opened: Accounting\n"
      "pane closed: Accounting\n"
      "window shown: Accounting\n"
      "window closed: Print\n"
      "alert: Cancel Alert\n"
      "alert: Header - Prompt For Color Alert\n"
      "beep\n"
      "help: Accounting Help Mac_topics/M_accounting_dialog.htm\n"
      "help: Accounting Help - anchor1\n"
      "print: sent\n"
      "print: ticket saved\n"
      "print: not sent (no printer)\n"
      "print: stopped (-12345678)\n"
      "error: no control SRVa:7 in window Print (line 12)\n"
      "error: script ended inside a modal dialog\n",
      out.str());
}

TEST_F(TranscriptLines, MultiLineTextStaysOnOneLine) {
  host::TranscriptAlert(transcript, "first\nsecond\r\nthird\tend", "");
  EXPECT_EQ("alert: first second  third end\n", out.str());
}

// A pane title or a message from an extension may carry what a terminal takes as a command: the
// C1 controls (CSI, OSC) written as UTF-8, the line and paragraph separators, stray bytes.
TEST_F(TranscriptLines, ControlsBeyondAsciiAndStrayBytesDoNotReachTheTerminal) {
  host::TranscriptPaneOpened(transcript, "CSI\xc2\x9b" "2J OSC\xc2\x9d" "0;x\xc2\x9c LS\xe2\x80\xa8" "PS\xe2\x80\xa9" "end");
  host::TranscriptAlert(transcript, "stray\x9b" "byte \xc3\xa9t\xc3\xa9 \xe2\x82\xac", "");
  EXPECT_EQ(
      "pane opened: CSI 2J OSC 0;x  LS PS end\n"
      "alert: stray?byte \xc3\xa9t\xc3\xa9 \xe2\x82\xac\n",
      out.str());
}

TEST(Excerpt, QuotesAShortPrefixOnOneLine) {
  struct Case {
    std::string text;
    size_t maxChars;
    const char* shown;
  };
  const Case cases[] = {
      {"plain", 40, "plain"},
      {"", 40, ""},
      {std::string(41, 'x'), 40, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
      {std::string(40, 'x'), 40, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {"tab\tline\nend\r", 40, "tab\\tline\\nend\\r"},
      {std::string("nul\0byte", 8), 40, "nul\\0byte"},
      {"back\\slash", 40, "back\\\\slash"},
      {"bell\x07 del\x7f esc\x1b", 40, "bell\\x07 del\\x7f esc\\x1b"},
      // Multi-byte characters count once and are never cut in the middle.
      {"\xc3\xa9t\xc3\xa9", 2, "\xc3\xa9t..."},
      {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 2, "\xe2\x82\xac\xe2\x82\xac..."},
      {"\xf0\x9f\x98\x80!", 1, "\xf0\x9f\x98\x80..."},
      // Bytes that are not UTF-8, a cut-off sequence, C1 controls and the line separator.
      {"a\xff" "b", 40, "a\\xffb"},
      {"cut\xe2\x82", 40, "cut\\xe2\\x82"},
      {"\xc0\xaf", 40, "\\xc0\\xaf"},
      {"c1\xc2\x85" "end", 40, "c1\\xc2\\x85end"},
      {"ls\xe2\x80\xa8" "end", 40, "ls\\xe2\\x80\\xa8end"},
      // A C1 CSI counts as one character however many escapes show it.
      {"\xc2\x9b" "31m" + std::string(100, 'x'), 5, "\\xc2\\x9b31mx..."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, host::Excerpt(c.text, c.maxChars)) << c.shown;
}

TEST(TranscriptFailure, AWriteThatFailsMarksTheTranscriptAndStopsWriting) {
  // A stream buffer that takes nothing, like standard output on a full disk.
  struct FullBuffer : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
  } full;
  std::ostream out(&full);
  host::Transcript transcript{&out};
  host::TranscriptBeep(transcript);
  EXPECT_TRUE(transcript.failed);
  std::ostringstream good;
  host::Transcript working{&good};
  host::TranscriptBeep(working);
  EXPECT_FALSE(working.failed);
  EXPECT_EQ("beep\n", good.str());
}

}  // namespace
