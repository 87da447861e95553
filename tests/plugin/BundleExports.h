// The assembled bundle as the maker's other PDEs reach it, for the tests that look its exported
// names up: opened with its executable loaded, or NULL; or its executable
// opened with dlopen, so that a name is found with dlsym alone.
#pragma once

#include "testsupport/Bundle.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

using testsupport::LoadedAccountingBundle;

// The bundle's executable opened with dlopen; symbol() is dlsym. The code stays mapped after
// the handle is closed (RTLD_NODELETE), as a loaded bundle's does: what its static
// initialization made stays reachable for the leak check.
class AccountingExecutable {
 public:
  AccountingExecutable() {
    if (const std::string dir = testsupport::AccountingBundleDir(); !dir.empty())
      handle_ = dlopen((dir + "/Contents/MacOS/Accounting").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
  ~AccountingExecutable() {
    if (handle_) dlclose(handle_);
  }
  AccountingExecutable(const AccountingExecutable&) = delete;
  AccountingExecutable& operator=(const AccountingExecutable&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  // The named function of the executable cast to F, or nullptr.
  template <typename F>
  F symbol(const char* name) const {
    return handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_ = nullptr;
};
