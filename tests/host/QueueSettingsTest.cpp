/*
 * Checks that a queue's print settings survive the way from a print ticket into a property-list
 * file and back, and that the default user and account codes among them are kept only where and
 * when they should be. A case builds a ticket, saves it under a queue label, looks at the file,
 * its mode or the keyring, and loads it into another ticket. Refusals compare a snapshot of the
 * ticket, or the bytes of the old file, before and after, since a failed call must change neither.
 * The fixtures point the process's environment at a scratch folder, so they must be in place
 * before any save or load. The keyring cases need a private keyring and are skipped without one.
 */
#include "HostStrings.h"
#include "HostTestSupport.h"
#include "QueueSettings.h"
#include "SecretStore.h"
#include "common/ScopedVariable.h"

#include <PlatformBase/Wipe.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testenv::ScopedVariable;

// The client the pane's items are stored under. A load has to put the same client back, or the
// pane would not find the items as its own.
const CFStringRef kClient = CFSTR("com.pmvendor.printingmanager");
const char kUID[] = "com.sarvi.Act.sjtf.UID";
const char kAID[] = "com.sarvi.Act.sjtf.AID";
// Codes that no message, and no file where the keyring keeps them, may hold.
const char kUserCode[] = "U-7351-secret";
// Unlike the user code in every part, so that a search for one in a file or message cannot hit the
// other.
const char kAccountCode[] = "A-9042-secret";

// The returned reference owns the string. Used as cf(key).get() inside a call, it lives until that
// full expression ends, which is long enough for the call but not for a pointer kept afterwards.
CFRef<CFStringRef> cf(const std::string& text) { return host::MakeCFString(text); }

// Gives an empty print settings ticket, whose created reference passes to the CFRef, so no caller
// releases it.
CFRef<PMTicketRef> newTicket() {
  PMTicketRef ticket = nullptr;
  PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, &ticket);
  return CFRef<PMTicketRef>(ticket);
}

struct Integer {
  const char* key;
  SInt32 value;
};

// A ticket with the integers and, when given, both codes, as the pane's Sync writes them.
CFRef<PMTicketRef> ticketWith(std::vector<Integer> integers, const char* uid = nullptr, const char* aid = nullptr) {
  // A null code leaves its key out of the ticket, while an empty string writes an empty code; the
  // cases rely on that difference. The last argument of each set call is false, which leaves the
  // item unlocked so that a later load may replace it.
  CFRef<PMTicketRef> ticket = newTicket();
  for (const Integer& i : integers) PMTicketSetSInt32(ticket.get(), kClient, cf(i.key).get(), i.value, false);
  if (uid) PMTicketSetCString(ticket.get(), kClient, cf(kUID).get(), uid, false);
  if (aid) PMTicketSetCString(ticket.get(), kClient, cf(kAID).get(), aid, false);
  return ticket;
}

// The nine keys with default codes in use.
CFRef<PMTicketRef> fullTicket(const char* uid = kUserCode, const char* aid = kAccountCode) {
  // Seven integers and the two codes make the nine keys. Prm 0 means no prompt at every job, and
  // EAD 1 beside FDI 1 keeps the codes the defaults; with Prm 1, or EAD 0 beside FDI 1, a save
  // would drop them, as OnlyDefaultCodesAreKept shows.
  return ticketWith({{"com.sarvi.Act.sjtf.On", 3},
                     {"com.sarvi.Act.sjtf.Prm", 0},
                     {"com.sarvi.Act.sjtf.CU", 0},
                     {"com.sarvi.Act.sjtf.CA", 1},
                     {"com.sarvi.Act.sjtf.AT", 2},
                     {"com.sarvi.Act.sjtf.EAD", 1},
                     {"com.sarvi.Act.sjtf.FDI", 1}},
                    uid, aid);
}

// An absent item, or one that cannot be read as an integer, gives no value instead of 0, so a
// missing key cannot pass for a key set to 0.
std::optional<SInt32> integerOf(PMTicketRef ticket, const char* key) {
  SInt32 value = 0;
  if (PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, cf(key).get(), &value) != noErr) return std::nullopt;
  return value;
}

// Tells an absent text from an empty one: the first gives no value, the second an empty string.
// The buffer of 200 bytes is well above the 79 bytes a code may have.
std::optional<std::string> textOf(PMTicketRef ticket, const char* key) {
  char buffer[200] = "";
  if (PMTicketGetCString(ticket, kPMTopLevel, kPMTopItem, cf(key).get(), sizeof buffer, kCFStringEncodingUTF8, buffer) != noErr)
    return std::nullopt;
  return std::string(buffer);
}

// The whole ticket as its XML: two equal snapshots mean an unchanged ticket.
std::string snapshot(PMTicketRef ticket) {
  // The XML carries the items with their properties, so a comparison also notices items added or
  // removed, which reading single keys would miss.
  CFDataRef xml = nullptr;
  if (PMTicketCreateXMLData(ticket, &xml) != noErr) return "(no XML)";
  // Takes over the created data, so it is released on return, after the bytes have been copied
  // into the string.
  CFRef<CFDataRef> owned(xml);
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), static_cast<size_t>(CFDataGetLength(xml)));
}

// Gives the permission bits without the file type. When the path cannot be examined the result is
// octal 10000, one past the mask 07777, which no real mode can equal, so a missing file fails
// every comparison.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 07777 + 1;
  return st.st_mode & 07777;
}

// A settings file of format 1 with the body's entries.
std::string settingsXML(const std::string& body, bool withVersion = true) {
  // The body goes in as it stands, without escaping, so a case can plant raw control bytes or
  // wrong types. Passing false leaves out the version entry, which makes a file the loader must
  // refuse.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
         std::string(withVersion ? "<key>FormatVersion</key><integer>1</integer>" : "") + body + "</dict></plist>\n";
}

// A scratch config home for the settings and no session bus, so that no test here reaches a
// real keyring (the keyring cases below run on a private one of their own).
class QueueSettings : public ::testing::Test {
 protected:
  // Declared before config_, whose initializer asks it for a path; members are built in this order
  // and destroyed in reverse.
  hosttest::TempDir temp_;
  ScopedVariable config_{"XDG_CONFIG_HOME", (temp_.path() + "/config").c_str()};
  // A null value unsets the variable. With no bus address there is no keyring to reach, so codes
  // go into the file in these cases.
  ScopedVariable bus_{"DBUS_SESSION_BUS_ADDRESS", nullptr};

  std::string folder() const { return temp_.path() + "/config/pde-host/queues"; }
  std::string fileOf(const std::string& label) const { return folder() + "/" + host::QueueSettingsFileName(label); }
  // Puts bytes in place without going through a save, for files a save would never write. The
  // folders are made first because no save may have run yet.
  void writeSettings(const std::string& label, const std::string& bytes) {
    std::filesystem::create_directories(folder());
    hosttest::writeFile(fileOf(label), bytes);
  }
};

// The full round trip: all nine keys are saved and then loaded into an empty ticket, so whatever
// is found there can only have come from the file.
TEST_F(QueueSettings, AllNineKeysComeBackUnderThePanesClient) {
  CFRef<PMTicketRef> saved = fullTicket();
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Recorder", saved.get(), error)) << error;

  CFRef<PMTicketRef> loaded = newTicket();
  ASSERT_TRUE(host::LoadQueueSettings("Recorder", loaded.get(), error)) << error;
  // Walks the program's own list of integer keys, so a key added to that list is compared here
  // too.
  for (const char* key : host::kQueueSettingsIntegerKeys)
    EXPECT_EQ(integerOf(saved.get(), key), integerOf(loaded.get(), key)) << key;
  EXPECT_EQ(kUserCode, textOf(loaded.get(), kUID));
  EXPECT_EQ(kAccountCode, textOf(loaded.get(), kAID));
  // Entries the pane's Sync reads as its own, and may write again.
  for (const char* key : {"com.sarvi.Act.sjtf.On", kUID}) {
    CFStringRef client = nullptr;
    ASSERT_EQ(noErr, PMTicketGetClient(loaded.get(), cf(key).get(), &client));
    EXPECT_TRUE(CFEqual(client, kClient));
    // Starts out true, so a query that fails and leaves it alone fails the check as well.
    Boolean locked = true;
    PMTicketGetLockedState(loaded.get(), kPMTopLevel, kPMTopItem, cf(key).get(), &locked);
    EXPECT_FALSE(locked);
  }
  // Without a keyring the codes are in the file, which only its owner may read.
  EXPECT_NE(std::string::npos, hosttest::readFile(fileOf("Recorder")).find(kUserCode));
}

// Every row carries the same two codes, so only the integers decide whether they are kept. FDI 1
// with EAD 1 keeps them, FDI 1 with EAD 0 drops them, and a ticket without Prm is treated as one
// that prompts at every job.
TEST_F(QueueSettings, OnlyDefaultCodesAreKept) {
  // The pane's Sync writes the job's codes, not the defaults, when it prompts at every job or
  // when the auxiliary device's prompt gives them (FDI without EAD).
  struct Case {
    const char* name;
    std::vector<Integer> integers;
    bool kept;
  } cases[] = {
      {"default codes", {{"com.sarvi.Act.sjtf.Prm", 0}}, true},
      {"device with codes entered at it", {{"com.sarvi.Act.sjtf.Prm", 0}, {"com.sarvi.Act.sjtf.FDI", 1}, {"com.sarvi.Act.sjtf.EAD", 1}}, true},
      {"device prompt", {{"com.sarvi.Act.sjtf.Prm", 0}, {"com.sarvi.Act.sjtf.FDI", 1}, {"com.sarvi.Act.sjtf.EAD", 0}}, false},
      {"prompt at every job", {{"com.sarvi.Act.sjtf.Prm", 1}}, false},
      {"prompt, the default when absent", {{"com.sarvi.Act.sjtf.On", 3}}, false},
  };
  // All rows save under the same label, so a row that drops the codes must also clear those the
  // row before left in the file.
  for (const Case& c : cases) {
    CFRef<PMTicketRef> ticket = ticketWith(c.integers, kUserCode, kAccountCode);
    std::string error;
    ASSERT_TRUE(host::SaveQueueSettings("Q", ticket.get(), error)) << c.name << ": " << error;
    std::string file = hosttest::readFile(fileOf("Q"));
    EXPECT_EQ(c.kept, file.find(kUserCode) != std::string::npos) << c.name;
    EXPECT_EQ(c.kept, file.find(kAccountCode) != std::string::npos) << c.name;
    CFRef<PMTicketRef> loaded = newTicket();
    ASSERT_TRUE(host::LoadQueueSettings("Q", loaded.get(), error)) << c.name << ": " << error;
    // Dropped codes must be absent after the load, not present and empty.
    EXPECT_EQ(c.kept, textOf(loaded.get(), kUID).has_value()) << c.name;
    // The integers come back in every row: dropping the codes does not drop the rest of the
    // settings.
    for (const Integer& i : c.integers) EXPECT_EQ(i.value, integerOf(loaded.get(), i.key)) << c.name << " " << i.key;
  }
}

// Saves once into folders and a file that already exist with wider modes, and once where nothing
// exists yet. Both must end with 0600 for the file and 0700 for the program's own folders.
TEST_F(QueueSettings, FileIsTheOwnersAloneInFoldersOfTheirOwn) {
  // A config home open to others stays as it is (it is the user's); our own folders and a file
  // someone left readable are tightened.
  std::filesystem::create_directories(temp_.path() + "/config/pde-host/queues");
  ::chmod((temp_.path() + "/config").c_str(), 0755);
  ::chmod((temp_.path() + "/config/pde-host").c_str(), 0755);
  ::chmod(folder().c_str(), 0775);
  // The file is there before the save with mode 0644, so the check sees whether replacing it also
  // narrows its mode.
  hosttest::writeFile(fileOf("Recorder"), "old");
  ::chmod(fileOf("Recorder").c_str(), 0644);

  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Recorder", fullTicket().get(), error)) << error;
  EXPECT_EQ(0600u, modeOf(fileOf("Recorder")));
  EXPECT_EQ(0700u, modeOf(folder()));
  EXPECT_EQ(0700u, modeOf(temp_.path() + "/config/pde-host"));
  EXPECT_EQ(0755u, modeOf(temp_.path() + "/config"));

  // Made afresh: every folder 0700.
  hosttest::TempDir fresh;
  // Hides the fixture's setting until the end of the case. Neither "new" nor "config" exists yet,
  // so the save has to make four folders, and all four are checked.
  ScopedVariable config("XDG_CONFIG_HOME", (fresh.path() + "/new/config").c_str());
  ASSERT_TRUE(host::SaveQueueSettings("Recorder", fullTicket().get(), error)) << error;
  for (const char* sub : {"/new", "/new/config", "/new/config/pde-host", "/new/config/pde-host/queues"})
    EXPECT_EQ(0700u, modeOf(fresh.path() + sub)) << sub;
  EXPECT_EQ(0600u, modeOf(fresh.path() + "/new/config/pde-host/queues/Recorder.plist"));
}

// An absolute XDG_CONFIG_HOME wins. A relative, empty or unset one is passed over for HOME with
// .config added, and a slash at the end of HOME is not doubled: "/h/" gives /h/.config. If HOME is
// unset or relative too, there is no folder.
TEST_F(QueueSettings, FolderFollowsXDGConfigHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string folder;  // "" when there is none
  } cases[] = {
      {"/x/conf", "/h", "/x/conf/pde-host/queues"},
      {"relative", "/h", "/h/.config/pde-host/queues"},
      {"", "/h/", "/h/.config/pde-host/queues"},
      {nullptr, "/h", "/h/.config/pde-host/queues"},
      {nullptr, nullptr, ""},
      {"relative", "also-relative", ""},
  };
  for (const Case& c : cases) {
    // Both variables are set anew for each row and put back when the row ends, so no row sees the
    // values of another.
    ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedVariable home("HOME", c.home);
    std::string error;
    EXPECT_EQ(c.folder, host::QueueSettingsFolder(error)) << (c.xdg ? c.xdg : "(unset)");
    // A reason is given exactly when there is no folder: an empty folder without a reason fails,
    // and so does a reason beside a usable folder.
    EXPECT_EQ(c.folder.empty(), !error.empty()) << error;
  }
  // Without a folder nothing is saved or loaded, and the reason says why.
  ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
  // The fixture points XDG_CONFIG_HOME at the scratch folder, so both variables have to go before
  // a save has nowhere to write.
  ScopedVariable home("HOME", nullptr);
  std::string error;
  EXPECT_FALSE(host::SaveQueueSettings("Q", fullTicket().get(), error));
  EXPECT_NE(std::string::npos, error.find("HOME")) << error;
}

// Letters, digits, dash, underscore and dots after the first character stay; other bytes become a
// percent sign and two hex digits. Only a leading dot is escaped, which is enough to turn ".."
// into "%2E." and to prevent hidden files. The percent sign is escaped as well, so the label
// "a%2Fb" gives "a%252Fb" and cannot meet the name made from "a/b".
TEST(QueueSettingsFileName, StaysOneFileInTheFolder) {
  struct Case {
    std::string label;
    std::string name;
  } cases[] = {
      {"Recorder", "Recorder.plist"},
      {"Held_Polled-2.x", "Held_Polled-2.x.plist"},
      {"ipp://printer.example:631/printers/Held", "ipp%3A%2F%2Fprinter.example%3A631%2Fprinters%2FHeld.plist"},
      {"ipps://[::1]/ipp/print", "ipps%3A%2F%2F%5B%3A%3A1%5D%2Fipp%2Fprint.plist"},
      {"..", "%2E..plist"},
      {".", "%2E.plist"},
      {".hidden", "%2Ehidden.plist"},
      {"/", "%2F.plist"},
      {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd.plist"},
      {"a%2Fb", "a%252Fb.plist"},
      {std::string("\x01\x7f\xff \n\t\"*?\\", 10), "%01%7F%FF%20%0A%09%22%2A%3F%5C.plist"},
      {"Imprimante-salle-\xc3\xa9t\xc3\xa9", "Imprimante-salle-%C3%A9t%C3%A9.plist"},
  };
  // Collects the names to show that no two labels end up with the same one; a shared name would
  // let one queue overwrite the settings of another.
  std::set<std::string> names;
  for (const Case& c : cases) {
    std::string name = host::QueueSettingsFileName(c.label);
    EXPECT_EQ(c.name, name) << c.label;
    names.insert(name);
  }
  EXPECT_EQ(std::size(cases), names.size()) << "two labels share a file";
}

// Up to 200 bytes before ".plist" are left alone; at 201 the name is cut and ends in a tilde and
// 16 hex digits. The two labels of 300 letters that differ only in their last digit lose that
// digit to the cut, so only the hash keeps their files apart.
TEST(QueueSettingsFileName, LongLabelsAreCutWithAHash) {
  // The whole name must match, so a cut that left half an escape, such as "%2", would fail. The
  // tilde is not among the plain characters, so it can only stand for a cut.
  const std::regex shape("([A-Za-z0-9_.-]|%[0-9A-F]{2})*(~[0-9a-f]{16})?\\.plist");
  struct Case {
    std::string label;
    bool cut;
  } cases[] = {
      {std::string(200, 'a'), false},
      {std::string(201, 'a'), true},
      {std::string(300, 'a') + "1", true},
      {std::string(300, 'a') + "2", true},
      {std::string(100, '/'), true},  // 300 bytes of %2F: the cut does not split one
      {"x" + std::string(100, '/'), true},
      {"xy" + std::string(100, '/'), true},
  };
  // The rows of slashes with no, one and two letters in front shift the three-byte escapes by 0, 1
  // and 2 bytes. Wherever a fixed cut fell, it would land inside an escape in two of the three.
  std::set<std::string> names;
  for (const Case& c : cases) {
    std::string name = host::QueueSettingsFileName(c.label);
    EXPECT_TRUE(std::regex_match(name, shape)) << name;
    // 200 bytes of name and 6 for ".plist".
    EXPECT_LE(name.size(), 200u + 6u) << name;
    EXPECT_EQ(c.cut, name.find('~') != std::string::npos) << name;
    names.insert(name);
  }
  EXPECT_EQ(std::size(cases), names.size());
}

// Goes beyond the names themselves: four labels full of dots and slashes are saved and loaded, and
// then the disk is searched for anything that landed elsewhere.
TEST_F(QueueSettings, LabelsThatLookLikePathsStayInTheFolder) {
  for (const char* label : {"..", "../escape", "/", "ipp://h/printers/Q"}) {
    std::string error;
    ASSERT_TRUE(host::SaveQueueSettings(label, fullTicket().get(), error)) << label << ": " << error;
    CFRef<PMTicketRef> loaded = newTicket();
    ASSERT_TRUE(host::LoadQueueSettings(label, loaded.get(), error)) << label << ": " << error;
    EXPECT_EQ(3, integerOf(loaded.get(), "com.sarvi.Act.sjtf.On")) << label;
  }
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) files.insert(entry.path().filename().string());
  // Four labels must make four entries directly in the queue folder. The check after it looks at
  // the scratch folder itself, where "../escape" or ".." would have left something beside
  // "config".
  EXPECT_EQ(4u, files.size());
  EXPECT_EQ((std::vector<std::string>{"config"}), temp_.names());
  // The empty label names no queue.
  std::string error;
  EXPECT_FALSE(host::SaveQueueSettings("", fullTicket().get(), error));
  EXPECT_FALSE(host::LoadQueueSettings("", newTicket().get(), error));
}

// A queue that was never saved is not an error: the load succeeds and keeps the ticket's own
// values, here On 1 and the code "mine".
TEST_F(QueueSettings, NothingSavedLeavesTheTicketAsItWas) {
  CFRef<PMTicketRef> ticket = ticketWith({{"com.sarvi.Act.sjtf.On", 1}}, "mine");
  std::string before = snapshot(ticket.get());
  std::string error;
  EXPECT_TRUE(host::LoadQueueSettings("Never", ticket.get(), error)) << error;
  EXPECT_EQ(before, snapshot(ticket.get()));
}

// Each row is one kind of bad file. The reason must name the file and, where a single entry is at
// fault, its key, but must not repeat the value, since that value could be a code. The ticket must
// come out exactly as it went in, with nothing loaded from the entries that were good.
TEST_F(QueueSettings, BadFilesAreRefusedNamingFileAndKeyAndNeverAValue) {
  const std::string code = "SEEN-9k2";  // a value no reason may repeat
  // The padding alone is as long as the limit, so the XML around it takes the file over.
  const std::string big = settingsXML("<key>pad</key><string>" + std::string(host::kQueueSettingsMaxBytes, 'p') + "</string>");
  // The rows sit right at the limits: 2147483648 is one above the largest 32-bit integer and
  // -2147483649 one below the smallest. The long AID is the 8 bytes of the marker and 72 digits,
  // 80 bytes against the 79 allowed.
  struct Case {
    const char* name;
    std::string bytes;  // "" for the special files below
    const char* reasonPart;
  } cases[] = {
      {"fifo", "", "not a regular file"},
      {"folder", "", "cannot read the settings file"},
      {"oversized", big, "larger than 65536 bytes"},
      {"not a plist", "On=3 UID=" + code, "is not a settings file: Not a property list"},
      {"empty", " ", "is not a settings file: Not a property list"},
      {"array", "<plist version=\"1.0\"><array><string>" + code + "</string></array></plist>", "top level is not a dictionary"},
      {"no version", settingsXML("<key>com.sarvi.Act.sjtf.On</key><integer>3</integer>", false), "no \"FormatVersion\""},
      {"version 2", "<plist version=\"1.0\"><dict><key>FormatVersion</key><integer>2</integer></dict></plist>",
       "\"FormatVersion\" is 2"},
      {"version a string", "<plist version=\"1.0\"><dict><key>FormatVersion</key><string>1</string></dict></plist>",
       "\"FormatVersion\" is not an integer"},
      {"On a string", settingsXML("<key>com.sarvi.Act.sjtf.On</key><string>3</string>"), "\"com.sarvi.Act.sjtf.On\" is not a 32-bit integer"},
      {"On a real", settingsXML("<key>com.sarvi.Act.sjtf.On</key><real>3.0</real>"), "\"com.sarvi.Act.sjtf.On\" is not a 32-bit integer"},
      {"On a boolean", settingsXML("<key>com.sarvi.Act.sjtf.On</key><true/>"), "\"com.sarvi.Act.sjtf.On\" is not a 32-bit integer"},
      {"AT past 32 bits", settingsXML("<key>com.sarvi.Act.sjtf.AT</key><integer>2147483648</integer>"),
       "\"com.sarvi.Act.sjtf.AT\" is not a 32-bit integer"},
      {"FDI below 32 bits", settingsXML("<key>com.sarvi.Act.sjtf.FDI</key><integer>-2147483649</integer>"),
       "\"com.sarvi.Act.sjtf.FDI\" is not a 32-bit integer"},
      {"EAD past 64 bits", settingsXML("<key>com.sarvi.Act.sjtf.EAD</key><integer>99999999999999999999</integer>"),
       "integer out of range"},
      {"UID an integer", settingsXML("<key>com.sarvi.Act.sjtf.UID</key><integer>1234</integer>"), "\"com.sarvi.Act.sjtf.UID\" is not a text"},
      {"AID too long", settingsXML("<key>com.sarvi.Act.sjtf.AID</key><string>" + code + std::string(72, '7') + "</string>"),
       "\"com.sarvi.Act.sjtf.AID\" is longer than 79 bytes"},
      {"UID with a tab", settingsXML("<key>com.sarvi.Act.sjtf.UID</key><string>" + code + "\t</string>"),
       "\"com.sarvi.Act.sjtf.UID\" holds a control character"},
      {"UID with a line feed", settingsXML("<key>com.sarvi.Act.sjtf.UID</key><string>" + code + "&#10;x</string>"),
       "\"com.sarvi.Act.sjtf.UID\" holds a control character"},
      {"AID with a C1 control", settingsXML("<key>com.sarvi.Act.sjtf.AID</key><string>" + code + "\xc2\x85</string>"),
       "\"com.sarvi.Act.sjtf.AID\" holds a control character"},
      {"raw control byte", settingsXML("<key>com.sarvi.Act.sjtf.UID</key><string>" + code + "\x01</string>"),
       "XML cannot carry, at \"com.sarvi.Act.sjtf.UID\""},
      {"keyring generation not hex", settingsXML("<key>DefaultCodesInKeyring</key><string>" + code + "</string>"),
       "\"DefaultCodesInKeyring\" is not a keyring generation"},
      {"codes both here and in the keyring",
       settingsXML("<key>DefaultCodesInKeyring</key><string>0a1b</string><key>com.sarvi.Act.sjtf.UID</key><string>" + code + "</string>"),
       "holds default codes and says they are in the keyring"},
      {"keyring that does not answer", settingsXML("<key>DefaultCodesInKeyring</key><string>0a1b</string>"),
       "are in the keyring, which did not give them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the folder for every row, because a FIFO or a folder left at the path would be in the
    // way of the next row's file.
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    std::string file = fileOf("Recorder");
    if (std::string(c.name) == "fifo")
      ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));  // refused at once, not waited on
    else if (std::string(c.name) == "folder")
      std::filesystem::create_directory(file);
    else
      hosttest::writeFile(file, c.bytes);

    // Holds values that no row's file contains, such as On 1 where a file says 3, so even a load
    // that stopped halfway would show in the snapshot.
    CFRef<PMTicketRef> ticket = ticketWith({{"com.sarvi.Act.sjtf.On", 1}, {"com.sarvi.Act.sjtf.Prm", 0}}, "keep-u", "keep-a");
    std::string before = snapshot(ticket.get());
    std::string error;
    EXPECT_FALSE(host::LoadQueueSettings("Recorder", ticket.get(), error));
    EXPECT_NE(std::string::npos, error.find(c.reasonPart)) << error;
    EXPECT_NE(std::string::npos, error.find("Recorder.plist")) << error;
    EXPECT_EQ(std::string::npos, error.find(code)) << error;
    EXPECT_EQ(before, snapshot(ticket.get()));
  }
}

// Two files under one label: the first holds an unknown key whose value breaks the XML and is
// refused, the second holds unknown keys of types no known key uses and loads.
TEST_F(QueueSettings, UnknownKeysAreIgnored) {
  writeSettings("Q", settingsXML("<key>com.sarvi.Act.sjtf.On</key><integer>3</integer>"
                                 "<key>com.sarvi.Act.sjtf.Future</key><string>\x01?</string>"
                                 "<key>LaterFormatNote</key><dict><key>a</key><array/></dict>"));
  CFRef<PMTicketRef> ticket = newTicket();
  std::string error;
  // The raw control byte in the unknown key's value refuses the file as XML: unknown keys are
  // ignored only when the file is a property list at all.
  EXPECT_FALSE(host::LoadQueueSettings("Q", ticket.get(), error));
  writeSettings("Q", settingsXML("<key>com.sarvi.Act.sjtf.On</key><integer>3</integer>"
                                 "<key>com.sarvi.Act.sjtf.Future</key><real>1.5</real>"
                                 "<key>LaterFormatNote</key><dict><key>a</key><array/></dict>"));
  ASSERT_TRUE(host::LoadQueueSettings("Q", ticket.get(), error)) << error;
  EXPECT_EQ(3, integerOf(ticket.get(), "com.sarvi.Act.sjtf.On"));
  // Ignored means left out: the unknown key must not be carried into the ticket either.
  EXPECT_FALSE(integerOf(ticket.get(), "com.sarvi.Act.sjtf.Future"));
}

// Locks one item that the load would have to write, first an integer and then a code. On and the
// user code are present and unlocked, so a load that wrote items until it met the lock would
// change On from 1 to 3; the locks must therefore be looked at before the first write.
TEST_F(QueueSettings, LockedTicketItemLeavesTheTicketUnchanged) {
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Q", fullTicket().get(), error)) << error;
  for (const char* key : {"com.sarvi.Act.sjtf.FDI", kAID}) {
    CFRef<PMTicketRef> ticket = newTicket();
    PMTicketSetSInt32(ticket.get(), kClient, cf("com.sarvi.Act.sjtf.On").get(), 1, false);
    PMTicketSetCString(ticket.get(), kClient, cf(kUID).get(), "mine", false);
    // The last argument true locks the item. An integer serves for the code's key too, because the
    // lock is what counts here and not the type.
    PMTicketSetSInt32(ticket.get(), kClient, cf(key).get(), 0, true);
    std::string before = snapshot(ticket.get());
    EXPECT_FALSE(host::LoadQueueSettings("Q", ticket.get(), error));
    EXPECT_NE(std::string::npos, error.find("\"" + std::string(key) + "\" is locked")) << error;
    EXPECT_EQ(before, snapshot(ticket.get())) << key;
  }
}

// A save must refuse what a load would refuse; otherwise it would replace a good file with one
// that can no longer be read. The same limits apply on both sides: 79 bytes for a code, no control
// characters, and integers where integers belong.
TEST_F(QueueSettings, TicketThatCouldNotBeReadBackIsNotSaved) {
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Q", fullTicket().get(), error)) << error;
  std::string old = hosttest::readFile(fileOf("Q"));
  const std::string longCode = "L0ng" + std::string(76, 'c');  // 80 bytes
  CFRef<PMTicketRef> wrongType = fullTicket();
  // Replaces the integer that fullTicket stored under this key with a text, so only the type is
  // wrong.
  PMTicketSetCString(wrongType.get(), kClient, cf("com.sarvi.Act.sjtf.AT").get(), "2", false);
  struct Case {
    const char* name;
    CFRef<PMTicketRef> ticket;
    const char* reasonPart;
  } cases[] = {
      {"code too long", fullTicket(longCode.c_str()), "\"com.sarvi.Act.sjtf.UID\" is longer than 79 bytes"},
      {"code with a control character", fullTicket(kUserCode, "A\x1b[2Jx"), "\"com.sarvi.Act.sjtf.AID\" holds a control character"},
      {"integer key holding text", wrongType, "\"com.sarvi.Act.sjtf.AT\" is not a 32-bit integer"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(host::SaveQueueSettings("Q", c.ticket.get(), error)) << c.name;
    EXPECT_NE(std::string::npos, error.find(c.reasonPart)) << c.name << ": " << error;
    // Looks for a piece of each bad code, the start of the long one and then the tail of the
    // escape sequence, so even a shortened quotation in the reason is caught.
    EXPECT_EQ(std::string::npos, error.find("L0ng")) << error;
    EXPECT_EQ(std::string::npos, error.find("[2J")) << error;
    EXPECT_EQ(old, hosttest::readFile(fileOf("Q"))) << c.name;
  }
}

// Writes beyond this many bytes fail (EFBIG) while it lives, for root as for anyone; the
// signal such a write raises is ignored meanwhile.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit comes down, since by default it would end the test
  // process. Only the soft limit is lowered; the hard one stays, so the destructor can raise the
  // soft limit again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the steps in reverse: the limit goes back first, and only then the old signal handling,
  // so no write can raise the signal while its default action is in force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would put the same limit and handler back a second time, perhaps while another limit is
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  // Limit and signal handling belong to the whole process, so what was there before has to be kept
  // and returned.
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

// The settings file is longer than 64 bytes, so the write breaks off partway. The old file must
// still be there byte for byte, which rules out writing over it in place.
TEST_F(QueueSettings, FailedWriteKeepsTheOldFileWhole) {
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Q", fullTicket().get(), error)) << error;
  std::string old = hosttest::readFile(fileOf("Q"));
  {
    // The block ends the limit right after the save, so that nothing else the test writes is
    // caught by it.
    FileSizeLimit limit(64);
    EXPECT_FALSE(host::SaveQueueSettings("Q", fullTicket("other-u", "other-a").get(), error));
  }
  EXPECT_NE(std::string::npos, error.find("cannot write the settings file")) << error;
  EXPECT_EQ(old, hosttest::readFile(fileOf("Q")));
  // No temporary file is left beside it.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) files.push_back(entry.path().filename().string());
  // The old file must be the only entry left: a partly written one would otherwise stay behind,
  // codes included.
  EXPECT_EQ(std::vector<std::string>{"Q.plist"}, files);
}

TEST_F(QueueSettings, ReadOnlyFolderKeepsTheOldFileWhole) {
  // The skip applies to root, for whom mode 0500 would not stop the write and the save would
  // succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions (the file size limit case covers root)";
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Q", fullTicket().get(), error)) << error;
  std::string old = hosttest::readFile(fileOf("Q"));
  ::chmod(folder().c_str(), 0500);
  // An expectation, not an assertion: if it fails, the case still goes on to the next line, which
  // makes the folder writable again.
  EXPECT_FALSE(host::SaveQueueSettings("Q", fullTicket("other-u", "other-a").get(), error));
  ::chmod(folder().c_str(), 0700);
  EXPECT_EQ(old, hosttest::readFile(fileOf("Q")));
}

}  // namespace

namespace {

// On the private keyring of run-with-keyring.sh (host.settings.keyring); skipped elsewhere.
class QueueSettingsKeyring : public ::testing::Test {
 protected:
  // The kind of keyring a fixture's cases need. SetUp compares it with the environment, so a
  // derived fixture changes only this word to have its cases run on the other kind and be skipped
  // on this one.
  virtual const char* state() const { return "unlocked"; }
  void SetUp() override {
    // The value is the state of the keyring, "unlocked" or "locked", and not merely a flag. Unset
    // or different, it skips the case before its body runs, so the codes never reach a keyring the
    // user really works with.
    const char* mine = std::getenv("PDE_TEST_PRIVATE_KEYRING");
    if (!mine || std::string(mine) != state())
      GTEST_SKIP() << "runs on a private " << state() << " keyring only (ctest host.settings.keyring*)";
    // On the private keyring the cases run or fail, never skip.
    ASSERT_TRUE(host::SecretStoreConfigured()) << "no session bus, or a build without libsecret";
  }

  // Comes before config_, which needs its path. The bus address is left as it is here, unlike in
  // QueueSettings, because the keyring is reached through it.
  hosttest::TempDir temp_;
  ScopedVariable config_{"XDG_CONFIG_HOME", (temp_.path() + "/config").c_str()};

  std::string fileOf(const std::string& label) const {
    return temp_.path() + "/config/pde-host/queues/" + host::QueueSettingsFileName(label);
  }
  // The generation the file names ("" when none).
  std::string generationOf(const std::string& label) {
    // A file that cannot be parsed gives its reason in parentheses. That can equal neither an
    // empty string nor a generation, so the comparison in the case fails and prints the reason.
    host::QueueSettingsRecord record;
    std::string reason;
    if (!host::ParseQueueSettings(hosttest::readFile(fileOf(label)), record, reason)) return "(" + reason + ")";
    return record.keyringGeneration;
  }
  // The generations the keyring holds for a label, whichever of them the file names; this is how
  // leftovers of earlier saves are found. An error comes back as a single entry in parentheses, so
  // it cannot pass for an empty list.
  std::vector<std::string> generationsOf(const std::string& label) {
    std::vector<std::string> generations;
    std::string error;
    if (!host::ListDefaultCodeGenerations(label, generations, error)) return {"(" + error + ")"};
    return generations;
  }
  // True only when the lookup succeeds and gives exactly this code. The comparison is finished
  // before the text is wiped, and the wipe comes on every path, so no copy of a code stays in this
  // string.
  bool keyringHas(const std::string& label, host::DefaultCodeKind kind, const std::string& generation, const std::string& code) {
    std::string found, error;
    bool has = host::LookupDefaultCode(label, kind, generation, found, error) && found == code;
    PlatformBase::WipeString(found);
    return has;
  }
};

// With a keyring that answers, the file holds the integers and the name of a generation, and the
// codes are stored in the keyring under label, kind and that generation. A load has to bring both
// halves together again.
TEST_F(QueueSettingsKeyring, CodesGoToTheKeyringAndNotTheFile) {
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Held", fullTicket().get(), error)) << error;
  std::string file = hosttest::readFile(fileOf("Held"));
  EXPECT_EQ(std::string::npos, file.find(kUserCode)) << file;
  EXPECT_EQ(std::string::npos, file.find(kAccountCode)) << file;
  // Not even the key of the code may be in the file: a file that names a generation and also holds
  // a code is refused by the load.
  EXPECT_EQ(std::string::npos, file.find(kUID)) << file;
  std::string generation = generationOf("Held");
  ASSERT_EQ(32u, generation.size()) << generation;
  EXPECT_TRUE(keyringHas("Held", host::DefaultCodeKind::UserID, generation, kUserCode));
  EXPECT_TRUE(keyringHas("Held", host::DefaultCodeKind::AccountID, generation, kAccountCode));

  CFRef<PMTicketRef> loaded = newTicket();
  ASSERT_TRUE(host::LoadQueueSettings("Held", loaded.get(), error)) << error;
  EXPECT_EQ(kUserCode, textOf(loaded.get(), kUID));
  EXPECT_EQ(kAccountCode, textOf(loaded.get(), kAID));
  EXPECT_EQ(2, integerOf(loaded.get(), "com.sarvi.Act.sjtf.AT"));

  // Queues keep codes of their own.
  ASSERT_TRUE(host::SaveQueueSettings("ipp://h/printers/Held", fullTicket("other-u", "").get(), error)) << error;
  // The second queue's label ends in the same word as the first, and its account code is empty.
  // Each must get its own codes, and the empty one must come back as an empty text, not as a
  // missing item.
  CFRef<PMTicketRef> other = newTicket();
  ASSERT_TRUE(host::LoadQueueSettings("ipp://h/printers/Held", other.get(), error)) << error;
  EXPECT_EQ("other-u", textOf(other.get(), kUID));
  EXPECT_EQ("", textOf(other.get(), kAID));
  ASSERT_TRUE(host::LoadQueueSettings("Held", loaded.get(), error)) << error;
  EXPECT_EQ(kUserCode, textOf(loaded.get(), kUID));
}

// Follows one queue through four saves. The file names one generation at a time, and the keyring
// must hold just that one: a good save drops the generation before it, a failed save drops its
// own, and a save without codes drops them all.
TEST_F(QueueSettingsKeyring, EachSaveLeavesOnlyTheCodesItsFileNames) {
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Q", fullTicket().get(), error)) << error;
  std::string first = generationOf("Q");
  ASSERT_TRUE(host::SaveQueueSettings("Q", fullTicket("second-u", "second-a").get(), error)) << error;
  std::string second = generationOf("Q");
  // Each save needs a generation of its own. If it reused the old one, storing the new codes would
  // overwrite those the old file still names, and a failed write could not be undone.
  EXPECT_NE(first, second);
  EXPECT_FALSE(keyringHas("Q", host::DefaultCodeKind::UserID, first, kUserCode));
  EXPECT_EQ(std::vector<std::string>{second}, generationsOf("Q"));
  EXPECT_TRUE(keyringHas("Q", host::DefaultCodeKind::UserID, second, "second-u"));

  // A write that fails keeps the old file and the codes it names; what it stored goes.
  {
    // The limit makes the file write fail without touching the keyring, so the new codes have to
    // be taken out again while "second" stays in use.
    FileSizeLimit limit(64);
    EXPECT_FALSE(host::SaveQueueSettings("Q", fullTicket("third-u", "third-a").get(), error));
  }
  EXPECT_EQ(second, generationOf("Q"));
  EXPECT_EQ(std::vector<std::string>{second}, generationsOf("Q"));
  CFRef<PMTicketRef> loaded = newTicket();
  ASSERT_TRUE(host::LoadQueueSettings("Q", loaded.get(), error)) << error;
  EXPECT_EQ("second-u", textOf(loaded.get(), kUID));
  EXPECT_TRUE(keyringHas("Q", host::DefaultCodeKind::AccountID, second, "second-a"));

  // Prompting at every job keeps no codes: none stay in the keyring either.
  ASSERT_TRUE(host::SaveQueueSettings("Q", ticketWith({{"com.sarvi.Act.sjtf.Prm", 1}}, "job-u", "job-a").get(), error)) << error;
  // The new file names no generation, and the checks below make sure the codes of the last one
  // went with it.
  EXPECT_EQ("", generationOf("Q"));
  EXPECT_FALSE(keyringHas("Q", host::DefaultCodeKind::UserID, second, "second-u"));
  EXPECT_FALSE(keyringHas("Q", host::DefaultCodeKind::AccountID, second, "second-a"));
  EXPECT_EQ(std::vector<std::string>{}, generationsOf("Q"));
}

// Two ways for a file to name codes that cannot be had: the bus is out of reach, or the entries
// are gone. Either way the load refuses everything and does not hand over integers without their
// codes.
TEST_F(QueueSettingsKeyring, KeyringThatDoesNotAnswerLoadsNothing) {
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Q", fullTicket().get(), error)) << error;
  // On is 1 here and 3 in the saved file, so a load of the integers alone would be seen.
  CFRef<PMTicketRef> ticket = ticketWith({{"com.sarvi.Act.sjtf.On", 1}});
  std::string before = snapshot(ticket.get());
  {
    // The session without its bus: the keyring cannot be asked.
    ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    EXPECT_FALSE(host::LoadQueueSettings("Q", ticket.get(), error));
  }
  EXPECT_NE(std::string::npos, error.find("are in the keyring, which did not give them")) << error;
  EXPECT_EQ(std::string::npos, error.find(kUserCode)) << error;
  EXPECT_EQ(before, snapshot(ticket.get()));
  // Entries gone from the keyring (removed by someone else) refuse the file as well.
  std::string ignored;
  ASSERT_TRUE(host::ClearDefaultCodes("Q", "", ignored)) << ignored;
  // The file itself is unchanged and still names its generation; only the entries behind it are
  // missing, and the reason says so in words of its own.
  EXPECT_FALSE(host::LoadQueueSettings("Q", ticket.get(), error));
  EXPECT_NE(std::string::npos, error.find("gave no such code")) << error;
  EXPECT_EQ(before, snapshot(ticket.get()));
}

// On a keyring that is locked and cannot be unlocked (no display to ask on): the codes go
// into the 0600 file, and a file that says they are in the keyring loads nothing.
class QueueSettingsLockedKeyring : public QueueSettingsKeyring {
 protected:
  // With this word the inherited SetUp lets these cases run only where the environment announces a
  // locked keyring.
  const char* state() const override { return "locked"; }
};

// A keyring that cannot take the codes does not make the save fail: they go into the file in plain
// text, so the file names no generation and its mode 0600 is what keeps others out. The load then
// works without asking the keyring.
TEST_F(QueueSettingsLockedKeyring, CodesGoToTheFile) {
  std::string error;
  ASSERT_TRUE(host::SaveQueueSettings("Held", fullTicket().get(), error)) << error;
  std::string file = hosttest::readFile(fileOf("Held"));
  EXPECT_NE(std::string::npos, file.find(kUserCode));
  EXPECT_EQ("", generationOf("Held"));
  EXPECT_EQ(0600u, modeOf(fileOf("Held")));
  CFRef<PMTicketRef> loaded = newTicket();
  ASSERT_TRUE(host::LoadQueueSettings("Held", loaded.get(), error)) << error;
  EXPECT_EQ(kAccountCode, textOf(loaded.get(), kAID));
}

// The file is written by hand, because a save on a locked keyring puts the codes in the file and
// never names a generation. Such a file can still turn up when the keyring was open at the time of
// the save and is locked at the load.
TEST_F(QueueSettingsLockedKeyring, CodesItDoesNotGiveLoadNothing) {
  std::filesystem::create_directories(temp_.path() + "/config/pde-host/queues");
  hosttest::writeFile(fileOf("Held"), settingsXML("<key>com.sarvi.Act.sjtf.On</key><integer>3</integer>"
                                                  "<key>DefaultCodesInKeyring</key><string>00ff</string>"));
  CFRef<PMTicketRef> ticket = ticketWith({{"com.sarvi.Act.sjtf.On", 1}});
  std::string before = snapshot(ticket.get());
  std::string error;
  EXPECT_FALSE(host::LoadQueueSettings("Held", ticket.get(), error));
  EXPECT_NE(std::string::npos, error.find("are in the keyring, which did not give them")) << error;
  EXPECT_NE(std::string::npos, error.find("or the keyring is locked")) << error;
  // On stays 1, though the file's own entry says 3 and could be read without the keyring.
  EXPECT_EQ(before, snapshot(ticket.get()));
}

}  // namespace
