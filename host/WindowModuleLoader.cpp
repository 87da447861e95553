// The host's side: loading the window front end's module (WindowModule.h).
#include "WindowModule.h"

#include "HostModule.h"

namespace host {

const WindowModuleEntries* LoadWindowModule(std::string& error) {
  static constexpr HostModuleIdentity kModule{kWindowModuleFile, kWindowModuleEntry, "the window front end", kWindowModuleVersion};
  auto entries = static_cast<const WindowModuleEntries*>(LoadHostModule(kModule, error));
  // The table arrives as an untyped pointer, so its entries are tested here: main calls through
  // them without a null test. A null table skips this and is returned with LoadHostModule's error.
  if (entries && (!entries->runWindowFrontEnd || !entries->openJobWindow)) {
    error = std::string("the window front end (") + kWindowModuleFile + ") is not one of this pde-host (another version or build)";
    return nullptr;
  }
  return entries;
}

}  // namespace host
