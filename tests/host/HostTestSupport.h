// Helpers shared by the host's tests.
#pragma once

#include "testsupport/TempFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace hosttest {

class TempDir : public testsupport::TempFolder {
 public:
  TempDir() : TempFolder("pde-host-test-") {}
};

inline void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A pipe that a thread fills with chunk, over and over, until readEnd() is closed: input that
// never ends. SIGPIPE is ignored meanwhile so that the writer sees EPIPE and stops.
class EndlessPipe {
 public:
  explicit EndlessPipe(std::string chunk) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
    if (::pipe(ends_) != 0) return;
    writer_ = std::thread([fd = ends_[1], chunk = std::move(chunk)] {
      while (::write(fd, chunk.data(), chunk.size()) >= 0 || errno == EINTR) {
      }
      ::close(fd);
    });
  }
  ~EndlessPipe() {
    closeReadEnd();
    if (writer_.joinable()) writer_.join();
    sigaction(SIGPIPE, &previous_, nullptr);
  }
  EndlessPipe(const EndlessPipe&) = delete;
  EndlessPipe& operator=(const EndlessPipe&) = delete;

  int readEnd() const { return ends_[0]; }
  void closeReadEnd() {
    if (ends_[0] >= 0) ::close(ends_[0]);
    ends_[0] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
  std::thread writer_;
  struct sigaction previous_ {};
};

}  // namespace hosttest
