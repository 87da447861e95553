// The module's side: the table of the window front end's functions (WindowModule.h).
#include "WindowModule.h"

#include <exception>

namespace host {
namespace {

int runWindowFrontEnd(PrintDialog& dialog, const WindowFrontEndConfig& config, std::string& error) noexcept {
  try {
    return RunWindowFrontEnd(dialog, config, error);
  } catch (const std::exception& e) {
    error = std::string("the window front end failed: ") + e.what();
  } catch (...) {
    error = "the window front end failed";
  }
  return -1;
}

std::unique_ptr<JobWindow> openJobWindow(PrintDialog& dialog, JobWindowConfig config, std::string& error) noexcept {
  try {
    return JobWindow::Open(dialog, std::move(config), error);
  } catch (const std::exception& e) {
    error = std::string("the job window failed: ") + e.what();
  } catch (...) {
    error = "the job window failed";
  }
  return nullptr;
}

constexpr WindowModuleEntries kEntries{kWindowModuleVersion, runWindowFrontEnd, openJobWindow};

}  // namespace
}  // namespace host

// Of the type every module's entry point has (HostModule.h): the table, as a pointer to its start.
extern "C" __attribute__((visibility("default"))) const void* PDEHostWindowModuleEntries() noexcept {
  return &host::kEntries;
}
