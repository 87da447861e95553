/*
 * Checks how host::LineReader splits a stream or a file descriptor into lines and when it gives
 * up. Short inputs call next directly and look at each result; long ones go through readAll, which
 * drains the reader and keeps how it finished. Input past the limit on line length, line count or
 * total size has to finish as Stopped, while lines of the greatest length and the greatest number
 * of lines still reach End.
 */
#include "HostTestSupport.h"
#include "ScriptInput.h"

#include <gtest/gtest.h>

#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

using host::LineReader;
using host::ReadResult;

// Reads until the reader ends or stops; returns the last result, its error and line number.
struct Outcome {
  ReadResult last = ReadResult::End;
  std::string error;
  int line = 0;
  int lines = 0;  // lines returned as Line
};

// Skips BadLine results without counting them, so the loop is left only on End or Stopped. The
// error string is new on each round, so the one kept belongs to the last call.
Outcome readAll(LineReader& reader) {
  Outcome outcome;
  std::string line;
  for (;;) {
    std::string error;
    ReadResult result = reader.next(line, error);
    if (result == ReadResult::Line) {
      ++outcome.lines;
      continue;
    }
    if (result == ReadResult::BadLine) continue;
    outcome.last = result;
    outcome.error = error;
    outcome.line = reader.lineNumber();
    return outcome;
  }
}

TEST(LineReader, ReturnsLinesWithoutTheirEndsAndNoLinePastTheEnd) {
  std::istringstream in("one\n\ntwo\r\nlast");
  LineReader reader(in);
  std::string line;
  std::string error;
  // Only the "\n" is taken off: the "\r" of a CRLF end stays in the text, an empty line counts as
  // a line, and the last line needs no end.
  const char* expected[] = {"one", "", "two\r", "last"};
  for (const char* text : expected) {
    ASSERT_EQ(ReadResult::Line, reader.next(line, error));
    EXPECT_EQ(text, line);
  }
  EXPECT_EQ(ReadResult::End, reader.next(line, error));
  EXPECT_EQ(4, reader.lineNumber());
  EXPECT_EQ(ReadResult::End, reader.next(line, error));
}

TEST(LineReader, ReadsAStreamNoFurtherThanTheLineItReturns) {
  std::istringstream in("first\nsecond\n");
  LineReader reader(in);
  std::string line;
  std::string error;
  ASSERT_EQ(ReadResult::Line, reader.next(line, error));
  // Takes what the reader left in the stream; a reader that buffered ahead would have swallowed
  // the second line too.
  std::string rest(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ("second\n", rest);
}

TEST(LineReader, InputPastALimitStopsWithTheLineNumber) {
  struct Case {
    const char* what;
    std::string input;
    const char* error;
    int line;
  };
  const std::string longest(host::kMaxScriptLineBytes, 'x');
  std::string manyLines;
  for (int i = 0; i <= host::kMaxScriptLines; ++i) manyLines += "#\n";
  // Lines of the longest kind until the size limit is passed, on line 256.
  std::string large;
  while (large.size() <= host::kMaxScriptBytes) large += longest + "\n";
  // In large each line is 4097 bytes with its end: 255 lines make 1044735 bytes, still under 1 MiB
  // (1048576), and the 256th brings 1048832. The NUL row shows that an over-long line stops the
  // reader and is not merely a bad line. The empty lines reach the line limit long before the size
  // limit.
  const Case cases[] = {
      {"a line one byte too long", "ok\n" + longest + "x\nnext\n", "the line is longer than 4096 bytes", 2},
      {"an over-long last line without an end", longest + "x", "the line is longer than 4096 bytes", 1},
      {"a line of NUL bytes without an end", std::string(100000, '\0'), "the line is longer than 4096 bytes", 1},
      {"one line more than allowed", manyLines, "the input has more than 100000 lines", 100001},
      {"more bytes than allowed", large, "the input is longer than 1 MiB", 256},
      {"empty lines count as input", std::string(host::kMaxScriptBytes + 1, '\n'),
       "the input has more than 100000 lines", 100001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.input);
    LineReader reader(in);
    Outcome outcome = readAll(reader);
    EXPECT_EQ(ReadResult::Stopped, outcome.last);
    EXPECT_EQ(c.error, outcome.error);
    EXPECT_EQ(c.line, outcome.line);
    std::string line;
    std::string error;
    EXPECT_EQ(ReadResult::End, reader.next(line, error)) << "a stopped reader reads on";
  }
}

TEST(LineReader, InputAtTheLimitsIsRead) {
  const std::string longest(host::kMaxScriptLineBytes, 'x');
  std::string manyLines;
  for (int i = 0; i < host::kMaxScriptLines; ++i) manyLines += "#\n";
  // Two lines of exactly 4096 bytes, the second without an end, and then exactly 100000 lines; one
  // byte or one line more is refused in the test above.
  for (const std::string& input : {longest + "\n" + longest, manyLines}) {
    std::istringstream in(input);
    LineReader reader(in);
    Outcome outcome = readAll(reader);
    EXPECT_EQ(ReadResult::End, outcome.last) << outcome.error;
  }
}

TEST(LineReader, ALineWithANulByteIsBadAndNotRepeated) {
  // The literal is split because "\011" would be read as one octal escape. The explicit size on
  // the next line keeps the text behind the inner NUL and drops the terminator.
  const char input[] = "type 47\0" "11\nnext\n";
  std::istringstream in(std::string(input, sizeof input - 1));
  LineReader reader(in);
  std::string line;
  std::string error;
  ASSERT_EQ(ReadResult::BadLine, reader.next(line, error));
  EXPECT_EQ("the line holds a NUL byte", error);
  EXPECT_TRUE(line.empty());
  ASSERT_EQ(ReadResult::Line, reader.next(line, error));
  EXPECT_EQ("next", line);
  EXPECT_EQ(2, reader.lineNumber());
}

TEST(LineReader, AFileWithTooManyLinesStops) {
  hosttest::TempDir dir;
  std::string manyLines;
  for (int i = 0; i < host::kMaxScriptLines + 10; ++i) manyLines += "# c\n";
  hosttest::writeFile(dir.file("many.script"), manyLines);
  int fd = ::open(dir.file("many.script").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  LineReader reader(fd);
  Outcome outcome = readAll(reader);
  ::close(fd);
  EXPECT_EQ(ReadResult::Stopped, outcome.last);
  EXPECT_EQ("the input has more than 100000 lines", outcome.error);
  // Exactly the permitted lines are handed out before the stop, and none of the ten extra ones.
  EXPECT_EQ(host::kMaxScriptLines, outcome.lines);
}

// A writer thread feeds a pipe for as long as the reading side is open; the reader must give up
// on its own. If it did not, the test would hang until ctest's timeout ends it.
TEST(LineReader, APipeThatNeverEndsStopsTheReader) {
  struct Case {
    const char* what;
    std::string chunk;
    const char* error;
  };
  const Case cases[] = {
      {"short lines without end", "type 4711\n", "the input has more than 100000 lines"},
      {"a line without end", "4711", "the line is longer than 4096 bytes"},
      {"NUL bytes", std::string(64, '\0'), "the line is longer than 4096 bytes"},
      {"long lines without end", std::string(4000, 'x') + "\n", "the input is longer than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hosttest::EndlessPipe pipe(c.chunk);
    ASSERT_GE(pipe.readEnd(), 0);
    LineReader reader(pipe.readEnd());
    Outcome outcome = readAll(reader);
    EXPECT_EQ(ReadResult::Stopped, outcome.last);
    EXPECT_EQ(c.error, outcome.error);
  }
}

}  // namespace
