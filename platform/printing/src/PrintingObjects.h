// The objects behind the print system's references: sessions, tickets and printers.
//
// Each is a Core Foundation object (see CoreFoundation/CFRuntime.h) with a type ID from the
// print system's range.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include <CoreFoundation/CFRuntime.h>

#include <string>
#include <vector>

enum : CFTypeID {
  kPMRuntimeIDPrintSession = kCFRuntimeIDFirstPrinting,
  kPMRuntimeIDTicket,
  kPMRuntimeIDPrinter
};
static_assert(CFRuntimeIDInRange(kPMRuntimeIDPrintSession, kCFRuntimeIDFirstPrinting, kCFRuntimeIDLastPrinting) &&
                  CFRuntimeIDInRange(kPMRuntimeIDPrinter, kCFRuntimeIDFirstPrinting, kCFRuntimeIDLastPrinting),
              "the print system's type IDs left its range");

// One item at a ticket's top level: its value (a property list object), the client that set it
// and whether later writes are refused.
struct PMTicketItem {
  CFRef<CFStringRef> key;
  CFRef<CFTypeRef> value;
  CFRef<CFStringRef> client;
  bool locked = false;
};

struct OpaquePMTicketRef : CFObject {
  OpaquePMTicketRef();
  ~OpaquePMTicketRef() override;
  CFTypeID typeID() const override { return kPMRuntimeIDTicket; }
  std::string describe() const override;

  CFRef<CFStringRef> type;
  // In the order the keys were first set; tickets are small, so lookups are linear.
  std::vector<PMTicketItem> items;
  CFRef<CFMutableDictionaryRef> ppdDict;
  // True once the ticket is in the registry of live tickets (see PMTicketIsLive).
  bool registered = false;
};

struct OpaquePMPrinter : CFObject {
  CFTypeID typeID() const override { return kPMRuntimeIDPrinter; }
  std::string describe() const override;

  CFRef<CFStringRef> printerID;
  CFRef<CFStringRef> name;
  CFRef<CFURLRef> ppdURL;
};

struct OpaquePMPrintSession : CFObject {
  CFTypeID typeID() const override { return kPMRuntimeIDPrintSession; }
  std::string describe() const override;

  CFRef<CFMutableDictionaryRef> data;
  // The print-settings ticket; the session data holds only its address as a number.
  CFRef<PMTicketRef> ticket;
  CFRef<PMPrinter> printer;
  OSStatus error = kPMNoError;
};

// The object behind a reference when it has the type, else nullptr.
OpaquePMTicketRef* PMTicketFromRef(PMTicketRef ticket);
OpaquePMPrintSession* PMSessionFromRef(PMPrintSession session);
OpaquePMPrinter* PMPrinterFromRef(PMPrinter printer);

// True when address is a ticket that exists right now. Session data that claims to name a
// ticket is checked against this before the address is ever used.
bool PMTicketIsLive(const void* address);

// Gives the three types their names for CFCopyTypeIDDescription; the first call does it.
void PMRegisterTypeNames();

// UTF-8 text of a string for descriptions; "(null)" for NULL.
std::string PMDescribeString(CFStringRef string);
