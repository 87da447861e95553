// Where script lines come from: a bounded line reader over a file descriptor (a --script file,
// standard input) or a stream (tests).
//
// Every limit is checked while the bytes arrive, so endless input (/dev/zero, a pipe that never
// ends, a line without a line end) costs at most one line's worth of memory and ends with an
// error, never with a quiet end of input.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace host {

// The limits of one run's input. A line is counted without its line end.
inline constexpr size_t kMaxScriptLineBytes = 4096;
inline constexpr size_t kMaxScriptBytes = size_t{1} << 20;  // 1 MiB, line ends included
inline constexpr int kMaxScriptLines = 100000;

enum class ReadResult {
  Line,     // line holds the next line, without its line end
  BadLine,  // the line was read but is unusable (a NUL byte); error says why, reading may go on
  Stopped,  // a limit was passed or reading failed; error says why, nothing more will be read
  End,      // the input is over
};

class LineReader {
 public:
  // Reads fd, which stays open and owned by the caller. Reads may return early (a terminal, a
  // pipe); a descriptor opened non-blocking is waited on.
  explicit LineReader(int fd);
  // Reads the stream through its buffer, never beyond the line end of the line it returns.
  explicit LineReader(std::istream& in);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // The buffer held lines that may carry codes (type TEXT): it is wiped.
  ~LineReader();

  // line keeps room for the longest line, so that it never grows by moving its text to a new
  // block and leaving the old one behind with a part of a code in it.
  ReadResult next(std::string& line, std::string& error);

  // The number of the line last returned (or being read when a limit stopped it), from 1.
  int lineNumber() const { return lineNumber_; }

 private:
  // The next byte, or -1 at the end of the input; on a read error sets readError_.
  int nextByte();

  int fd_ = -1;
  std::istream* stream_ = nullptr;
  char buffer_[4096];
  size_t bufferStart_ = 0;
  size_t bufferEnd_ = 0;
  size_t totalBytes_ = 0;
  int lineNumber_ = 0;
  int readError_ = 0;
  bool stopped_ = false;
};

}  // namespace host
