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
      "print: stopped (-12345678)\n"
      "error: no control SRVa:7 in window Print (line 12)\n"
      "error: script ended inside a modal dialog\n",
      out.str());
}

TEST_F(TranscriptLines, MultiLineTextStaysOnOneLine) {
  host::TranscriptAlert(transcript, "first\nsecond\r\nthird\tend", "");
  EXPECT_EQ("alert: first second  third end\n", out.str());
}

}  // namespace
