// The user's Accounting settings for each queue, kept between runs: what the pane writes into
// the ticket (the nine accounting keys, both default codes among them). The agent starts every
// job of a queue from them; `pde-host --settings QUEUE` edits them with the same pane.
//
// Where they live: $XDG_CONFIG_HOME/pde-host/queues/ (~/.config when unset or not absolute),
// one XML property list per queue, mode 0600 in a folder of mode 0700, replaced atomically.
// The folders pde-host/ and queues/ are made 0700; when they exist, are the user's and others
// may enter them, they are tightened to 0700; one that belongs to another user is refused.
//
// The file is a dictionary: "FormatVersion" (integer 1), the ticket keys themselves
// ("com.sarvi.Act.sjtf.On" ...) with the ticket's values, and "DefaultCodesInKeyring" (the
// generation of the keyring entries, host/SecretStore.h) when the default codes are in the
// keyring instead of the file. Keys it does not know are ignored when it is read.
//
// The two default codes are secrets: they go into the Secret Service (libsecret) when a keyring
// answers on the session bus, and into the 0600 file otherwise; never into a message. Only
// default codes are kept: a ticket that prompts at every job (Prm 1, or absent) or that takes
// the job's codes from the auxiliary device's prompt (FDI 1 with EAD 0) carries the codes of
// one job, which are not settings; its UID and AID are not saved.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include <CoreFoundation/MacTypes.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The largest settings file that is read; a real one is well under 2 KiB.
inline constexpr size_t kQueueSettingsMaxBytes = 64u << 10;
// The longest code that is kept, in bytes: what the pane's 80-byte buffers hold.
inline constexpr size_t kQueueSettingsMaxCodeBytes = 79;

// A queue's settings file name, made from the queue's label (a queue name of the default
// server, or a printer URI): letters, digits, '-', '_' and '.' stay, any other byte becomes
// %XX, and so does a leading '.', so that no label can name a path outside the folder, a hidden
// file or a temporary file of the writer. ".plist" is appended. A name that would pass 200
// bytes keeps its first part and ends in '~' and a hash of the whole label. (The empty label,
// which LoadQueueSettings and SaveQueueSettings refuse, would give ".plist".)
std::string QueueSettingsFileName(const std::string& queueLabel);

// The folder of the settings files ("" with a reason when neither XDG_CONFIG_HOME nor HOME
// gives one). Nothing is made.
std::string QueueSettingsFolder(std::string& error);

// Copies the queue's saved settings into the ticket (nothing when none are saved), under the
// pane's client identifier, unlocked. False with a reason (naming the file and the key, never
// a value) when the file cannot be read or is not a settings file, when the keyring that holds
// the default codes does not give them, or when the ticket has a locked accounting item; the
// ticket is then unchanged.
bool LoadQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error);

// Saves the ticket's accounting keys as the queue's settings. False with a reason when they
// cannot be written, or when the ticket holds a value that could not be read back (an integer
// key that is no 32-bit integer, a code longer than 79 bytes or with a control character); the
// old settings then stay whole. When the keyring was asked and did not take the codes, they go
// into the file and a line on standard error says so.
bool SaveQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error);

// --- The file itself, for the loader, its tests and the fuzz target ----------------------------

// The keys in the file that are ticket integers, and the two codes.
inline constexpr std::array<const char*, 7> kQueueSettingsIntegerKeys = {
    "com.sarvi.Act.sjtf.On", "com.sarvi.Act.sjtf.Prm", "com.sarvi.Act.sjtf.CU",  "com.sarvi.Act.sjtf.CA",
    "com.sarvi.Act.sjtf.AT", "com.sarvi.Act.sjtf.EAD", "com.sarvi.Act.sjtf.FDI"};
inline constexpr std::array<const char*, 2> kQueueSettingsCodeKeys = {"com.sarvi.Act.sjtf.UID", "com.sarvi.Act.sjtf.AID"};

// What a settings file holds. The codes are wiped when the record goes.
struct QueueSettingsRecord {
  QueueSettingsRecord() = default;
  ~QueueSettingsRecord();
  QueueSettingsRecord(const QueueSettingsRecord&) = delete;
  QueueSettingsRecord& operator=(const QueueSettingsRecord&) = delete;

  std::array<std::optional<SInt32>, kQueueSettingsIntegerKeys.size()> integers;  // by kQueueSettingsIntegerKeys
  std::array<std::optional<std::string>, kQueueSettingsCodeKeys.size()> codes;   // UID, AID
  std::string keyringGeneration;  // not empty: the codes are in the keyring under it
};

// Reads a settings file's bytes into record. False with a reason naming the key or the element
// and line, never a value; record is then as it was given.
bool ParseQueueSettings(std::string_view bytes, QueueSettingsRecord& record, std::string& reason);

}  // namespace host
