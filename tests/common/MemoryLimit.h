// Runs a step of a test in a child process that may use only so much more memory, for tests
// that hostile input is refused without building what it describes.
//
// The child's address space is limited to what it has mapped plus the allowance (RLIMIT_AS), so
// an allocation past it fails in the child (and a reader that does not check its allocations
// crashes there) instead of the test machine running out of memory. Under AddressSanitizer,
// whose shadow memory needs an unlimited address space, the limit is on the child's private
// writable memory instead (RLIMIT_DATA over its VmData), where the sanitizer's heap lives.
#pragma once

#include "common/ResidentMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace testmemory {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// What became of the step: passed, failed (body returned false), or the child died (a signal
// or the sanitizer's exit, which is how an allocation past the limit shows).
struct Outcome {
  bool passed = false;
  std::string what;
};

// Runs body in a child that may use allowance bytes more than it has at the fork.
inline Outcome WithinMemory(size_t allowance, const std::function<bool()>& body) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return {false, "fork failed"};
  if (child == 0) {
    // What the child has now, and the limit of the same measure.
    long mapped = StatusKiB(kAddressSanitizer ? "VmData" : "VmSize");
    rlim_t most = static_cast<rlim_t>(mapped) * 1024 + allowance;
    rlimit limit{most, most};
    int set = kAddressSanitizer ? ::setrlimit(RLIMIT_DATA, &limit) : ::setrlimit(RLIMIT_AS, &limit);
    if (mapped <= 0 || set != 0) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return {false, "the child died of signal " + std::to_string(WTERMSIG(status))};
  switch (WEXITSTATUS(status)) {
    case 0:
      return {true, ""};
    case 1:
      return {false, "the step failed"};
    case 3:
      return {false, "the memory limit could not be set"};
    default:
      return {false, "the child ended with status " + std::to_string(WEXITSTATUS(status))};
  }
}

}  // namespace testmemory
