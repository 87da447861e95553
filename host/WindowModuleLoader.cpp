// The host's side: finding and loading the window front end's module (WindowModule.h).
#include "WindowModule.h"

#include "PlugInLoader.h"

#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace host {
namespace {

using EntriesFunction = const WindowModuleEntries* (*)() noexcept;

// The loaded module. RTLD_NODELETE keeps its code mapped after dlclose: threads that SDL or the
// screen reader's bridge started may still run into it while the process ends.
struct ModuleHandle {
  void* handle = nullptr;
  const WindowModuleEntries* entries = nullptr;
  std::string error;
  ModuleHandle() = default;
  ModuleHandle(const ModuleHandle&) = delete;
  ModuleHandle& operator=(const ModuleHandle&) = delete;
  ~ModuleHandle() {
    if (handle) dlclose(handle);
  }
};

void load(ModuleHandle& module) {
  const std::string path = FindWindowModule(ExecutableFolder());
  if (path.empty()) {
    module.error = std::string("the window front end (") + kWindowModuleFile +
                   ") is missing: it belongs beside pde-host or in its lib/pde-host folder";
    return;
  }
  dlerror();
  module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module.handle) {
    const char* reason = dlerror();
    module.error = "the window front end " + path + " could not be loaded: " + (reason ? reason : "unknown reason");
    return;
  }
  auto entry = reinterpret_cast<EntriesFunction>(dlsym(module.handle, kWindowModuleEntry));
  const WindowModuleEntries* entries = entry ? entry() : nullptr;
  if (!entries || entries->version != kWindowModuleVersion || !entries->runWindowFrontEnd || !entries->openJobWindow) {
    module.error = "the window front end " + path + " is not one of this pde-host (another version or build)";
    return;
  }
  module.entries = entries;
}

}  // namespace

std::string FindWindowModule(const std::string& exeDir) {
  if (exeDir.empty()) return {};
  std::error_code ec;
  for (const std::string& folder : {exeDir, exeDir + "/../" PDE_HOST_LIBDIR "/pde-host", exeDir + "/../lib/pde-host"}) {
    const std::string path = folder + "/" + kWindowModuleFile;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

const WindowModuleEntries* LoadWindowModule(std::string& error) {
  static ModuleHandle module;
  static bool tried = false;
  if (!tried) {
    tried = true;
    load(module);
  }
  if (!module.entries) error = module.error;
  return module.entries;
}

}  // namespace host
