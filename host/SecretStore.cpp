// The host's side of the keyring: when to ask it, and the calls into its module
// (SecretStoreModule.h), loaded at the first call that has a keyring to ask.
#include "SecretStore.h"

#include "HostModule.h"
#include "SecretStoreModule.h"

#include <PlatformBase/Wipe.h>

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace host {

bool SecretStoreConfigured() {
#ifdef PDE_HAVE_LIBSECRET
  // Only a bus the session names: GDBus would otherwise guess one or start one (dbus-launch).
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address;
#else
  return false;
#endif
}

std::string NewSecretGeneration() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  std::string name;
  for (unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    name += hex;
  }
  return name;
}

namespace {

// The keyring's module when it may be asked: null with the reason when this build has no
// libsecret, no session bus is named, or the module is missing or not of this build.
const KeyringModuleEntries* keyring(std::string& error) {
#ifdef PDE_HAVE_LIBSECRET
  if (!SecretStoreConfigured()) {
    error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return nullptr;
  }
  static constexpr HostModuleIdentity kModule{kKeyringModuleFile, kKeyringModuleEntry, "the keyring module", kKeyringModuleVersion};
  auto entries = static_cast<const KeyringModuleEntries*>(LoadHostModule(kModule, error));
  if (entries && (!entries->storeDefaultCode || !entries->lookupDefaultCode || !entries->removeDefaultCodes ||
                  !entries->listDefaultCodeGenerations)) {
    error = std::string("the keyring module (") + kKeyringModuleFile + ") is not one of this pde-host (another version or build)";
    return nullptr;
  }
  return entries;
#else
  error = "this build has no keyring support (libsecret)";
  return nullptr;
#endif
}

}  // namespace

bool StoreDefaultCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                      const std::string& code, std::string& error) {
  const KeyringModuleEntries* module = keyring(error);
  return module && module->storeDefaultCode(queueLabel, kind, generation, code, error);
}

bool LookupDefaultCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                       std::string& code, std::string& error) {
  PlatformBase::WipeString(code);
  const KeyringModuleEntries* module = keyring(error);
  return module && module->lookupDefaultCode(queueLabel, kind, generation, code, error);
}

bool RemoveDefaultCodes(const std::string& queueLabel, const std::string& generation, std::string& error) {
  const KeyringModuleEntries* module = keyring(error);
  return module && module->removeDefaultCodes(queueLabel, generation, error);
}

bool ListDefaultCodeGenerations(const std::string& queueLabel, std::vector<std::string>& generations, std::string& error) {
  generations.clear();
  const KeyringModuleEntries* module = keyring(error);
  return module && module->listDefaultCodeGenerations(queueLabel, generations, error);
}

bool ClearDefaultCodes(const std::string& queueLabel, const std::string& keepGeneration, std::string& error) {
  std::vector<std::string> generations;
  if (!ListDefaultCodeGenerations(queueLabel, generations, error)) return false;
  bool allCleared = true;
  for (const std::string& generation : generations)
    if (generation != keepGeneration) allCleared = RemoveDefaultCodes(queueLabel, generation, error) && allCleared;
  return allCleared;
}

}  // namespace host
