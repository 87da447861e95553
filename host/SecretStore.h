// The default accounting codes of a queue in the user's keyring, through the Secret Service
// (libsecret), so that the settings file need not hold them.
//
// The rule: the keyring is asked only when this build has libsecret (PDE_HAVE_LIBSECRET) and
// DBUS_SESSION_BUS_ADDRESS names the session bus; no bus is started or guessed otherwise. When a
// keyring is asked and takes both codes, the settings file records only that they are there;
// when none answers (no session bus, no Secret Service on it, a keyring locked and not unlocked,
// a call that did not end in time), the codes go into the settings file (mode 0600). A file
// that says the codes are in the keyring loads only when the keyring gives them back.
//
// Each entry has the schema "com.sarvi.pde-host.DefaultCode" and the attributes queue (the
// queue's label), code ("user-id" or "account-id") and generation (a random name given by each
// save, so that a save whose file could not be written leaves the entries of the file that
// stays). Every call waits at most kSecretStoreTimeoutSeconds, then is cancelled and fails: a
// keyring that asks the user to unlock it gets that long for an answer.
//
// Codes passed in are the caller's to wipe; codes handed out are in strings the caller wipes.
// No error text holds a code.
#pragma once

#include <string>
#include <vector>

namespace host {

inline constexpr int kSecretStoreTimeoutSeconds = 30;

enum class DefaultCodeKind { UserID, AccountID };

// Whether the keyring may be asked (see the rule above).
bool SecretStoreConfigured();

// A new generation name: 32 hex digits from the system's random source ("" when it fails).
std::string NewSecretGeneration();

// Stores the code. False with a reason when the keyring did not take it.
bool StoreDefaultCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                      const std::string& code, std::string& error);

// The stored code into code. False with a reason when the keyring does not answer or holds no
// such entry; code is then empty.
bool LookupDefaultCode(const std::string& queueLabel, DefaultCodeKind kind, const std::string& generation,
                       std::string& code, std::string& error);

// Removes the queue's entries of that generation. False with a reason when the keyring did not.
bool RemoveDefaultCodes(const std::string& queueLabel, const std::string& generation, std::string& error);

// The generations the keyring holds entries of for the queue, sorted. False with a reason when
// it could not be asked or searched.
bool ListDefaultCodeGenerations(const std::string& queueLabel, std::vector<std::string>& generations, std::string& error);

// Removes the queue's entries of every generation but keepGeneration ("" removes them all).
// False with a reason when the keyring could not be asked or searched; what it could not remove
// stays.
bool ClearDefaultCodes(const std::string& queueLabel, const std::string& keepGeneration, std::string& error);

}  // namespace host
