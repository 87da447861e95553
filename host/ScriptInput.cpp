#include "ScriptInput.h"

#include <PlatformBase/Wipe.h>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace host {

LineReader::LineReader(int fd) : fd_(fd) {}

LineReader::LineReader(std::istream& in) : stream_(&in) {}

LineReader::~LineReader() { PlatformBase::WipeBytes(buffer_, sizeof buffer_); }

int LineReader::nextByte() {
  if (stream_) {
    std::streambuf* buffer = stream_->rdbuf();
    if (!buffer) return -1;
    std::streambuf::int_type c = buffer->sbumpc();
    if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) return -1;
    return static_cast<unsigned char>(std::streambuf::traits_type::to_char_type(c));
  }
  while (bufferStart_ == bufferEnd_) {
    ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      bufferStart_ = 0;
      bufferEnd_ = static_cast<size_t>(got);
    } else if (got == 0) {
      return -1;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A non-blocking pipe or terminal with nothing yet: wait until there is.
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
        readError_ = errno;
        return -1;
      }
    } else if (errno != EINTR) {
      readError_ = errno;
      return -1;
    }
  }
  return static_cast<unsigned char>(buffer_[bufferStart_++]);
}

ReadResult LineReader::next(std::string& line, std::string& error) {
  PlatformBase::WipeString(line);
  line.reserve(kMaxScriptLineBytes);
  if (stopped_) return ReadResult::End;
  ++lineNumber_;
  bool sawNul = false;
  bool any = false;
  for (;;) {
    int c = nextByte();
    if (c < 0) {
      if (readError_ != 0) {
        stopped_ = true;
        error = std::string("cannot read the input: ") + std::strerror(readError_);
        return ReadResult::Stopped;
      }
      if (!any) {
        stopped_ = true;
        --lineNumber_;
        return ReadResult::End;
      }
      break;  // a last line without a line end
    }
    any = true;
    // The line end counts against the size limit too: a stream of empty lines is input.
    if (++totalBytes_ > kMaxScriptBytes) {
      stopped_ = true;
      error = "the input is longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      return ReadResult::Stopped;
    }
    if (c == '\n') break;
    if (line.size() >= kMaxScriptLineBytes) {
      // The rest of the line is not read: it may never end.
      stopped_ = true;
      error = "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
      return ReadResult::Stopped;
    }
    if (c == 0) sawNul = true;
    line += static_cast<char>(c);
  }
  if (lineNumber_ > kMaxScriptLines) {
    stopped_ = true;
    error = "the input has more than " + std::to_string(kMaxScriptLines) + " lines";
    return ReadResult::Stopped;
  }
  if (sawNul) {
    // What the line holds is not repeated: it may be text meant for "type".
    PlatformBase::WipeString(line);
    error = "the line holds a NUL byte";
    return ReadResult::BadLine;
  }
  return ReadResult::Line;
}

}  // namespace host
