// The agent's script (--agent --script FILE): one section of dialog actions per held job.
//
//   # comments and blank lines may come first
//   job                 starts the section of the next job, in the order the jobs come
//   focus SRVa:501      the section's actions answer that job's prompt and alerts
//   type U1001
//   ...
//   job                 an empty section serves a job that needs no input
//
// Any other line before the first "job" line is a mistake, and so is "job" followed by more
// than a comment. A section's text keeps the script's line numbers: its lines stand at the
// place they had in the file, so that the dialog's error lines name the script's own lines.
// The text may hold codes (type TEXT) and is wiped when the script goes.
#pragma once

#include "ScriptInput.h"

#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct AgentSection {
  int jobLine = 0;   // the line number of its "job" line
  std::string text;  // its lines, after jobLine line ends that stand for the lines before them
};

class AgentScript {
 public:
  AgentScript() = default;
  AgentScript(const AgentScript&) = delete;
  AgentScript& operator=(const AgentScript&) = delete;
  ~AgentScript();

  // Reads the whole script. False with error and the line it is about (0 for none) when a line
  // before the first "job" line is not blank or a comment, a "job" line carries more, or the
  // input passes a limit of ScriptInput.h.
  bool read(LineReader& input, std::string& error, int& errorLine);

  size_t sectionCount() const { return sections_.size(); }
  // The next section in order, or null when every section was handed out.
  AgentSection* next();

 private:
  std::vector<AgentSection> sections_;
  size_t next_ = 0;
};

// What a line is to the agent's script: blank or a comment, a "job" line, a "job" line with
// more on it (a mistake), or anything else (an action, or a mistake the dialog reports).
enum class AgentLineKind { Empty, Job, BadJob, Other };
AgentLineKind ClassifyAgentLine(std::string_view line);

// The number of the first line of text, from offset on, that carries an action (neither blank
// nor a comment); 0 when there is none. Lines are counted from the start of text.
int FirstActionLine(std::string_view text, size_t offset);

// A read-only stream buffer over text that the caller keeps (and wipes): the section is read
// in place, never copied into a buffer that would be freed unwiped.
class TextStreamBuffer : public std::streambuf {
 public:
  explicit TextStreamBuffer(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
  // How many bytes were read so far.
  size_t consumed() const { return static_cast<size_t>(gptr() - eback()); }
};

}  // namespace host
