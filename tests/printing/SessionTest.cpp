// Sessions: session data, the print-settings ticket under a 64-bit address, and printers.
#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Exercises print sessions as keyed stores that also carry a print-settings ticket and a current
// printer. The fixture gives a test a new session and a new ticket that are not yet connected. The
// ticket travels through the session as a 64-bit number holding its address, so the tests follow
// it in both directions: set as a ticket and read as a number, then set as a number and read as a
// ticket. Further tests cover plain data, the Core Foundation types behind the objects, and who
// owns what a getter hands out.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PMCreateSession(session.out()), kPMNoError);
    ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()), kPMNoError);
  }
  CFRef<PMPrintSession> session;
  CFRef<PMTicketRef> ticket;
};

TEST_F(SessionTest, TicketDataHoldsTheWholeAddress) {
  // Starts as a non-null value so that the null after the failed lookup is known to have been
  // written.
  CFTypeRef data = reinterpret_cast<CFTypeRef>(0x1);
  EXPECT_EQ(PMSessionGetDataFromSession(session.get(), kPMPrintSettingsTicketKey, &data), kPMKeyNotFound);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(PMSessionGetPrintSettingsTicket(session.get()), nullptr);

  ASSERT_EQ(PMSessionSetPrintSettingsTicket(session.get(), ticket.get()), kPMNoError);
  ASSERT_EQ(PMSessionGetDataFromSession(session.get(), kPMPrintSettingsTicketKey, &data), kPMNoError);
  ASSERT_EQ(CFGetTypeID(data), CFNumberGetTypeID());
  SInt64 address = 0;
  // Read at the full 64 bits, because a narrower type would cut the address and the cast below
  // would give a different pointer.
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(data), kCFNumberSInt64Type, &address));
  EXPECT_EQ(reinterpret_cast<PMTicketRef>(static_cast<intptr_t>(address)), ticket.get());
  EXPECT_EQ(PMSessionGetPrintSettingsTicket(session.get()), ticket.get());

  // The session keeps the ticket alive on its own.
  CFIndex before = CFGetRetainCount(ticket.get());
  // Setting null detaches the ticket: the session drops its one reference, and the key then reads
  // as not found, not as a number of zero.
  ASSERT_EQ(PMSessionSetPrintSettingsTicket(session.get(), nullptr), kPMNoError);
  EXPECT_EQ(CFGetRetainCount(ticket.get()), before - 1);
  EXPECT_EQ(PMSessionGetDataFromSession(session.get(), kPMPrintSettingsTicketKey, &data), kPMKeyNotFound);
}

TEST_F(SessionTest, TicketKeyTakesOnlyWhatNamesALiveTicket) {
  // Builds by hand the same number that the setter stores, to show that the general data call
  // accepts it as well.
  SInt64 address = static_cast<SInt64>(reinterpret_cast<intptr_t>(ticket.get()));
  CFRef<CFNumberRef> good(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &address));
  EXPECT_EQ(PMSessionSetDataInSession(session.get(), kPMPrintSettingsTicketKey, good.get()), kPMNoError);
  EXPECT_EQ(PMSessionGetPrintSettingsTicket(session.get()), ticket.get());

  // Sixteen bytes past the ticket's start is still a plausible address, but no ticket begins
  // there, so it has to be refused.
  SInt64 bogus = address + 16;
  CFRef<CFNumberRef> bad(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &bogus));
  EXPECT_EQ(PMSessionSetDataInSession(session.get(), kPMPrintSettingsTicketKey, bad.get()), kPMInvalidParameter);
  // A value of the wrong type is turned down under this key, though the same call stores strings
  // under other keys.
  EXPECT_EQ(PMSessionSetDataInSession(session.get(), kPMPrintSettingsTicketKey, CFSTR("ticket")), kPMInvalidParameter);
  EXPECT_EQ(PMSessionGetPrintSettingsTicket(session.get()), ticket.get()) << "a refused value replaced the ticket";

  CFRef<PMTicketRef> other;
  ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, other.out()), kPMNoError);
  // The ticket object itself is accepted in place of its number, and the getter returns that
  // ticket afterwards.
  EXPECT_EQ(PMSessionSetDataInSession(session.get(), kPMPrintSettingsTicketKey, other.get()), kPMNoError);
  EXPECT_EQ(PMSessionGetPrintSettingsTicket(session.get()), other.get());

  // A ticket that is gone is no longer accepted by its address.
  SInt64 goneAddress = 0;
  {
    // The only reference ends with this block, so just the number outlives the ticket. No other
    // ticket is made before the check, so none can take over the address.
    CFRef<PMTicketRef> gone;
    ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, gone.out()), kPMNoError);
    goneAddress = static_cast<SInt64>(reinterpret_cast<intptr_t>(gone.get()));
  }
  CFRef<CFNumberRef> stale(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &goneAddress));
  EXPECT_EQ(PMSessionSetDataInSession(session.get(), kPMPrintSettingsTicketKey, stale.get()), kPMInvalidParameter);
}

TEST_F(SessionTest, OtherDataIsStoredAsGiven) {
  EXPECT_EQ(PMSessionSetDataInSession(session.get(), CFSTR("Mine"), CFSTR("value")), kPMNoError);
  CFTypeRef data = nullptr;
  EXPECT_EQ(PMSessionGetDataFromSession(session.get(), CFSTR("Mine"), &data), kPMNoError);
  EXPECT_TRUE(CFEqual(data, CFSTR("value")));
  // Null does not remove an ordinary entry; it is an invalid parameter, unlike null given to the
  // ticket setter.
  EXPECT_EQ(PMSessionSetDataInSession(session.get(), CFSTR("Mine"), nullptr), kPMInvalidParameter);
  EXPECT_EQ(PMSessionSetDataInSession(nullptr, CFSTR("Mine"), CFSTR("v")), kPMInvalidPrintSession);
  EXPECT_EQ(PMSessionGetDataFromSession(session.get(), nullptr, &data), kPMInvalidKey);
  // A ticket posing as a session is recognised by its type and refused, not read as if it were a
  // session.
  EXPECT_EQ(PMSessionGetDataFromSession(reinterpret_cast<PMPrintSession>(ticket.get()), CFSTR("Mine"), &data), kPMInvalidPrintSession);
  // The refused calls above leave no error behind on the session.
  EXPECT_EQ(PMSessionError(session.get()), kPMNoError);
}

TEST_F(SessionTest, ObjectsAreCoreFoundationObjectsOfTheirOwnTypes) {
  CFRef<PMPrinter> printer;
  ASSERT_EQ(PMPrinterCreate(CFSTR("p"), nullptr, nullptr, printer.out()), kPMNoError);
  const struct {
    CFTypeRef object;
    CFStringRef name;
  } cases[] = {{session.get(), CFSTR("PMPrintSession")}, {ticket.get(), CFSTR("PMTicket")}, {printer.get(), CFSTR("PMPrinter")}};
  for (const auto& c : cases) {
    // The description is a copy the caller owns, hence the CFRef.
    CFRef<CFStringRef> name(CFCopyTypeIDDescription(CFGetTypeID(c.object)));
    EXPECT_TRUE(CFEqual(name.get(), c.name));
    EXPECT_NE(CFGetTypeID(c.object), CFStringGetTypeID());
  }
  // Distinct type identifiers are what let the calls tell a session from a ticket.
  EXPECT_NE(CFGetTypeID(session.get()), CFGetTypeID(ticket.get()));
  // PMRetain and PMRelease are CFRetain and CFRelease.
  CFIndex count = CFGetRetainCount(printer.get());
  EXPECT_EQ(PMRetain(printer.get()), kPMNoError);
  EXPECT_EQ(CFGetRetainCount(printer.get()), count + 1);
  // Undoes the PMRetain above, so that the CFRef's own release is again the one that balances
  // creation.
  EXPECT_EQ(PMRelease(printer.get()), kPMNoError);
  // Null gives an error code here, whereas a plain CFRelease of null would crash.
  EXPECT_EQ(PMRelease(nullptr), kPMInvalidParameter);
}

TEST_F(SessionTest, CurrentPrinterAndItsPPDURL) {
  PMPrinter current = reinterpret_cast<PMPrinter>(0x1);
  // A new session has no current printer; the call reports an error and also clears the result.
  EXPECT_EQ(PMSessionGetCurrentPrinter(session.get(), &current), kPMGeneralError);
  EXPECT_EQ(current, nullptr);

  // Building the URL does not look at the disk, so the test itself needs no file at this path.
  CFRef<CFURLRef> ppdURL(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CFSTR("/tmp/KP240MNC.ppd"), kCFURLPOSIXPathStyle, false));
  CFRef<PMPrinter> printer;
  ASSERT_EQ(PMPrinterCreate(CFSTR("kp240"), nullptr, ppdURL.get(), printer.out()), kPMNoError);
  EXPECT_TRUE(CFEqual(PMPrinterGetName(printer.get()), CFSTR("kp240")));
  ASSERT_EQ(PMSessionSetCurrentPrinter(session.get(), printer.get()), kPMNoError);
  ASSERT_EQ(PMSessionGetCurrentPrinter(session.get(), &current), kPMNoError);
  // The same object comes back, not a copy, and the test uses it without releasing it.
  EXPECT_EQ(current, printer.get());

  // The URL handed out is the caller's to release; releasing it leaves the printer's intact.
  for (int round = 0; round < 2; ++round) {
    // Releases the URL at the end of each round. If the getter handed out the printer's own
    // reference, the second round would work on a released object.
    CFRef<CFURLRef> url;
    ASSERT_EQ(PMPrinterGetDescriptionURL(current, kPMPPDDescriptionType, url.out()), kPMNoError);
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle));
    EXPECT_TRUE(CFEqual(path.get(), CFSTR("/tmp/KP240MNC.ppd")));
  }
  CFURLRef url = reinterpret_cast<CFURLRef>(0x1);
  // An unknown kind of description is an invalid parameter, and the result is cleared here too.
  EXPECT_EQ(PMPrinterGetDescriptionURL(current, CFSTR("Other"), &url), kPMInvalidParameter);
  EXPECT_EQ(url, nullptr);

  CFRef<PMPrinter> bare;
  ASSERT_EQ(PMPrinterCreate(CFSTR("bare"), CFSTR("Bare Printer"), nullptr, bare.out()), kPMNoError);
  // The kind is valid but this printer was made without a PPD, so the answer is key not found and
  // not invalid parameter.
  EXPECT_EQ(PMPrinterGetDescriptionURL(bare.get(), kPMPPDDescriptionType, &url), kPMKeyNotFound);
  // The name is the one required piece; the printers above were made without a second name or
  // without a URL.
  EXPECT_EQ(PMPrinterCreate(nullptr, nullptr, nullptr, bare.out()), kPMInvalidParameter);
}

}  // namespace
