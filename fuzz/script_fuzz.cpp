// Fuzzes the host's script input: the bytes are a --script file or what arrives on standard
// input, read by the bounded line reader from a file descriptor (as the host reads them) and from
// a stream (as the tests do), and every line goes through the script line parser. Whatever the
// bytes, both readers must give the same results; a line is never longer than the limit nor holds
// a line end; a parse error is one printable line; a line whose first word is no action is
// reported without any of that word; a type-like line never has its digits repeated; and a
// control named by an action formats back to a spelling that parses to the same control.
#include "Script.h"
#include "ScriptInput.h"

#include "FuzzChecks.h"

#include <PlatformBase/Excerpt.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using fuzzchecks::check;
using fuzzchecks::printableLine;

bool isKeyword(std::string_view word) {
  for (const char* keyword :
       {"pane", "click", "choose", "focus", "type", "key", "print", "cancel", "help", "dismiss", "render"})
    if (word == keyword) return true;
  return false;
}

// The first word of the line as the parser splits it at ASCII blanks; only asked of lines made
// of ASCII, where that is the whole story.
std::string_view firstWord(std::string_view line) {
  size_t start = line.find_first_not_of(" \t\r\v\f");
  if (start == std::string_view::npos) return {};
  size_t end = line.find_first_of(" \t\r\v\f", start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool isAscii(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The first run of at least five digits in the line, or "".
std::string_view digitRun(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    size_t j = i;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    if (j - i >= 5) return line.substr(i, j - i);
    i = j;
  }
  return {};
}

void checkParse(const std::string& line) {
  host::ScriptAction action;
  std::string error;
  host::LineResult result = host::ParseScriptLine(line, action, error);
  if (result == host::LineResult::Error) {
    check(!error.empty());
    check(printableLine(error));
    std::string_view word = firstWord(line);
    // What a line without an action says is one of a few fixed texts: nothing of its word.
    if (isAscii(line) && !word.empty() && word[0] != '#' && !isKeyword(word)) {
      static const std::string kUnknown[] = {
          "unknown action (actions are written in lower case)",
          "unknown action (type needs a blank between it and the text)",
          "unknown action (a line starts with an action such as click or type)",
          "unknown action (the line's first word is none of pane, click, choose, focus, type, key, print, cancel, "
          "help, dismiss, render)",
      };
      bool fixed = false;
      for (const std::string& text : kUnknown) fixed = fixed || error == text;
      check(fixed);
    }
    // A type line's text may be a code; no message repeats a run of its digits.
    std::string lower(word.substr(0, 4));
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::string_view digits = digitRun(line);
    if (lower == "type" && !digits.empty()) check(error.find(digits) == std::string::npos);
    return;
  }
  if (result == host::LineResult::Action &&
      (action.kind == host::ActionKind::Click || action.kind == host::ActionKind::Focus ||
       action.kind == host::ActionKind::Choose)) {
    host::ScriptControlID again;
    check(host::ParseControlID(host::FormatControlID(action.control), again));
    check(again.signature == action.control.signature && again.id == action.control.id);
  }
  if (result == host::LineResult::Action && action.kind == host::ActionKind::Render)
    check(host::IsSafeRenderName(action.text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The file descriptor the host reads: a file in memory holding the bytes.
  int fd = memfd_create("script", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t written = 0;
  while (written < size) {
    ssize_t put = ::write(fd, data + written, size - written);
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  ::lseek(fd, 0, SEEK_SET);
  std::istringstream stream(bytes);
  host::LineReader fromFile(fd);
  host::LineReader fromStream(stream);

  for (;;) {
    std::string line, error, streamLine, streamError;
    host::ReadResult read = fromFile.next(line, error);
    host::ReadResult streamRead = fromStream.next(streamLine, streamError);
    check(read == streamRead && line == streamLine && error == streamError);
    check(fromFile.lineNumber() == fromStream.lineNumber());
    if (read == host::ReadResult::End || read == host::ReadResult::Stopped) {
      check(read == host::ReadResult::End || !error.empty());
      break;
    }
    check(line.size() <= host::kMaxScriptLineBytes && line.find('\n') == std::string::npos);
    if (read == host::ReadResult::BadLine) {
      // The bad line's text is not kept: it may be a code.
      check(line.empty() && !error.empty());
      continue;
    }
    checkParse(line);
  }
  ::close(fd);
  return 0;
}
