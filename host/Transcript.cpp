#include "Transcript.h"

#include <iostream>

namespace host {

Transcript& MainTranscript() {
  static Transcript transcript{&std::cout};
  return transcript;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    line += (u < 0x20 || u == 0x7f) ? ' ' : c;
  }
  return line;
}

void TranscriptWrite(Transcript& transcript, std::string_view kind, std::string_view text) {
  if (!transcript.out) return;
  std::ostream& out = *transcript.out;
  out << kind;
  if (!text.empty()) out << ": " << OneLine(text);
  out << '\n';
  out.flush();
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

void TranscriptPrintStopped(Transcript& t, OSStatus status) {
  TranscriptWrite(t, "print", "stopped (" + std::to_string(status) + ")");
}

void TranscriptError(Transcript& t, std::string_view what, int line) {
  std::string text(what);
  if (line > 0) text += " (line " + std::to_string(line) + ")";
  TranscriptWrite(t, "error", text);
}

}  // namespace host
