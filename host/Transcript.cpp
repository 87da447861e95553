/*
 * Formats the run's events as lines and writes them to the transcript's stream. Each event
 * function passes a kind and a text to TranscriptWrite, which puts the text on one line, flushes
 * and records a failure in the Transcript itself. Nothing is returned, so a caller learns of a
 * lost line only from the failed flag.
 */
#include "Transcript.h"

#include <cerrno>
#include <iostream>

namespace host {

Transcript& MainTranscript() {
  // Made at the first call and shared by every caller, so a failure seen by one is seen by all.
  static Transcript transcript{&std::cout};
  return transcript;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    PlatformBase::TextCharacter character = PlatformBase::CharacterAt(text, pos);
    // A character is kept or replaced as a whole, however many bytes it has: "a", tab, "b" becomes
    // "a b".
    if (character.printable)
      line.append(text.substr(pos, character.length));
    else
      line += character.valid ? ' ' : '?';
    pos += character.length;
  }
  return line;
}

void TranscriptWrite(Transcript& transcript, std::string_view kind, std::string_view text) {
  if (!transcript.out || transcript.failed) return;
  std::ostream& out = *transcript.out;
  // Cleared first, so that an old errno from some earlier call is not reported as this write's
  // failure.
  errno = 0;
  out << kind;
  if (!text.empty()) out << ": " << OneLine(text);
  out << '\n';
  out.flush();
  // A stream's error state stays set, so one test after the flush covers every write above.
  if (!out) {
    transcript.failed = true;
    transcript.writeErrno = errno;
  }
}

void TranscriptPaneOpened(Transcript& t, std::string_view name) { TranscriptWrite(t, "pane opened", name); }

void TranscriptPaneClosed(Transcript& t, std::string_view name) { TranscriptWrite(t, "pane closed", name); }

void TranscriptWindowShown(Transcript& t, std::string_view title) { TranscriptWrite(t, "window shown", title); }

void TranscriptWindowClosed(Transcript& t, std::string_view title) { TranscriptWrite(t, "window closed", title); }

void TranscriptAlert(Transcript& t, std::string_view message, std::string_view explanation) {
  std::string text(message);
  if (!explanation.empty()) {
    text += " - ";
    text += explanation;
  }
  TranscriptWrite(t, "alert", text);
}

void TranscriptBeep(Transcript& t) { TranscriptWrite(t, "beep", ""); }

void TranscriptHelp(Transcript& t, std::string_view book, std::string_view page, std::string_view anchor) {
  // An empty book or page becomes "-" to keep the words in their places: page "intro" without a
  // book gives "help: - intro".
  std::string text(book.empty() ? "-" : book);
  text += ' ';
  text += page.empty() ? "-" : page;
  if (!anchor.empty()) {
    text += ' ';
    text += anchor;
  }
  TranscriptWrite(t, "help", text);
}

void TranscriptPrintSent(Transcript& t) { TranscriptWrite(t, "print", "sent"); }

void TranscriptPrintTicketSaved(Transcript& t) { TranscriptWrite(t, "print", "ticket saved"); }

void TranscriptPrintNotSent(Transcript& t, std::string_view reason) {
  TranscriptWrite(t, "print", "not sent (" + std::string(reason) + ")");
}

void TranscriptPrintStopped(Transcript& t, OSStatus status) {
  TranscriptWrite(t, "print", "stopped (" + std::to_string(status) + ")");
}

void TranscriptWarning(Transcript& t, std::string_view text) { TranscriptWrite(t, "warning", text); }

void TranscriptError(Transcript& t, std::string_view what, int line) {
  std::string text(what);
  if (line > 0) text += " (line " + std::to_string(line) + ")";
  TranscriptWrite(t, "error", text);
}

}  // namespace host
