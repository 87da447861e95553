// Finding and loading the host's modules (HostModule.h).
#include "HostModule.h"

#include "PlugInLoader.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include <dlfcn.h>

namespace host {
namespace {

using EntryFunction = const void* (*)() noexcept;

// The outcome of one load, kept for later calls: table is set on success, otherwise it stays null
// and error holds the reason.
struct Loaded {
  const void* table = nullptr;
  std::string error;
};

}  // namespace

std::string FindHostModule(const std::string& exeDir, const char* file) {
  if (exeDir.empty()) return {};
  std::error_code ec;
  // For exeDir "/opt/x/bin" the last folder tried is "/opt/x/bin/../lib/pde-host"; the one before
  // it serves installs whose library folder has another name.
  for (const std::string& folder : {exeDir, exeDir + "/../" PDE_HOST_LIBDIR "/pde-host", exeDir + "/../lib/pde-host"}) {
    const std::string path = folder + "/" + file;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

const void* OpenHostModule(const std::string& path, const HostModuleIdentity& wanted, std::string& error) {
  // Clears an older error, so that the reason read after a failed dlopen belongs to this call.
  dlerror();
  // RTLD_NODELETE: the handle is never closed, and the code stays mapped whatever a library it
  // brought does at exit.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* reason = dlerror();
    error = std::string(wanted.what) + " " + path + " could not be loaded: " + (reason ? reason : "unknown reason");
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, wanted.entry));
  const void* table = entry ? entry() : nullptr;
  // The version is read before anything else in the table, because the rest of the layout is known
  // only once it matches. A missing entry point and a null table end in the same message.
  if (!table || *static_cast<const unsigned*>(table) != wanted.version) {
    dlclose(handle);
    error = std::string(wanted.what) + " " + path + " is not one of this pde-host (another version or build)";
    return nullptr;
  }
  return table;
}

const void* LoadHostModule(const HostModuleIdentity& wanted, std::string& error) {
  static std::mutex mutex;
  static std::map<std::string, Loaded> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  // The record is new only on the first call for a file name, so a failure is kept as well: a
  // module installed later is not found until the program restarts. The lock is held through the
  // load, so a second thread waits for the finished record.
  auto [it, first] = loaded.try_emplace(wanted.file);
  Loaded& module = it->second;
  if (first) {
    const std::string path = FindHostModule(ExecutableFolder(), wanted.file);
    if (path.empty())
      module.error = std::string(wanted.what) + " (" + wanted.file + ") is missing: it belongs beside pde-host or in its lib/pde-host folder";
    else
      module.table = OpenHostModule(path, wanted, module.error);
  }
  if (!module.table) error = module.error;
  return module.table;
}

}  // namespace host
