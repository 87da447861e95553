/*
 * Feeds short scripts to the agent's script reader and checks what comes back. A LineReader wraps
 * each text, read() either accepts the whole script or refuses it with a message and a line
 * number, and after success next() hands out the sections in order until it returns null. The two
 * free functions, which find the next action line and classify one line, are checked on their own
 * with tables.
 */
#include "AgentScript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(AgentScript, SectionsAndMistakes) {
  struct Case {
    const char* name;
    std::string script;
    bool ok;
    std::vector<int> jobLines;  // when ok
    int errorLine;              // when not
    const char* errorPart;
  };
  const Case cases[] = {
      {"empty", "", true, {}, 0, ""},
      {"comments before the first job", "# agent\n\n  # more\njob\nprint\n", true, {4}, 0, ""},
      {"empty sections", "job\njob # the second\n", true, {1, 2}, 0, ""},
      {"actions before any job", "# x\nprint\njob\n", false, {}, 2, "put a line \"job\" before them"},
      {"job with a word after it", "job\njob 12\n", false, {}, 2, "nothing after \"job\""},
      {"a NUL byte", std::string("job\nty\0pe\n", 10), false, {}, 2, "NUL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.script);
    host::LineReader reader(in);
    host::AgentScript script;
    std::string error;
    // Starts at a number no case expects, so a refusal that leaves the line unset fails the check.
    int line = -1;
    ASSERT_EQ(c.ok, script.read(reader, error, line)) << error;
    if (!c.ok) {
      EXPECT_EQ(c.errorLine, line);
      EXPECT_NE(std::string::npos, error.find(c.errorPart)) << error;
      continue;
    }
    std::vector<int> jobLines;
    while (host::AgentSection* section = script.next()) jobLines.push_back(section->jobLine);
    EXPECT_EQ(c.jobLines, jobLines);
  }
}

TEST(AgentScript, ASectionKeepsTheScriptsLineNumbers) {
  std::istringstream in("# comment\njob\nfocus SRVa:501\n\njob\ndismiss\n");
  host::LineReader reader(in);
  host::AgentScript script;
  std::string error;
  int line = 0;
  ASSERT_TRUE(script.read(reader, error, line)) << error;
  host::AgentSection* first = script.next();
  host::AgentSection* second = script.next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(nullptr, script.next());
  // Read by the dialog's runner, the section's lines are the script's lines 3 and 6.
  EXPECT_EQ(3, host::FirstActionLine(first->text, 0));
  // Lines are counted from the start of the section's text, so the second section's text must hold
  // five line breaks before "dismiss".
  EXPECT_EQ(6, host::FirstActionLine(second->text, 0));
  EXPECT_EQ(0, host::FirstActionLine(first->text, first->text.size()));
}

TEST(AgentScript, FirstActionLineSkipsBlankAndCommentLines) {
  struct Case {
    const char* text;
    size_t offset;
    int line;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"\n\nprint\n", 0, 3},
      {"print\n# c\n\n", 6, 0},
      {"print\n  # c\ndismiss", 6, 3},
      {"a\nb\n", 2, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, host::FirstActionLine(c.text, c.offset)) << c.text;
}

TEST(AgentScript, LineKinds) {
  struct Case {
    const char* line;
    // A "#" opens a comment after a space but not inside a word: "job  # next" is Job, "job#x" is
    // Other.
    host::AgentLineKind kind;
  };
  const Case cases[] = {
      {"", host::AgentLineKind::Empty},          {"   # x", host::AgentLineKind::Empty},
      {"job", host::AgentLineKind::Job},         {"  job  # next", host::AgentLineKind::Job},
      {"job 2", host::AgentLineKind::BadJob},    {"jobs", host::AgentLineKind::Other},
      {"type job", host::AgentLineKind::Other},  {"job#x", host::AgentLineKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(host::ClassifyAgentLine(c.line))) << c.line;
}

}  // namespace
