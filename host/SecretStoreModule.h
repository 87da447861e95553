// The keyring (SecretStore.h) lives in a module of its own, libpde-host-keyring.so, built when
// libsecret is found, so that only the runs that ask the keyring (--settings, the agent's
// default codes) map libsecret. SecretStore.cpp loads it (HostModule.h) at the first call that
// has a session bus to ask; the module's one C entry point, PDEHostKeyringModuleEntries, gives
// the table below. No exception leaves a table function; codes handed out are in strings the
// caller wipes, and a failed lookup leaves its code empty.
#pragma once

#include "SecretStore.h"

#include <string>
#include <vector>

namespace host {

// Raised whenever the table's layout or the meaning of an entry changes.
constexpr unsigned kKeyringModuleVersion = 1;

struct KeyringModuleEntries {
  unsigned version;  // kKeyringModuleVersion of the build that made the module
  bool (*storeDefaultCode)(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                           const std::string& code, std::string& error) noexcept;
  bool (*lookupDefaultCode)(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                            std::string& code, std::string& error) noexcept;
  bool (*removeDefaultCodes)(const std::string& queueLabel, const std::string& generation, std::string& error) noexcept;
  bool (*listDefaultCodeGenerations)(const std::string& queueLabel, std::vector<std::string>& generations,
                                     std::string& error) noexcept;
};

constexpr const char* kKeyringModuleFile = "libpde-host-keyring.so";
constexpr const char* kKeyringModuleEntry = "PDEHostKeyringModuleEntries";

}  // namespace host
