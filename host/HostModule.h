// The host's modules, loaded with dlopen only when a feature asks for them, so that a run that
// does not use the feature maps none of its libraries: the window front end (WindowModule.h)
// and the keyring (SecretStoreModule.h). Each module is a file libpde-host-NAME.so beside the
// program in the build tree, in PREFIX/lib/pde-host/ after `cmake --install`, and exports one C
// entry point, `extern "C" const void* ENTRY() noexcept`, that gives a table of its functions
// (the loader calls every entry point through that one type). Every table begins with the
// version of its layout (an unsigned), which the loader compares with the program's, so that a
// module of another build layout is refused rather than called.
#pragma once

#include <string>

namespace host {

struct HostModuleIdentity {
  const char* file;   // "libpde-host-window.so"
  const char* entry;  // the exported entry point, a function giving the table
  const char* what;   // the module for messages: "the window front end"
  unsigned version;   // the table's layout version this program was built with
};

// Where a module is looked for, first found wins: beside the program, then the install layout.
// "" when it is in neither (or exeDir is empty).
std::string FindHostModule(const std::string& exeDir, const char* file);

// Loads the module at path and gives its table. Null with a reason in error when it cannot be
// loaded, lacks the entry point or is of another version. The module stays mapped for the life
// of the process (threads it started may still run in it while the process ends).
const void* OpenHostModule(const std::string& path, const HostModuleIdentity& wanted, std::string& error);

// Finds the module beside the running program (FindHostModule) and opens it, once for the life
// of the process: later calls give the same table, or the same error. Safe from any thread.
const void* LoadHostModule(const HostModuleIdentity& wanted, std::string& error);

}  // namespace host
