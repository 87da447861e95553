/*
 * Runs the dialog in a whole-dialog DesktopFrontEnd; -1 tells a failed start from the result of a
 * run.
 */
#include "WindowFrontEnd.h"

#include "DesktopFrontEnd.h"

namespace host {

int RunWindowFrontEnd(PrintDialog& dialog, const WindowFrontEndConfig& config, std::string& error) {
  DesktopConfig desktop;
  desktop.mode = DesktopMode::WholeDialog;
  desktop.bundleDir = config.bundleDir;
  DesktopFrontEnd frontEnd(dialog, std::move(desktop));
  if (!frontEnd.start(error)) return -1;
  return frontEnd.run();
}

}  // namespace host
