/*
 * Exercises host::WriteTicketFile and host::ReadTicketFile on real files, so modes, links, pipes
 * and leftovers are judged by what the file system shows afterwards. Except for the sample
 * tickets, which are read where they lie, each test works in a temporary folder of its own. Both
 * functions answer with a result that tests as true or false and put the reason for a failure in
 * the caller's error string, so a refusal is checked by both. Write tests often finish by reading
 * the file back, which proves it is a whole ticket and not merely present.
 */
#include "HostTestSupport.h"
#include "TicketFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

// The status of the create call is not looked at: the pointer starts null, so a failed create
// shows as an empty CFRef that the caller can test.
CFRef<PMTicketRef> newTicket() {
  PMTicketRef ticket = nullptr;
  PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, &ticket);
  return CFRef<PMTicketRef>(ticket);
}

TEST(TicketFiles, WrittenTicketReadsBackWithItsItems) {
  hosttest::TempDir dir;
  CFRef<PMTicketRef> ticket = newTicket();
  ASSERT_TRUE(ticket);
  // The last argument leaves the item unlocked.
  PMTicketSetSInt32(ticket.get(), CFSTR("com.pmvendor.printingmanager"), CFSTR("com.sarvi.Act.sjtf.On"), 3, false);
  PMTicketSetCString(ticket.get(), CFSTR("com.pmvendor.printingmanager"), CFSTR("com.sarvi.Act.sjtf.UID"), "U1", false);
  std::string error;
  ASSERT_TRUE(host::WriteTicketFile(ticket.get(), dir.file("t.xml"), error)) << error;

  // Only the owner may read it: it carries the job's codes.
  struct stat info {};
  ASSERT_EQ(0, stat(dir.file("t.xml").c_str(), &info));
  // The mask drops the file type bits, leaving read and write for the owner and nothing for group
  // or others.
  EXPECT_EQ(0600u, info.st_mode & 0777);

  // A second ticket built from the file alone, so the values below cannot come from the one in
  // memory.
  CFRef<PMTicketRef> back = host::ReadTicketFile(dir.file("t.xml"), error);
  ASSERT_TRUE(back) << error;
  SInt32 mode = 0;
  EXPECT_EQ(noErr, PMTicketGetSInt32(back.get(), kPMTopLevel, kPMTopItem, CFSTR("com.sarvi.Act.sjtf.On"), &mode));
  EXPECT_EQ(3, mode);
  // Starts empty so that a failed get shows up as a mismatch with U1 instead of reading an unset
  // buffer.
  char uid[80] = "";
  PMTicketGetCString(back.get(), kPMTopLevel, kPMTopItem, CFSTR("com.sarvi.Act.sjtf.UID"), sizeof uid,
                     kCFStringEncodingUTF8, uid);
  EXPECT_STREQ("U1", uid);
}

TEST(TicketFiles, SampleTicketsRead) {
  for (const char* name : {"accounting-off.xml", "default-codes.xml", "prompt-masked.xml"}) {
    std::string error;
    EXPECT_TRUE(host::ReadTicketFile(std::string(HOST_SAMPLE_TICKETS) + "/" + name, error)) << name << ": " << error;
  }
}

TEST(TicketFiles, BadFilesAreRefusedWithAReason) {
  hosttest::TempDir dir;
  hosttest::writeFile(dir.file("garbage.xml"), "this is not a property list");
  // A well-formed property list, but its root is an array where a ticket needs a dictionary.
  hosttest::writeFile(dir.file("array.xml"),
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
  // The right shape with the wrong ticket type, so it passes the malformed check and is refused
  // for its type.
  hosttest::writeFile(dir.file("page-format.xml"),
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>com.apple.ticket.type</key>"
                      "<string>com.apple.pageformatticket</string></dict></plist>");
  hosttest::writeFile(dir.file("empty.xml"), "");
  struct Case {
    std::string path;
    const char* messagePart;
  };
  ::mkfifo(dir.file("fifo.xml").c_str(), 0644);
  // The link's target decides, not the link. Reading /dev/zero to its end would never finish, so
  // the refusal has to come before the reading.
  std::filesystem::create_symlink("/dev/zero", dir.file("zero.xml"));
  const Case cases[] = {
      {dir.file("missing.xml"), "cannot read the ticket"},
      {dir.file("fifo.xml"), "not a regular file"},  // refused at once, not waited on
      {dir.file("zero.xml"), "not a regular file"},
      {dir.path(), "cannot read the ticket"},
      {dir.file("garbage.xml"), "is malformed"},
      {dir.file("array.xml"), "is malformed"},
      {dir.file("empty.xml"), "is malformed"},
      {dir.file("page-format.xml"), "not print settings"},
  };
  for (const Case& c : cases) {
    // A new string for each case, so a message from an earlier refusal cannot satisfy the search.
    std::string error;
    EXPECT_FALSE(host::ReadTicketFile(c.path, error)) << c.path;
    EXPECT_NE(std::string::npos, error.find(c.messagePart)) << c.path << ": " << error;
  }
}

// What a ticket file says of itself is outside text: a type string of a megabyte that starts
// with a terminal's escape introducer is quoted escaped and cut, on one short line.
TEST(TicketFiles, RefusalsQuoteTheFilesOwnTextEscapedAndCut) {
  hosttest::TempDir dir;
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
  // C1 CSI and OSC (XML has no other control characters to offer).
  const std::string hostile = "\xc2\x9b" "31m\xc2\x9d" "0;title" + std::string(1000000, 'x');
  // The two files put the hostile text in different places, the ticket's type and then the key of
  // a bad item, because each is quoted by a different refusal.
  hosttest::writeFile(dir.file("type.xml"), head + "<key>com.apple.ticket.type</key><string>" + hostile +
                                                "</string></dict></plist>");
  hosttest::writeFile(dir.file("key.xml"), head + "<key>com.apple.ticket.type</key><string>com.apple.printsettingsticket"
                                               "</string><key>items</key><dict><key>" + hostile +
                                               "</key><string>not a dictionary</string></dict></dict></plist>");
  for (const char* name : {"type.xml", "key.xml"}) {
    std::string error;
    EXPECT_FALSE(host::ReadTicketFile(dir.file(name), error)) << name;
    // The text is over a million bytes, so a bound of 600 holds only if it was cut. It leaves room
    // for the path and for escapes, which turn one byte into four characters.
    EXPECT_LT(error.size(), 600u) << name;
    EXPECT_EQ(std::string::npos, error.find("\xc2\x9b")) << name;
    EXPECT_EQ(std::string::npos, error.find("\xc2\x9d")) << name;
    // The doubled backslashes look for visible text: the byte c2 must appear as a backslash, an x
    // and two hex digits.
    EXPECT_NE(std::string::npos, error.find("\\xc2\\x9b31m\\xc2\\x9d0;title")) << name << ": " << error.substr(0, 300);
  }
}

TEST(TicketFiles, FailedWriteLeavesNothingBehind) {
  hosttest::TempDir dir;
  CFRef<PMTicketRef> ticket = newTicket();
  std::string error;
  // The parent folders do not exist, and the write is expected to fail rather than create them.
  EXPECT_FALSE(host::WriteTicketFile(ticket.get(), dir.file("no/such/folder/t.xml"), error));
  EXPECT_NE(std::string::npos, error.find("cannot write the ticket"));

  // Over a folder: the rename fails, the temporary file goes, the folder stays.
  std::filesystem::create_directory(dir.file("taken"));
  hosttest::writeFile(dir.file("taken/inside"), "keep");
  EXPECT_FALSE(host::WriteTicketFile(ticket.get(), dir.file("taken"), error));
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  // The iterator does not descend, so the one entry is the folder taken. The count also covers the
  // first failed write, which had the same parent folder.
  EXPECT_EQ(1u, entries) << "a temporary file was left behind";
  EXPECT_EQ("keep", hosttest::readFile(dir.file("taken/inside")));
}

TEST(TicketFiles, WriteReplacesAnEarlierFileWhole) {
  hosttest::TempDir dir;
  // Far longer than an empty ticket, so writing over it in place without truncating would leave a
  // tail of x for the search below to find.
  hosttest::writeFile(dir.file("t.xml"), std::string(100000, 'x'));
  CFRef<PMTicketRef> ticket = newTicket();
  std::string error;
  ASSERT_TRUE(host::WriteTicketFile(ticket.get(), dir.file("t.xml"), error)) << error;
  EXPECT_EQ(std::string::npos, hosttest::readFile(dir.file("t.xml")).find("xxx"));
  EXPECT_TRUE(host::ReadTicketFile(dir.file("t.xml"), error)) << error;
}

// What stands at the save path decides what a save does: a special file is refused and stays;
// a link is written through; an existing file that others could read becomes the owner's alone.
TEST(TicketFiles, SavingRefusesSpecialFilesAndKeepsLinksAndModes) {
  hosttest::TempDir dir;
  CFRef<PMTicketRef> ticket = newTicket();
  hosttest::writeFile(dir.file("shared.xml"), "old");
  ::chmod(dir.file("shared.xml").c_str(), 0640);
  // A relative target is resolved from the link's own folder, so this points at the shared.xml
  // beside it.
  std::filesystem::create_symlink("shared.xml", dir.file("link.xml"));
  ::mkfifo(dir.file("fifo.xml").c_str(), 0644);
  std::string error;

  // Opening a pipe for writing can block until a reader comes, and replacing it by a rename would
  // destroy it. The check for a pipe below rules out the second.
  EXPECT_FALSE(host::WriteTicketFile(ticket.get(), dir.file("fifo.xml"), error));
  EXPECT_NE(std::string::npos, error.find("not a regular file")) << error;
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo.xml")));

  ASSERT_TRUE(host::WriteTicketFile(ticket.get(), dir.file("link.xml"), error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.xml")));
  // Read under its real name: the old content was no ticket, so success shows that the save went
  // through the link to its target.
  EXPECT_TRUE(host::ReadTicketFile(dir.file("shared.xml"), error)) << error;
  struct stat info {};
  ASSERT_EQ(0, ::stat(dir.file("shared.xml").c_str(), &info));
  // The target had 0640 before, so its mode is tightened even when it is reached by way of the
  // link.
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

// A ticket saved over a file that someone made readable or writable by all (a shared folder's
// job-ticket.xml) holds the codes only for its owner afterwards, and the user is told once.
TEST(TicketFiles, SavingOverAFileOpenToOthersMakesItOwnerOnlyWithAWarning) {
  hosttest::TempDir dir;
  CFRef<PMTicketRef> ticket = newTicket();
  PMTicketSetCString(ticket.get(), CFSTR("com.pmvendor.printingmanager"), CFSTR("com.sarvi.Act.sjtf.UID"), "U1#code", false);
  struct Case {
    const char* name;
    mode_t before;  // 0: no file there
    const char* warning;
  };
  // The @ stands for the full path, which is known only once the temporary folder exists.
  const Case cases[] = {
      {"world.xml", 0666, "pde-host: the ticket @ was open to others (mode 0666); it is 0600 now, since it holds the job's codes\n"},
      {"group.xml", 0640, "pde-host: the ticket @ was open to others (mode 0640); it is 0600 now, since it holds the job's codes\n"},
      {"writable.xml", 0622, "pde-host: the ticket @ was open to others (mode 0622); it is 0600 now, since it holds the job's codes\n"},
      {"own.xml", 0600, ""},
      {"read-only.xml", 0400, ""},
      {"new.xml", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    if (c.before) {
      hosttest::writeFile(path, "old");
      // Set explicitly because the umask limits the mode of a new file, and only after writing,
      // since a file of mode 0400 might not open for writing.
      ASSERT_EQ(0, ::chmod(path.c_str(), c.before));
    }
    std::string error;
    testing::internal::CaptureStderr();
    // The result is kept and asserted only after the capture has ended, because a failed ASSERT
    // returns at once and would leave stderr captured.
    bool written = host::WriteTicketFile(ticket.get(), path, error);
    std::string notes = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written) << c.name << ": " << error;
    struct stat info {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The wider mask also covers the setuid, setgid and sticky bits. The 0400 file ends as 0600
    // too, yet without a warning, as nobody else could open it.
    EXPECT_EQ(0600u, info.st_mode & 07777) << c.name;
    std::string warning = c.warning;
    if (size_t at = warning.find('@'); at != std::string::npos) warning.replace(at, 1, path);
    // Compares the whole of stderr, so a repeated warning fails, as does any output in the three
    // cases that expect none.
    EXPECT_EQ(warning, notes) << c.name;
    // '#' never appears in a made temporary folder's name, so only the code can match.
    EXPECT_EQ(std::string::npos, notes.find("U1#code")) << c.name;
  }
}

}  // namespace
