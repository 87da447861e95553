#include "CupsPrinter.h"
#include "HostTestSupport.h"

#include <CoreFoundation/CFRef.h>
#include <cups/cups.h>

#include "common/Gzip.h"
#include "common/ResidentMemory.h"
#include "common/ScopedVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

bool has(const Options& options, const std::string& name, const std::string& value) {
  return std::find(options.begin(), options.end(), std::make_pair(name, value)) != options.end();
}

bool hasName(const Options& options, const std::string& name) {
  return std::any_of(options.begin(), options.end(), [&](const auto& option) { return option.first == name; });
}

class JobOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    PMTicketRef made = nullptr;
    ASSERT_EQ(noErr, PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, &made));
    ticket.reset(made);
  }
  void setInt(const char* key, SInt32 value) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    PMTicketSetSInt32(ticket.get(), CFSTR("com.pmvendor.printingmanager"), k.get(), value, false);
  }
  void setText(const char* key, const char* value) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    PMTicketSetCString(ticket.get(), CFSTR("com.pmvendor.printingmanager"), k.get(), value, false);
  }
  CFRef<PMTicketRef> ticket;
};

// The codes go with the job whenever the pane wrote the job's codes for an accounting system
// (2, 3 or 9): only the default codes written while the auxiliary device takes the codes
// (Prm 0 with FDI and EAD on) are not the job's. Enter at Device alone, without the device, is
// what the pane ignores too: it checks and writes the default codes.
TEST_F(JobOptions, CodesAreReadForEveryAccountingSystemUnlessEnteredAtTheAuxiliaryDevice) {
  setText("com.sarvi.Act.sjtf.UID", "U1001");
  setText("com.sarvi.Act.sjtf.AID", "ACC-42");
  setInt("com.sarvi.Act.sjtf.AT", 3);
  constexpr SInt32 kAbsent = -99;
  struct Case {
    SInt32 mode, prompt, auxiliary, atDevice;
    bool codes;
  };
  const Case cases[] = {
      {kAbsent, 0, 0, 0, false}, {1, 0, 0, 0, false},  {3, 0, 0, 0, true},  {2, 0, 0, 0, true},  {9, 0, 0, 0, true},
      {9, 1, 0, 0, true},        {7, 0, 0, 0, false},  {5, 1, 0, 0, false}, {0, 0, 0, 0, false},
      // Enter at Device without the auxiliary device: the default codes are the job's.
      {3, 0, 0, 1, true}, {2, 0, 0, 1, true}, {9, 0, 0, 1, true},
      // With the device: the typed codes unless the codes are entered at it.
      {3, 0, 1, 0, true}, {2, 0, 1, 0, true}, {3, 0, 1, 1, false}, {2, 0, 1, 1, false}, {9, 0, 1, 1, false},
      // Prompting at every job: the prompt's codes are written whatever the device flags say.
      {3, 1, 1, 1, true}, {2, 1, 0, 1, true},
      // Absent flags read as the pane reads them: Prm 1, FDI and EAD 0.
      {3, kAbsent, kAbsent, kAbsent, true}, {3, kAbsent, 1, 1, true}, {3, 0, kAbsent, 1, true},
  };
  for (const Case& c : cases) {
    const struct {
      const char* key;
      SInt32 value;
    } keys[] = {{"com.sarvi.Act.sjtf.On", c.mode},
                {"com.sarvi.Act.sjtf.Prm", c.prompt},
                {"com.sarvi.Act.sjtf.FDI", c.auxiliary},
                {"com.sarvi.Act.sjtf.EAD", c.atDevice}};
    for (const auto& k : keys) {
      CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, k.key, kCFStringEncodingUTF8));
      PMTicketRemoveItem(ticket.get(), name.get());
      if (k.value != kAbsent) setInt(k.key, k.value);
    }
    const std::string which = testing::PrintToString(std::vector<SInt32>{c.mode, c.prompt, c.auxiliary, c.atDevice});
    host::AccountingCodes codes;
    host::ReadAccountingCodes(ticket.get(), codes);
    EXPECT_EQ(c.codes, codes.on) << which;
    EXPECT_EQ(c.codes ? "U1001" : "", std::string(codes.userID)) << which;
    EXPECT_EQ(c.codes ? "ACC-42" : "", std::string(codes.accountID)) << which;
    // The PPD choices never carry a code.
    for (const auto& option : host::JobOptionsFromTicket(ticket.get())) EXPECT_EQ(std::string::npos, option.first.find("account"));
  }
}

TEST_F(JobOptions, PPDChoicesBecomeOptionsAndUnsafeValuesAreLeftOut) {
  setInt("com.sarvi.Act.sjtf.On", 3);
  setText("com.sarvi.Act.sjtf.UID", "line\nbreak");
  setText("com.sarvi.Act.sjtf.AID", "");
  CFMutableDictionaryRef ppd = nullptr;
  ASSERT_EQ(noErr, PMTicketGetPPDDict(ticket.get(), kPMTopLevel, kPMTopItem, &ppd));
  CFDictionarySetValue(ppd, CFSTR("PageSize"), CFSTR("A4"));
  CFDictionarySetValue(ppd, CFSTR("Duplex"), CFSTR("DuplexTumble"));
  CFDictionarySetValue(ppd, CFSTR("bad keyword"), CFSTR("x"));
  Options options = host::JobOptionsFromTicket(ticket.get());
  EXPECT_TRUE(has(options, "PageSize", "A4"));
  EXPECT_TRUE(has(options, "Duplex", "DuplexTumble"));
  EXPECT_FALSE(hasName(options, "bad keyword"));
  EXPECT_TRUE(host::JobOptionsFromTicket(nullptr).empty());
  // A code that could break a request is not read at all, and it is not lost quietly: the
  // record says why it cannot go. An empty code is simply none.
  host::AccountingCodes codes;
  host::ReadAccountingCodes(ticket.get(), codes);
  EXPECT_TRUE(codes.on);
  EXPECT_STREQ("", codes.userID);
  EXPECT_STREQ("", codes.accountID);
  EXPECT_NE(nullptr, codes.userIDRefused);
  EXPECT_EQ(nullptr, codes.accountIDRefused);
}

// Each code the ticket holds is either read whole or refused with the reason; the reason never
// holds the code's text.
TEST_F(JobOptions, CodesThatAnIppNameCannotCarryAreRefusedWithTheReason) {
  setInt("com.sarvi.Act.sjtf.On", 3);
  setText("com.sarvi.Act.sjtf.AID", "ACC-42");
  const char* control = "it holds a control character (a tab, a line break or the like), which an IPP name cannot carry";
  struct Case {
    const char* name;
    std::string text;     // the ticket's User ID
    const char* read;     // what is read into the record
    const char* refused;  // null: the code is fine
  };
  const Case cases[] = {
      {"plain", "U1001", "U1001", nullptr},
      {"spaces and accents", "J\xc3\xb6rg M", "J\xc3\xb6rg M", nullptr},
      {"79 bytes", std::string(79, 'u'), nullptr, nullptr},
      {"empty", "", "", nullptr},
      {"tab", "U\t1001", "", control},
      {"line break", "U1001\n", "", control},
      {"carriage return", "U1001\r", "", control},
      {"escape", "\x1b[2J", "", control},
      {"DEL", "U\x7f" "1", "", control},
      {"C1 CSI", "\xc2\x9b" "31m", "", control},
      {"line separator", "U\xe2\x80\xa8" "1", "", control},
      {"80 bytes", std::string(80, 'u'), "", "it is longer than 79 bytes"},
  };
  for (const Case& c : cases) {
    setText("com.sarvi.Act.sjtf.UID", c.text.c_str());
    host::AccountingCodes codes;
    host::ReadAccountingCodes(ticket.get(), codes);
    EXPECT_EQ(c.read ? std::string(c.read) : c.text, std::string(codes.userID)) << c.name;
    EXPECT_STREQ(c.refused, codes.userIDRefused) << c.name;
    EXPECT_STREQ("ACC-42", codes.accountID) << c.name;
    EXPECT_EQ(nullptr, codes.accountIDRefused) << c.name;
  }
  // Text that is not a string is no code, as the pane reads it.
  setInt("com.sarvi.Act.sjtf.UID", 7);
  host::AccountingCodes codes;
  host::ReadAccountingCodes(ticket.get(), codes);
  EXPECT_STREQ("", codes.userID);
  EXPECT_EQ(nullptr, codes.userIDRefused);
}

host::AccountingCodes& fill(host::AccountingCodes& codes, bool on, SInt32 type, const char* user, const char* account) {
  codes.on = on;
  codes.accountType = type;
  std::snprintf(codes.userID, sizeof codes.userID, "%s", user);
  std::snprintf(codes.accountID, sizeof codes.accountID, "%s", account);
  return codes;
}

TEST(AccountingPlan, SendsWhatThePrinterTakesAndWarnsOfTheRest) {
  host::PrinterAccounting both;
  both.takesAccountID = both.takesUserID = true;
  host::PrinterAccounting none;
  host::PrinterAccounting listsGroup = both;
  listsGroup.listsAccountTypes = true;
  listsGroup.accountTypes = {"group"};
  host::PrinterAccounting demands = none;
  demands.mandatory = {"job-account-id", "media"};
  struct Case {
    const char* name;
    const host::PrinterAccounting* printer;
    bool on;
    SInt32 type;
    const char* user;
    bool sendUser, sendAccount;
    const char* type_sent;  // null: none
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"both, general", &both, true, 2, "U1", true, true, "general", {}},
      {"both, type 1 sends none", &both, true, 1, "U1", true, true, nullptr, {}},
      {"both, unknown type sends none", &both, true, 9, "U1", true, true, nullptr, {}},
      {"empty user id is not sent", &both, true, 3, "", false, true, "group", {}},
      {"takes neither", &none, true, 3, "U1", false, false, "group",
       {"printer Q does not take job-accounting-user-id: the User ID is not sent",
        "printer Q does not take job-account-id: the Account ID is not sent"}},
      {"listed type", &listsGroup, true, 3, "U1", true, true, "group", {}},
      {"type not listed", &listsGroup, true, 2, "U1", true, true, nullptr,
       {"printer Q does not take job-account-type general: the account type is not sent"}},
      {"required but off", &demands, false, 2, "U1", false, false, nullptr,
       {"printer Q requires job-account-id but accounting is off for this job"}},
      {"off on a printer that requires nothing", &both, false, 2, "U1", false, false, nullptr, {}},
  };
  for (const Case& c : cases) {
    host::AccountingCodes codes;
    const host::AccountingPlan plan = host::PlanAccounting(fill(codes, c.on, c.type, c.user, "A-7"), *c.printer, "Q");
    EXPECT_EQ(c.sendUser, plan.sendUserID) << c.name;
    EXPECT_EQ(c.sendAccount, plan.sendAccountID) << c.name;
    EXPECT_STREQ(c.type_sent, plan.accountType) << c.name;
    EXPECT_EQ(c.warnings, plan.warnings) << c.name;
    for (const std::string& warning : plan.warnings) {
      EXPECT_EQ(std::string::npos, warning.find("A-7")) << c.name;
      if (*c.user) {
        EXPECT_EQ(std::string::npos, warning.find(c.user)) << c.name;
      }
    }
  }
}

// A code the printer takes but that cannot be sent stops the job, naming the code and why; one
// the printer does not take is not sent either way, with the usual warning.
TEST(AccountingPlan, ACodeThatCannotBeSentStopsTheJob) {
  host::PrinterAccounting both;
  both.takesAccountID = both.takesUserID = true;
  host::PrinterAccounting accountOnly;
  accountOnly.takesAccountID = true;
  struct Case {
    const char* name;
    const host::PrinterAccounting* printer;
    const char* userRefused;
    const char* accountRefused;
    bool sendAccount;
    std::string refusal;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"user id refused", &both, "it holds a tab", nullptr, true, "The User ID cannot be sent to printer Q: it holds a tab.", {}},
      {"both refused", &both, "it holds a tab", "it is too long", false,
       "The User ID cannot be sent to printer Q: it holds a tab. The Account ID cannot be sent to printer Q: it is too long.",
       {}},
      {"refused but not taken", &accountOnly, "it holds a tab", nullptr, true, "",
       {"printer Q does not take job-accounting-user-id: the User ID is not sent"}},
  };
  for (const Case& c : cases) {
    host::AccountingCodes codes;
    fill(codes, true, 2, "", c.accountRefused ? "" : "A-7");
    codes.userIDRefused = c.userRefused;
    codes.accountIDRefused = c.accountRefused;
    const host::AccountingPlan plan = host::PlanAccounting(codes, *c.printer, "Q");
    EXPECT_EQ(c.refusal, plan.refusal) << c.name;
    EXPECT_FALSE(plan.sendUserID) << c.name;
    EXPECT_EQ(c.sendAccount, plan.sendAccountID) << c.name;
    EXPECT_EQ(c.warnings, plan.warnings) << c.name;
  }
  // Off, the codes are not the job's, whatever they hold.
  host::AccountingCodes off;
  fill(off, false, 2, "", "");
  off.userIDRefused = "it holds a tab";
  EXPECT_EQ("", host::PlanAccounting(off, both, "Q").refusal);
}

// What the dialog asks before the ticket is used: a ticket whose User ID holds a tab cannot go
// to a printer that takes User IDs, and the answer names the code, not its text.
TEST_F(JobOptions, TheRefusalOfATicketNamesTheCodeAndWhy) {
  host::PrinterAccounting both;
  both.takesAccountID = both.takesUserID = true;
  setInt("com.sarvi.Act.sjtf.On", 3);
  setText("com.sarvi.Act.sjtf.UID", "jdoe\tx");
  setText("com.sarvi.Act.sjtf.AID", "ACC-42");
  const std::string refusal = host::AccountingRefusal(ticket.get(), both, "Recorder");
  EXPECT_EQ("The User ID cannot be sent to printer Recorder: it holds a control character (a tab, a line break or the "
            "like), which an IPP name cannot carry.",
            refusal);
  EXPECT_EQ(std::string::npos, refusal.find("jdoe"));
  setText("com.sarvi.Act.sjtf.UID", "jdoe");
  EXPECT_EQ("", host::AccountingRefusal(ticket.get(), both, "Recorder"));
}

TEST(AccountingPlan, ServerMessagesNeverRepeatACode) {
  host::AccountingCodes codes;
  fill(codes, true, 2, "U-9", "ACC-9");
  EXPECT_EQ("bad value (hidden) for (hidden), (hidden)", host::HideCodes("bad value ACC-9 for U-9, ACC-9", codes));
  EXPECT_EQ("no codes here", host::HideCodes("no codes here", codes));
  fill(codes, true, 2, "", "");
  EXPECT_EQ("an empty code hides nothing", host::HideCodes("an empty code hides nothing", codes));
  // A code found inside the replacement text is not replaced again and again.
  fill(codes, true, 2, "", "d");
  EXPECT_EQ("(hidden) (hidden)", host::HideCodes("d d", codes));
}

// Codes that share text: every region that some occurrence of some code covers is hidden as
// one, whichever code is found first, so no part of the longer code is left showing.
TEST(AccountingPlan, OverlappingCodesAreHiddenWhole) {
  struct Case {
    const char* user;
    const char* account;
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"AB", "AB42", "account AB42 refused", "account (hidden) refused"},
      {"AB42", "AB", "account AB42 refused", "account (hidden) refused"},
      {"AB", "AB42", "user AB, account AB42", "user (hidden), account (hidden)"},
      {"42", "AB42", "AB42 and 42", "(hidden) and (hidden)"},
      {"AB4", "B42", "code AB42 refused", "code (hidden) refused"},   // overlapping, neither inside the other
      {"aa", "", "aaa", "(hidden)"},                                  // one code overlapping itself
      {"U1", "A1", "U1A1", "(hidden)"},                               // touching codes are one region
      {"hidden", "", "hidden (hidden)", "(hidden) ((hidden))"},       // the mark is not searched again
      {"U1", "A1", "nothing to hide", "nothing to hide"},
      {"", "", "U1 A1", "U1 A1"},
  };
  for (const Case& c : cases) {
    host::AccountingCodes codes;
    fill(codes, true, 2, c.user, c.account);
    EXPECT_EQ(c.shown, host::HideCodes(c.message, codes)) << c.user << " / " << c.account << ": " << c.message;
  }
}

TEST(PrinterURI, OnlyIppQueueURIs) {
  struct Case {
    const char* uri;
    bool ok;
    const char* server;
    int port;
    const char* queue;
    bool encrypted;
  };
  const Case cases[] = {
      {"ipp://print.example.com/printers/office", true, "print.example.com", 631, "office", false},
      {"ipps://print.example.com:8631/classes/floor-2", true, "print.example.com", 8631, "floor-2", true},
      {"http://print.example.com/printers/office", false, "", 0, "", false},
      {"ipp://print.example.com/jobs/3", false, "", 0, "", false},
      {"ipp://print.example.com/printers/", false, "", 0, "", false},
      {"ipp://print.example.com/printers/a%20b", false, "", 0, "", false},
      {"ipp://print.example.com/printers/x/../../admin", false, "", 0, "", false},
      {"not a uri", false, "", 0, "", false},
  };
  for (const Case& c : cases) {
    std::string server, queue;
    int port = 0;
    bool encrypted = false;
    EXPECT_EQ(c.ok, host::ParsePrinterURI(c.uri, server, port, queue, encrypted)) << c.uri;
    if (!c.ok) continue;
    EXPECT_EQ(c.server, server) << c.uri;
    EXPECT_EQ(c.port, port) << c.uri;
    EXPECT_EQ(c.queue, queue) << c.uri;
    EXPECT_EQ(c.encrypted, encrypted) << c.uri;
  }
}

TEST(PPDFile, SamplePrinterIsDescribedAndBrokenOnesRefused) {
  host::PrinterInfo info;
  std::string error;
  ASSERT_TRUE(host::DescribePPDFile(HOST_SAMPLE_PPD, info, error)) << error;
  EXPECT_EQ("Sarvi KP-240 MNC", info.name);
  EXPECT_EQ("Sarvi_KP_240_MNC", info.id);
  EXPECT_TRUE(info.queue.empty());

  hosttest::TempDir dir;
  hosttest::writeFile(dir.file("broken.ppd"), "This is a letter, not a printer description.\n");
  EXPECT_FALSE(host::DescribePPDFile(dir.file("broken.ppd"), info, error));
  EXPECT_NE(std::string::npos, error.find("cannot read the PPD")) << error;
  EXPECT_FALSE(host::DescribePPDFile(dir.file("missing.ppd"), info, error));
}

// The PPD of --ppd and the one a CUPS queue hands over may be gzip-compressed: it is unpacked
// within the PPD limit, and one whose content passes the limit is refused while it is unpacked,
// with the reason, before libcups makes a handle of it.
TEST(PPDFile, CompressedPPDsAreUnpackedWithinTheLimit) {
  hosttest::TempDir dir;
  const std::string sample = hosttest::readFile(HOST_SAMPLE_PPD);
  hosttest::writeFile(dir.file("sample.ppd.gz"), testgzip::Gzip(sample));
  host::PrinterInfo info;
  std::string error;
  ASSERT_TRUE(host::DescribePPDFile(dir.file("sample.ppd.gz"), info, error)) << error;
  EXPECT_EQ("Sarvi KP-240 MNC", info.name);

  hosttest::writeFile(dir.file("twice.ppd.gz"), testgzip::Gzip(testgzip::Gzip(sample)));
  EXPECT_FALSE(host::DescribePPDFile(dir.file("twice.ppd.gz"), info, error));
  EXPECT_NE(std::string::npos, error.find("compressed data damaged, cut short or compressed twice")) << error;

  // 40 MiB of one choice over and over, in about 100 KB.
  const size_t choices = sample.find("*CloseUI: *MediaType");
  ASSERT_NE(choices, std::string::npos);
  const std::string bomb = dir.file("bomb.ppd.gz");
  ASSERT_TRUE(testgzip::WriteGzipBomb(bomb, sample.substr(0, choices), "*MediaType Plain/Plain: \"\"\n", 40u << 20,
                                      sample.substr(choices)));
  testmemory::PeakGrowth growth = testmemory::MeasurePeakGrowth([&] {
    host::PrinterInfo bombInfo;
    std::string bombError;
    bool described = host::DescribePPDFile(bomb, bombInfo, bombError);
    return !described && bombError.find("larger than 33554432 bytes once unpacked") != std::string::npos;
  });
  ASSERT_TRUE(growth.ran);
  EXPECT_TRUE(growth.result) << "refused with the reason";
  EXPECT_GE(growth.kib, 0);
  EXPECT_LT(growth.kib, 8 * 1024) << "KiB above the start";
}

TEST(Submit, NeedsAQueue) {
  host::PrinterInfo fromFile;  // a PPD alone names no queue: nothing may be sent anywhere
  int job = -1;
  std::string error;
  host::PrinterAccounting accounting;
  host::Transcript transcript;
  EXPECT_FALSE(host::SubmitJob(fromFile, accounting, "/dev/null", nullptr, transcript, job, error));
  EXPECT_EQ(0, job);
  EXPECT_NE(std::string::npos, error.find("--printer"));
}

// A CUPS server that is not there (a closed port on the loopback interface) is named as such,
// for the default server and for one given in an ipp:// URI alike.
TEST(FetchPrinter, SaysWhenTheServerCannotBeReached) {
  testenv::ScopedVariable server("CUPS_SERVER", "127.0.0.1:1");
  cupsSetServer(nullptr);  // read CUPS_SERVER again
  struct Row {
    const char* printer;
    const char* said;
  };
  const Row rows[] = {{"Office", "cannot reach the CUPS server 127.0.0.1:1 for printer Office"},
                      {"ipp://127.0.0.1:1/printers/Office", "cannot reach the print server 127.0.0.1:1"}};
  for (const Row& row : rows) {
    host::PrinterInfo info;
    std::string error;
    EXPECT_FALSE(host::FetchCupsPrinter(row.printer, info, error)) << row.printer;
    EXPECT_NE(std::string::npos, error.find(row.said)) << error;
    EXPECT_TRUE(info.ppdPath.empty());
  }
  cupsSetServer(nullptr);
}

}  // namespace
