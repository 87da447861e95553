/*
 * Moves a queue's accounting values between a print ticket, a property list file and, when one is
 * in use, a keyring. Loading reads and checks the file, fetches codes the file places in the
 * keyring, looks for locked items and only then writes the ticket. Saving reads the ticket, makes
 * the folder, stores the codes, replaces the file and last clears old keyring entries. Both
 * directions pass through a QueueSettingsRecord, whose arrays run parallel to the header's key
 * arrays, and both put codes through codeProblem. Each keyring save uses a new generation name, so
 * the old file and its entries stay paired until the new file is in place.
 */
#include "QueueSettings.h"

#include "HostStrings.h"
#include "SecretStore.h"
#include "Transcript.h"

#include <Accounting/AccountingTicketKeys.h>
#include <PlatformBase/AtomicFile.h>
#include <PlatformBase/Excerpt.h>
#include <PlatformBase/FileRead.h>
#include <PlatformBase/Paths.h>
#include <PlatformBase/Wipe.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace host {

namespace {

const char kFormatVersionKey[] = "FormatVersion";
const char kKeyringKey[] = "DefaultCodesInKeyring";
// ParseQueueSettings accepts exactly this number, so raising it makes the files already saved
// unreadable unless the old number is handled there too.
constexpr SInt64 kFormatVersion = 1;
// Counts the encoded label with its hash but not ".plist", so a whole file name has at most 206
// bytes.
constexpr size_t kMaxNameBytes = 200;
// These two are positions in kQueueSettingsCodeKeys and in the record's codes; the loops over the
// codes also use them to choose the DefaultCodeKind.
constexpr size_t kUserID = 0;
constexpr size_t kAccountID = 1;

// Adding or removing a key stops the build here, a prompt to check the fixed positions around this
// line. Reordering keys keeps the counts and is not caught, so the positions must then be changed
// by hand.
static_assert(kQueueSettingsIntegerKeys.size() == 7 && kQueueSettingsCodeKeys.size() == 2);

// Where in kQueueSettingsIntegerKeys the keys are that decide whether the codes are defaults.
constexpr size_t kPrmIndex = 1;
constexpr size_t kEADIndex = 5;
constexpr size_t kFDIIndex = 6;

// Plain ASCII ranges keep the result independent of the locale, so a label gives the same file
// name in every run. '%' and '~' are left out on purpose: both have a meaning of their own in the
// names QueueSettingsFileName makes.
bool isKept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// FNV-1a, 64 bits: a stable hash for names that are cut.
uint64_t nameHash(const std::string& text) {
  // The result is part of file names on disk: with another start value or multiplier, the settings
  // of queues with long labels would no longer be found.
  uint64_t hash = 0xcbf29ce484222325ull;
  // The product wraps modulo 2^64, which is defined for unsigned types. The loop variable is
  // unsigned so that bytes from 0x80 up are not sign-extended into the upper bits of the hash.
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

// Text of a Core Foundation string in UTF-8, through a buffer that is wiped: it may be a code.
bool codeText(CFStringRef string, std::string& text) {
  // Wiped before anything can fail, so an earlier code does not linger in text when the conversion
  // returns false.
  PlatformBase::WipeString(text);
  CFIndex length = CFStringGetLength(string);
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  // The size call gives kCFNotFound (-1) when the length is too large to express; with the 1 added
  // for the closing NUL that is 0, which is refused here before it is used as a buffer size.
  if (size <= 0) return false;
  std::string buffer(static_cast<size_t>(size), '\0');
  PlatformBase::WipeAtExit wipe(buffer);
  if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8)) return false;
  text.assign(buffer.c_str());
  return true;
}

// Why a code cannot be kept ("" when it can): too long, or a control character (C0, DEL, C1).
std::string codeProblem(const std::string& code) {
  // The limit is in UTF-8 bytes, not characters: 40 letters of two bytes each make 80 and are
  // refused.
  if (code.size() > kQueueSettingsMaxCodeBytes)
    return "is longer than " + std::to_string(kQueueSettingsMaxCodeBytes) + " bytes";
  for (size_t i = 0; i < code.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(code[i]);
    // C1 controls take two bytes in UTF-8, 0xC2 and then 0x80 to 0x9F. U+0085 is C2 85 and is
    // refused; the no-break space U+00A0 is C2 A0 and passes. Testing the second byte alone would
    // refuse ordinary letters, whose later bytes can lie in the same range.
    bool c1 = c == 0xC2 && i + 1 < code.size() && static_cast<unsigned char>(code[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(code[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) return "holds a control character";
  }
  return {};
}

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// Whether the codes of a ticket with these values are the default codes (the pane's Sync writes
// the job's codes otherwise).
bool codesAreDefaults(const QueueSettingsRecord& record) {
  SInt32 prm = record.integers[kPrmIndex].value_or(1);
  SInt32 ead = record.integers[kEADIndex].value_or(0);
  SInt32 fdi = record.integers[kFDIIndex].value_or(0);
  return prm == 0 && (fdi == 0 || ead != 0);
}

// Makes folder (its parents as needed) 0700. An existing folder of ours that others may enter
// is tightened; one of another user is refused.
bool makePrivateFolder(const std::string& folder, std::string& error) {
  std::string partial;
  std::vector<std::string> components = PlatformBase::PathComponents(folder);
  for (size_t i = 0; i < components.size(); ++i) {
    partial += "/" + components[i];
    // EEXIST is the usual answer for the upper parts of the path. It also comes back when the name
    // is a file, which the stat below catches for the last two folders.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make the settings folder " + Excerpt(partial, kShownPathChars) + ": " + std::strerror(errno);
      return false;
    }
  }
  // The two folders of our own: pde-host/ and queues/ (the config home above is the user's).
  for (const std::string& own : {std::string(PlatformBase::PathParent(folder)), folder}) {
    struct stat st;
    if (::stat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = "the settings folder " + Excerpt(own, kShownPathChars) + " is not a folder";
      return false;
    }
    // The owner is compared before the mode is changed, so another user's folder gets the message
    // about its owner rather than a failed chmod.
    if (st.st_uid != ::geteuid()) {
      error = "the settings folder " + Excerpt(own, kShownPathChars) + " belongs to another user";
      return false;
    }
    // Only group and other bits are taken away: 0755 has 055 set for them and becomes 0700, while
    // 0500 has none and stays as it is.
    if ((st.st_mode & 077) != 0 && ::chmod(own.c_str(), st.st_mode & 0700) != 0) {
      error = "cannot make the settings folder " + Excerpt(own, kShownPathChars) + " private: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The record of the ticket's accounting keys; false with a reason naming the key.
bool recordOfTicket(PMTicketRef ticket, QueueSettingsRecord& record, std::string& error) {
  // The integers come first because codesAreDefaults reads them from the record to decide whether
  // the codes are looked at at all.
  for (size_t i = 0; i < kQueueSettingsIntegerKeys.size(); ++i) {
    CFRef<CFStringRef> key = MakeCFString(kQueueSettingsIntegerKeys[i]);
    CFTypeRef item = nullptr;
    // Presence is tested apart from the type. An absent key is skipped and stays empty in the
    // record, whereas a key that is there but cannot be read as an SInt32 makes the save fail
    // instead of being dropped silently.
    if (PMTicketGetItem(ticket, 0, 0, key.get(), &item) != noErr || !item) continue;
    SInt32 value = 0;
    if (PMTicketGetSInt32(ticket, 0, 0, key.get(), &value) != noErr) {
      error = "the ticket's " + quoted(kQueueSettingsIntegerKeys[i]) + " is not a 32-bit integer";
      return false;
    }
    record.integers[i] = value;
  }
  // Success without codes: the record keeps both code slots empty, so SaveQueueSettings stores
  // nothing in the keyring and writes no code into the file.
  if (!codesAreDefaults(record)) return true;
  for (size_t i = 0; i < kQueueSettingsCodeKeys.size(); ++i) {
    CFRef<CFStringRef> key = MakeCFString(kQueueSettingsCodeKeys[i]);
    CFTypeRef item = nullptr;
    if (PMTicketGetItem(ticket, 0, 0, key.get(), &item) != noErr || !item) continue;
    if (CFGetTypeID(item) != CFStringGetTypeID()) {
      error = "the ticket's " + quoted(kQueueSettingsCodeKeys[i]) + " is not a text";
      return false;
    }
    std::string code;
    if (!codeText(static_cast<CFStringRef>(item), code)) {
      error = "the ticket's " + quoted(kQueueSettingsCodeKeys[i]) + " is not a text";
      return false;
    }
    record.codes[i].emplace();
    PlatformBase::ReplaceWiping(*record.codes[i], code);
    std::string problem = codeProblem(*record.codes[i]);
    if (!problem.empty()) {
      error = "the ticket's " + quoted(kQueueSettingsCodeKeys[i]) + " " + problem;
      return false;
    }
  }
  return true;
}

// The file's bytes for the record; the codes are written only when no keyring holds them.
bool fileBytes(const QueueSettingsRecord& record, CFRef<CFDataRef>& xml) {
  // The type callbacks make the dictionary retain its keys and values, so the references made in
  // the two helpers below can be released as soon as each value is set.
  CFRef<CFMutableDictionaryRef> top(
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  if (!top) return false;
  auto setNumber = [&](const char* name, SInt64 value) {
    CFRef<CFStringRef> key = MakeCFString(name);
    CFRef<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value));
    if (!key || !number) return false;
    CFDictionarySetValue(top.get(), key.get(), number.get());
    return true;
  };
  auto setText = [&](const char* name, const std::string& value) {
    CFRef<CFStringRef> key = MakeCFString(name);
    CFRef<CFStringRef> text = MakeCFString(value);
    if (!key || !text) return false;
    CFDictionarySetValue(top.get(), key.get(), text.get());
    return true;
  };
  if (!setNumber(kFormatVersionKey, kFormatVersion)) return false;
  for (size_t i = 0; i < kQueueSettingsIntegerKeys.size(); ++i)
    if (record.integers[i] && !setNumber(kQueueSettingsIntegerKeys[i], *record.integers[i])) return false;
  // The generation alone decides where the codes are written. The record may still hold them after
  // a keyring save, but they are left out here, and ParseQueueSettings refuses a file that has
  // both.
  if (!record.keyringGeneration.empty()) {
    if (!setText(kKeyringKey, record.keyringGeneration)) return false;
  } else {
    for (size_t i = 0; i < kQueueSettingsCodeKeys.size(); ++i)
      if (record.codes[i] && !setText(kQueueSettingsCodeKeys[i], *record.codes[i])) return false;
  }
  xml.reset(CFPropertyListCreateXMLData(kCFAllocatorDefault, top.get()));
  return static_cast<bool>(xml);
}

// A generation name as stored: 1 to 64 lower-case hex digits.
bool isGeneration(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The settings file's path for the label; "" with a reason.
std::string settingsPath(const std::string& queueLabel, std::string& error) {
  // Without this check the empty label would lead to a file named just ".plist".
  if (queueLabel.empty()) {
    error = "no queue named for its settings";
    return {};
  }
  std::string folder = QueueSettingsFolder(error);
  if (folder.empty()) return {};
  return PlatformBase::PathJoin(folder, QueueSettingsFileName(queueLabel));
}

}  // namespace

QueueSettingsRecord::~QueueSettingsRecord() {
  // Freeing a string does not clear its memory, so the codes are overwritten first. This runs on
  // every return path of the functions that hold a record, failed ones included.
  for (std::optional<std::string>& code : codes)
    if (code) PlatformBase::WipeString(*code);
}

std::string QueueSettingsFileName(const std::string& queueLabel) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (size_t i = 0; i < queueLabel.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(queueLabel[i]);
    if (isKept(c) && !(i == 0 && c == '.')) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 15];
    }
  }
  if (name.size() > kMaxNameBytes) {
    // Cut where no %XX is split, then the hash of the whole label.
    size_t cut = kMaxNameBytes - 17;
    if (name[cut - 1] == '%') cut -= 1;
    else if (name[cut - 2] == '%') cut -= 2;
    char hash[18];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(nameHash(queueLabel)));
    name = name.substr(0, cut) + hash;
  }
  return name + ".plist";
}

std::string QueueSettingsFolder(std::string& error) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative or empty XDG_CONFIG_HOME is passed over without an error and HOME is tried instead,
  // so the folder never depends on the current directory.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      error = "no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path";
      return {};
    }
    base = PlatformBase::PathJoin(home, ".config");
  }
  return PlatformBase::PathStandardize(PlatformBase::PathJoin(base, "pde-host/queues"));
}

bool ParseQueueSettings(std::string_view bytes, QueueSettingsRecord& record, std::string& reason) {
  CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                     static_cast<CFIndex>(bytes.size())));
  if (!data) {
    reason = "out of memory";
    return false;
  }
  CFRef<CFStringRef> problem;
  CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data.get(), kCFPropertyListImmutable, problem.out()));
  if (!plist) {
    reason = problem ? ToUTF8(problem.get()) : std::string("not a property list");
    return false;
  }
  if (CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
    reason = "the top level is not a dictionary";
    return false;
  }
  // As for tickets: what is read must be writable again as XML.
  if (CFRef<CFStringRef> format{CFPropertyListCopyFormatProblem(plist.get(), kCFPropertyListXMLFormat_v1_0)}) {
    reason = "cannot be written as XML: " + ToUTF8(format.get());
    return false;
  }
  CFDictionaryRef top = static_cast<CFDictionaryRef>(plist.get());
  // The value returned is borrowed from the dictionary and is valid only as long as plist lives;
  // it must not be released. A key that cannot be made looks the same as an absent one.
  auto value = [&](const char* name) -> CFTypeRef {
    CFRef<CFStringRef> key = MakeCFString(name);
    return key ? CFDictionaryGetValue(top, key.get()) : nullptr;
  };
  // An integer of the file, exactly (no real, no boolean); false when it is something else.
  auto integer = [](CFTypeRef item, SInt64& out) {
    // Booleans have a type of their own in Core Foundation and fail the CFNumber test; 1.0 fails
    // as a float type.
    return item && CFGetTypeID(item) == CFNumberGetTypeID() && !CFNumberIsFloatType(static_cast<CFNumberRef>(item)) &&
           CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt64Type, &out);
  };

  // Everything is gathered in a local record and moved to the caller's only at the end, which
  // keeps the caller's record as it was on each early return.
  QueueSettingsRecord read;
  SInt64 version = 0;
  CFTypeRef versionItem = value(kFormatVersionKey);
  if (!versionItem) {
    reason = "it has no " + quoted(kFormatVersionKey);
    return false;
  }
  if (!integer(versionItem, version)) {
    reason = quoted(kFormatVersionKey) + " is not an integer";
    return false;
  }
  if (version != kFormatVersion) {
    reason = quoted(kFormatVersionKey) + " is " + std::to_string(version) + ", a format this program does not read";
    return false;
  }
  for (size_t i = 0; i < kQueueSettingsIntegerKeys.size(); ++i) {
    CFTypeRef item = value(kQueueSettingsIntegerKeys[i]);
    if (!item) continue;
    SInt64 number = 0;
    // The range is checked on the 64-bit value, before the cast: 2147483648 would otherwise turn
    // into a negative SInt32.
    if (!integer(item, number) || number < INT32_MIN || number > INT32_MAX) {
      reason = quoted(kQueueSettingsIntegerKeys[i]) + " is not a 32-bit integer";
      return false;
    }
    read.integers[i] = static_cast<SInt32>(number);
  }
  for (size_t i = 0; i < kQueueSettingsCodeKeys.size(); ++i) {
    CFTypeRef item = value(kQueueSettingsCodeKeys[i]);
    if (!item) continue;
    // The slot is made first and filled in place, so that the record's destructor wipes the code
    // even when a later check fails.
    read.codes[i].emplace();
    if (CFGetTypeID(item) != CFStringGetTypeID() || !codeText(static_cast<CFStringRef>(item), *read.codes[i])) {
      reason = quoted(kQueueSettingsCodeKeys[i]) + " is not a text";
      return false;
    }
    std::string why = codeProblem(*read.codes[i]);
    if (!why.empty()) {
      reason = quoted(kQueueSettingsCodeKeys[i]) + " " + why;
      return false;
    }
  }
  if (CFTypeRef item = value(kKeyringKey)) {
    if (CFGetTypeID(item) != CFStringGetTypeID() || !isGeneration(ToUTF8(static_cast<CFStringRef>(item)))) {
      reason = quoted(kKeyringKey) + " is not a keyring generation";
      return false;
    }
    // With codes in both places it would be unclear which ones hold, so the file is refused
    // instead of one being preferred.
    if (read.codes[kUserID] || read.codes[kAccountID]) {
      reason = "it holds default codes and says they are in the keyring";
      return false;
    }
    read.keyringGeneration = ToUTF8(static_cast<CFStringRef>(item));
  }

  // QueueSettingsRecord cannot be copied, so its fields are taken over one by one. No return with
  // false follows this point.
  record.integers = read.integers;
  for (size_t i = 0; i < read.codes.size(); ++i) {
    // Resetting the optional would free the old code without clearing it, hence the wipe before
    // it.
    if (record.codes[i]) PlatformBase::WipeString(*record.codes[i]);
    record.codes[i].reset();
    if (read.codes[i]) {
      record.codes[i].emplace();
      PlatformBase::ReplaceWiping(*record.codes[i], *read.codes[i]);
    }
  }
  record.keyringGeneration = read.keyringGeneration;
  return true;
}

bool LoadQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error) {
  if (!ticket) {
    error = "no ticket to load the settings into";
    return false;
  }
  std::string path = settingsPath(queueLabel, error);
  if (path.empty()) return false;
  std::string bytes;
  // The bytes can contain the codes as plain text, so the buffer is wiped on every way out.
  PlatformBase::WipeAtExit wipe(bytes);
  int status = PlatformBase::ReadRegularFile(path, kQueueSettingsMaxBytes, bytes);
  // A queue without a file is a success: the ticket keeps the values it came with.
  if (status == -ENOENT) return true;  // nothing saved for the queue yet
  if (status != 0) {
    error = "cannot read the settings file " + Excerpt(path, kShownPathChars) + ": " +
            PlatformBase::FileStatusText(status, kQueueSettingsMaxBytes);
    return false;
  }
  QueueSettingsRecord record;
  std::string reason;
  if (!ParseQueueSettings(bytes, record, reason)) {
    error = "the settings file " + Excerpt(path, kShownPathChars) + " is not a settings file: " + reason;
    return false;
  }
  // Both codes are fetched before the ticket is touched, and a failure for either one ends the
  // load. An absent code was saved as an empty entry, so it comes back here as an empty text and
  // is set in the ticket as such.
  if (!record.keyringGeneration.empty()) {
    // The file says where the codes are: without them nothing is loaded.
    for (size_t i = 0; i < kQueueSettingsCodeKeys.size(); ++i) {
      record.codes[i].emplace();
      std::string why;
      if (!LookupDefaultCode(queueLabel, i == kUserID ? DefaultCodeKind::UserID : DefaultCodeKind::AccountID,
                             record.keyringGeneration, *record.codes[i], why)) {
        error = "the default codes of " + Excerpt(queueLabel, kShownPathChars) + " are in the keyring, which did not give them (" +
                why + "); the settings file " + Excerpt(path, kShownPathChars) + " is not loaded";
        return false;
      }
      // The keyring is outside the file's own checks, so its codes must meet the same length and
      // character rules before they reach the ticket.
      std::string problem = codeProblem(*record.codes[i]);
      if (!problem.empty()) {
        error = "the keyring's " + quoted(kQueueSettingsCodeKeys[i]) + " of " + Excerpt(queueLabel, kShownPathChars) + " " + problem;
        return false;
      }
    }
  }

  // Nothing changes in the ticket unless every key can be set: a locked item refuses a write.
  CFStringRef client = CFSTR(kAccountingTicketClient);
  // An item whose lock state cannot be read, such as one not in the ticket, counts as not locked.
  auto lockedKey = [&](const char* name) {
    CFRef<CFStringRef> key = MakeCFString(name);
    Boolean locked = false;
    return PMTicketGetLockedState(ticket, 0, 0, key.get(), &locked) == noErr && locked;
  };
  // Only keys the record has a value for are tested; a locked item that would not be written does
  // not stop the load.
  for (size_t i = 0; i < kQueueSettingsIntegerKeys.size(); ++i)
    if (record.integers[i] && lockedKey(kQueueSettingsIntegerKeys[i])) {
      error = "the ticket's " + quoted(kQueueSettingsIntegerKeys[i]) + " is locked; the settings are not loaded";
      return false;
    }
  for (size_t i = 0; i < kQueueSettingsCodeKeys.size(); ++i)
    if (record.codes[i] && lockedKey(kQueueSettingsCodeKeys[i])) {
      error = "the ticket's " + quoted(kQueueSettingsCodeKeys[i]) + " is locked; the settings are not loaded";
      return false;
    }
  // Keys without a saved value are skipped, not cleared: what the ticket already holds for them
  // stays.
  for (size_t i = 0; i < kQueueSettingsIntegerKeys.size(); ++i) {
    if (!record.integers[i]) continue;
    CFRef<CFStringRef> key = MakeCFString(kQueueSettingsIntegerKeys[i]);
    if (OSStatus set = PMTicketSetSInt32(ticket, client, key.get(), *record.integers[i], false)) {
      error = "cannot set the ticket's " + quoted(kQueueSettingsIntegerKeys[i]) + " (status " + std::to_string(set) + ")";
      return false;
    }
  }
  for (size_t i = 0; i < kQueueSettingsCodeKeys.size(); ++i) {
    if (!record.codes[i]) continue;
    CFRef<CFStringRef> key = MakeCFString(kQueueSettingsCodeKeys[i]);
    if (OSStatus set = PMTicketSetCString(ticket, client, key.get(), record.codes[i]->c_str(), false)) {
      error = "cannot set the ticket's " + quoted(kQueueSettingsCodeKeys[i]) + " (status " + std::to_string(set) + ")";
      return false;
    }
  }
  return true;
}

bool SaveQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error) {
  if (!ticket) {
    error = "no ticket to save the settings of";
    return false;
  }
  std::string path = settingsPath(queueLabel, error);
  if (path.empty()) return false;
  QueueSettingsRecord record;
  std::string why;
  // The ticket is read and checked before any folder, keyring entry or file is made, so a ticket
  // with an unusable value changes nothing outside the program.
  if (!recordOfTicket(ticket, record, why)) {
    error = why + "; the settings of " + Excerpt(queueLabel, kShownPathChars) + " are not saved";
    return false;
  }
  if (!makePrivateFolder(std::string(PlatformBase::PathParent(path)), error)) return false;

  // The codes into the keyring when one answers; the file then names their generation.
  bool hasCodes = record.codes[kUserID] || record.codes[kAccountID];
  bool askKeyring = SecretStoreConfigured();
  // Stays true when there are no codes to store, so that the cleanup at the end still runs for a
  // queue whose earlier codes are no longer wanted.
  bool keyringAnswers = askKeyring;
  if (hasCodes && askKeyring) {
    // A new name means the entries the present file refers to are not overwritten. If this save
    // fails later, the old file still finds its own codes.
    std::string generation = NewSecretGeneration();
    std::string reason = generation.empty() ? "no random source for the entry's name" : "";
    bool stored = !generation.empty();
    bool storedAny = false;
    // Stops at the first refusal. Both kinds are stored even when the ticket has only one code,
    // with an empty text for the other, because LoadQueueSettings asks for both.
    for (size_t i = 0; stored && i < kQueueSettingsCodeKeys.size(); ++i) {
      const std::string empty;
      stored = StoreDefaultCode(queueLabel, i == kUserID ? DefaultCodeKind::UserID : DefaultCodeKind::AccountID, generation,
                                record.codes[i] ? *record.codes[i] : empty, reason);
      storedAny = storedAny || stored;
    }
    if (stored) {
      record.keyringGeneration = generation;
    } else {
      // What this save stored goes; the entries the old file names stay with it.
      keyringAnswers = false;
      std::string ignored;
      if (storedAny) RemoveDefaultCodes(queueLabel, generation, ignored);
      std::fprintf(stderr, "pde-host: the keyring did not take the default codes of %s (%s); they are kept in %s (mode 0600)\n",
                   Excerpt(queueLabel, kShownPathChars).c_str(), reason.c_str(), Excerpt(path, kShownPathChars).c_str());
    }
  }

  CFRef<CFDataRef> xml;
  if (!fileBytes(record, xml)) {
    error = "cannot make the settings of " + Excerpt(queueLabel, kShownPathChars) + " (out of memory)";
    return false;
  }
  // A view into xml, not a copy: xml has to stay alive until the file is written.
  std::string_view bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), static_cast<size_t>(CFDataGetLength(xml.get())));
  int written = PlatformBase::WriteFileAtomically(path, bytes, PlatformBase::NewFileMode::Secret);
  if (written != 0) {
    error = "cannot write the settings file " + Excerpt(path, kShownPathChars) + ": " + PlatformBase::FileStatusText(written);
    std::string ignored;
    // The old file is still the one in use, so only the entries of the new generation are taken
    // back; a failure to remove them does not replace the write error.
    if (!record.keyringGeneration.empty()) RemoveDefaultCodes(queueLabel, record.keyringGeneration, ignored);
    return false;
  }
  // Entries that no file names any more go. A keyring that did not answer is not asked again;
  // what stays in it stays where secrets belong.
  if (keyringAnswers) {
    std::string ignored;
    ClearDefaultCodes(queueLabel, record.keyringGeneration, ignored);
  }
  return true;
}

}  // namespace host
