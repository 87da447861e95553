// The transcript: one line per event on standard output, in a fixed form that tests and users
// read.
//
//   pane opened: NAME        pane closed: NAME        window shown: TITLE
//   window closed: TITLE     alert: MESSAGE           beep
//   help: BOOK PAGE [ANCHOR] print: sent              print: stopped (STATUS)
//   error: WHAT (line N)
//
// Texts are written on one line: line breaks and other control characters become spaces.
// Nothing typed by the user is ever written here.
#pragma once

#include <CoreFoundation/MacTypes.h>

#include <iosfwd>
#include <string>
#include <string_view>

namespace host {

struct Transcript {
  std::ostream* out = nullptr;  // null: the events are dropped
};

// The process's transcript, on standard output.
Transcript& MainTranscript();

// Writes "KIND: TEXT" (or "KIND" when text is empty) and flushes, so that the lines interleave
// correctly with anything else the process writes.
void TranscriptWrite(Transcript& transcript, std::string_view kind, std::string_view text);

void TranscriptPaneOpened(Transcript& t, std::string_view name);
void TranscriptPaneClosed(Transcript& t, std::string_view name);
void TranscriptWindowShown(Transcript& t, std::string_view title);
void TranscriptWindowClosed(Transcript& t, std::string_view title);
// An alert; the explanation, when there is one, follows the message after " - ".
void TranscriptAlert(Transcript& t, std::string_view message, std::string_view explanation);
void TranscriptBeep(Transcript& t);
// "help: BOOK PAGE" or "help: BOOK PAGE ANCHOR"; an empty page is written as "-".
void TranscriptHelp(Transcript& t, std::string_view book, std::string_view page, std::string_view anchor);
void TranscriptPrintSent(Transcript& t);
void TranscriptPrintStopped(Transcript& t, OSStatus status);
// "error: WHAT (line N)"; line 0 leaves the line out.
void TranscriptError(Transcript& t, std::string_view what, int line);

// The text with line breaks, tabs and other control characters turned into spaces.
std::string OneLine(std::string_view text);

}  // namespace host
