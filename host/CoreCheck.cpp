// Codes kept out of core files, and the memory check of the tests.
#include "CupsPrinter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace host {

CoreCheck CoreCheckAsked() {
  const char* asked = std::getenv("PDE_HOST_TEST_CORE_AT_EXIT");
  if (!asked) return CoreCheck::None;
  if (std::strcmp(asked, "stop") == 0) return CoreCheck::Stop;
  if (std::strcmp(asked, "abort") == 0) return CoreCheck::Abort;
  return CoreCheck::None;
}

bool KeepSecretsOutOfCoreFiles(CoreCheck check) {
  struct rlimit limit{0, 0};
  if (check != CoreCheck::None && getrlimit(RLIMIT_CORE, &limit) == 0) limit.rlim_cur = 0;
  bool ok = setrlimit(RLIMIT_CORE, &limit) == 0;
  ok = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ok;
  return ok;
}

void OfferCoreForCheck(CoreCheck check) {
  if (check == CoreCheck::None) return;
  std::fflush(nullptr);
  struct rlimit limit{0, 0};
  if (getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CORE, &limit);
  }
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  // Where Yama restricts ptrace to parents, the debugger that takes the dump is let in.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  if (check == CoreCheck::Stop)
    raise(SIGSTOP);
  else
    std::abort();
}

}  // namespace host
