// The desktop-window front end (--window, the agent's job window) lives in a module of its own,
// libpde-host-window.so, so that a scripted or rendered run never loads SDL2, the screen
// reader's bridge or anything else only a window needs. The host loads it with dlopen when a
// window is asked for (HostModule.h): beside the program in the build tree, in
// PREFIX/lib/pde-host/ after `cmake --install`.
//
// The module's one C entry point, PDEHostWindowModuleEntries, gives a table of the front end's
// functions. The module is built from this tree with the same compiler as the host, and its
// functions take the host's C++ types; the table's version refuses a module of another build
// layout. No exception leaves a table function: each reports a failure through its result.
#pragma once

#include "JobWindow.h"
#include "WindowFrontEnd.h"

#include <memory>
#include <string>

namespace host {

// Raised whenever the table's layout or the meaning of an entry changes.
constexpr unsigned kWindowModuleVersion = 1;

struct WindowModuleEntries {
  unsigned version;  // kWindowModuleVersion of the build that made the module
  // RunWindowFrontEnd (WindowFrontEnd.h); -1 with a reason in error for any failure inside.
  int (*runWindowFrontEnd)(PrintDialog& dialog, const WindowFrontEndConfig& config, std::string& error) noexcept;
  // JobWindow::Open (JobWindow.h); null with a reason in error for any failure inside.
  std::unique_ptr<JobWindow> (*openJobWindow)(PrintDialog& dialog, JobWindowConfig config, std::string& error) noexcept;
};

// The module's file name, and the entry point it exports.
constexpr const char* kWindowModuleFile = "libpde-host-window.so";
constexpr const char* kWindowModuleEntry = "PDEHostWindowModuleEntries";

// Loads the module once for the life of the process (later calls give the same table), where
// HostModule.h looks. Null with a reason in error when it is missing, cannot be loaded, or is of
// another version.
const WindowModuleEntries* LoadWindowModule(std::string& error);

}  // namespace host
