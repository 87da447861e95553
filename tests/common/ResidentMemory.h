// How much resident memory a piece of work takes at its peak, measured in a child process so
// that the test process's own history does not count and a runaway stays in the child.
#pragma once

#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testmemory {

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"), or -1.
inline long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

struct PeakGrowth {
  bool ran = false;     // the child ran the work to its end
  bool result = false;  // what the work answered
  long kib = -1;        // how far the peak resident size rose above the size at the start
};

// Runs work in a child process: how far its peak resident size rose, and what it answered.
// The child starts with its peak at its resident size (a fork starts the count afresh).
inline PeakGrowth MeasurePeakGrowth(const std::function<bool()>& work) {
  int pipeEnds[2];
  PeakGrowth growth;
  if (::pipe(pipeEnds) != 0) return growth;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    long before = StatusKiB("VmRSS");
    bool answer = work();
    long report[2] = {answer ? 1L : 0L, StatusKiB("VmHWM") - before};
    ssize_t written = ::write(pipeEnds[1], report, sizeof report);
    ::_exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  long report[2] = {0, -1};
  ssize_t got = child > 0 ? ::read(pipeEnds[0], report, sizeof report) : -1;
  ::close(pipeEnds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  growth.ran = got == static_cast<ssize_t>(sizeof report) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  growth.result = report[0] != 0;
  growth.kib = report[1];
  return growth;
}

}  // namespace testmemory
