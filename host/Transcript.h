// The transcript: one line per event on standard output, in a fixed form that tests and users
// read.
//
//   pane opened: NAME        pane closed: NAME        window shown: TITLE
//   window closed: TITLE     alert: MESSAGE           beep
//   help: BOOK PAGE [ANCHOR] print: stopped (STATUS)
//   print: sent                     a Print went on and its job went to a printer
//   print: ticket saved             a Print went on; no job was sent, its ticket was saved
//   print: not sent (no printer)    a Print went on with no printer to send the job to
//   print: not sent (no document)   a Print went on to a printer, but with no document
//   error: WHAT (line N)
//   warning: printer QUEUE does not take ATTRIBUTE: the CODE is not sent
//   warning: printer QUEUE does not take job-account-type TYPE: the account type is not sent
//   warning: printer QUEUE requires ATTRIBUTE but accounting is off for this job
//
// The warnings come at a Print that submits a job (--submit) to a CUPS queue, after the printer
// was asked which accounting attributes it takes and which it requires; ATTRIBUTE is an IPP job
// attribute name (job-account-id, job-accounting-user-id, job-account-type) and CODE "User ID"
// or "Account ID". They name attributes, never the codes.
// Texts are written on one line: line breaks and other control characters become spaces.
// Nothing typed by the user is ever written here.
#pragma once

#include <CoreFoundation/MacTypes.h>
#include <PlatformBase/Excerpt.h>

#include <iosfwd>
#include <string>
#include <string_view>

namespace host {

struct Transcript {
  std::ostream* out = nullptr;  // null: the events are dropped
  // Set when a line could not be written (a full disk, a closed pipe): the run has lost its
  // record and must end as a failure. writeErrno is errno at the first failure (0 if unknown).
  bool failed = false;
  int writeErrno = 0;
};

// The process's transcript, on standard output.
Transcript& MainTranscript();

// Writes "KIND: TEXT" (or "KIND" when text is empty) and flushes, so that the lines interleave
// correctly with anything else the process writes. A failed write or flush sets failed; after
// that nothing more is written.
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
void TranscriptPrintTicketSaved(Transcript& t);
// "print: not sent (REASON)".
void TranscriptPrintNotSent(Transcript& t, std::string_view reason);
void TranscriptPrintStopped(Transcript& t, OSStatus status);
// "warning: TEXT".
void TranscriptWarning(Transcript& t, std::string_view text);
// "error: WHAT (line N)"; line 0 leaves the line out.
void TranscriptError(Transcript& t, std::string_view what, int line);

// The text with line breaks, tabs and other control characters (C1 ones and the line and
// paragraph separators too) turned into spaces, and bytes that are not UTF-8 into '?'.
std::string OneLine(std::string_view text);

// Outside text in a message goes through the platform's one excerpt helper: escaped and cut.
using PlatformBase::Excerpt;
using PlatformBase::kExcerptChars;
using PlatformBase::kShownPathChars;

}  // namespace host
