#include "CupsPrinter.h"
#include "HostTestSupport.h"

#include <CoreFoundation/CFRef.h>
#include <cups/cups.h>

#include "common/ScopedVariable.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST_F(JobOptions, CodesGoOnlyWhenAccountingIsOnAndNotEnteredAtTheDevice) {
  setText("com.sarvi.Act.sjtf.UID", "U1001");
  setText("com.sarvi.Act.sjtf.AID", "ACC-42");
  struct Case {
    SInt32 mode;  // 0: key absent
    SInt32 atDevice;
    bool codes;
  };
  const Case cases[] = {{0, 0, false}, {1, 0, false}, {3, 0, true}, {2, 0, true}, {3, 1, false}};
  for (const Case& c : cases) {
    PMTicketRemoveItem(ticket.get(), CFSTR("com.sarvi.Act.sjtf.On"));
    if (c.mode) setInt("com.sarvi.Act.sjtf.On", c.mode);
    setInt("com.sarvi.Act.sjtf.EAD", c.atDevice);
    Options options = host::JobOptionsFromTicket(ticket.get());
    EXPECT_EQ(c.codes, has(options, "job-accounting-user-id", "U1001")) << c.mode << "/" << c.atDevice;
    EXPECT_EQ(c.codes, has(options, "job-account-id", "ACC-42")) << c.mode << "/" << c.atDevice;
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
  EXPECT_FALSE(hasName(options, "job-accounting-user-id"));
  EXPECT_FALSE(hasName(options, "job-account-id"));
  EXPECT_TRUE(host::JobOptionsFromTicket(nullptr).empty());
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
