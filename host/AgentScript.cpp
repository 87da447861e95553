#include "AgentScript.h"

#include "Script.h"

#include <PlatformBase/Wipe.h>

namespace host {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line without leading blanks and without a comment that starts the line or follows a
// blank (as ParseScriptLine reads comments), trailing blanks dropped.
std::string_view withoutComment(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  line.remove_prefix(start);
  if (!line.empty() && line[0] == '#') return {};
  for (size_t i = 1; i < line.size(); ++i)
    if (line[i] == '#' && isBlank(line[i - 1])) {
      line = line.substr(0, i);
      break;
    }
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

AgentLineKind ClassifyAgentLine(std::string_view line) {
  std::string_view words = withoutComment(line);
  if (words.empty()) return AgentLineKind::Empty;
  if (words == "job") return AgentLineKind::Job;
  if (words.size() > 3 && words.substr(0, 3) == "job" && isBlank(words[3])) return AgentLineKind::BadJob;
  return AgentLineKind::Other;
}

int FirstActionLine(std::string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  size_t at = offset;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view one = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (ClassifyAgentLine(one) != AgentLineKind::Empty) return line;
    if (end == std::string_view::npos) break;
    at = end + 1;
    ++line;
  }
  return 0;
}

AgentScript::~AgentScript() {
  for (AgentSection& section : sections_) PlatformBase::WipeString(section.text);
}

bool AgentScript::read(LineReader& input, std::string& error, int& errorLine) {
  std::string line;
  PlatformBase::WipeAtExit wipeLine(line);
  errorLine = 0;
  for (;;) {
    ReadResult result = input.next(line, error);
    const int number = input.lineNumber();
    if (result == ReadResult::End) return true;
    // A limit passed, or a line that cannot be used (a NUL byte): the script is not run.
    if (result != ReadResult::Line) {
      errorLine = number;
      return false;
    }
    AgentLineKind kind = ClassifyAgentLine(line);
    if (kind == AgentLineKind::BadJob) {
      error = "a job line takes nothing after \"job\"";
      errorLine = number;
      return false;
    }
    if (kind == AgentLineKind::Job) {
      AgentSection section;
      section.jobLine = number;
      // The line ends of every line up to and with the job line, so that the section's first
      // line is line jobLine + 1 of its text too.
      section.text.reserve(static_cast<size_t>(number) + 64);
      section.text.assign(static_cast<size_t>(number), '\n');
      sections_.push_back(std::move(section));
      continue;
    }
    if (sections_.empty()) {
      if (kind == AgentLineKind::Empty) continue;
      error = "the script's actions belong to a job: put a line \"job\" before them";
      errorLine = number;
      return false;
    }
    std::string& text = sections_.back().text;
    // Grown by hand so that the text never moves, leaving a copy of a code behind.
    if (text.capacity() < text.size() + line.size() + 1) {
      std::string bigger;
      bigger.reserve((text.size() + line.size() + 1) * 2);
      bigger = text;
      PlatformBase::WipeString(text);
      text.swap(bigger);
    }
    text += line;
    text += '\n';
  }
}

AgentSection* AgentScript::next() {
  if (next_ >= sections_.size()) return nullptr;
  return &sections_[next_++];
}

}  // namespace host
