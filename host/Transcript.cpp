#include "Transcript.h"

#include <cerrno>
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

namespace {

// Length of the UTF-8 sequence that starts at pos, 0 when the bytes there are not one (a stray
// continuation byte, an overlong or cut-off sequence, a surrogate, a value past U+10FFFF).
size_t utf8Length(std::string_view text, size_t pos) {
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                                  : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
  if (length <= 1 || pos + length > text.size()) return length == 1 ? 1 : 0;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[pos + i]) & 0xc0) != 0x80) return 0;
  unsigned char second = static_cast<unsigned char>(text[pos + 1]);
  if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
      (lead == 0xf4 && second > 0x8f))
    return 0;
  return length;
}

// True for the characters beyond ASCII that break or hide a line: the C1 controls and the line
// and paragraph separators.
bool isUnicodeControl(std::string_view sequence) {
  return (sequence.size() == 2 && sequence[0] == '\xc2' && static_cast<unsigned char>(sequence[1]) < 0xa0) ||
         sequence == "\xe2\x80\xa8" || sequence == "\xe2\x80\xa9";
}

void appendHex(std::string& shown, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  shown += "\\x";
  shown += kHex[c >> 4];
  shown += kHex[c & 0xf];
}

}  // namespace

std::string Excerpt(std::string_view text, size_t maxChars) {
  std::string shown;
  size_t chars = 0;
  size_t pos = 0;
  while (pos < text.size() && chars < maxChars) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    size_t length = utf8Length(text, pos);
    if (length > 1) {
      std::string_view sequence = text.substr(pos, length);
      if (isUnicodeControl(sequence))
        for (char byte : sequence) appendHex(shown, static_cast<unsigned char>(byte));
      else
        shown.append(sequence);
      pos += length;
    } else {
      switch (c) {
        case '\t': shown += "\\t"; break;
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        case '\0': shown += "\\0"; break;
        case '\\': shown += "\\\\"; break;
        default:
          if (length == 0 || c < 0x20 || c == 0x7f) {
            appendHex(shown, c);
          } else {
            shown += static_cast<char>(c);
          }
      }
      ++pos;
    }
    ++chars;
  }
  if (pos < text.size()) shown += "...";
  return shown;
}

void TranscriptWrite(Transcript& transcript, std::string_view kind, std::string_view text) {
  if (!transcript.out || transcript.failed) return;
  std::ostream& out = *transcript.out;
  errno = 0;
  out << kind;
  if (!text.empty()) out << ": " << OneLine(text);
  out << '\n';
  out.flush();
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
