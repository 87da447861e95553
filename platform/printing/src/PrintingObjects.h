// The objects behind the print system's references: sessions, tickets and printers.
//
// Each is a Core Foundation object (see CoreFoundation/CFRuntime.h) with a type ID from the
// print system's range.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include <CoreFoundation/CFRuntime.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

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

// A ticket's items in the order their keys were first set, with an index by key beside the
// order, so that finding, adding and removing an item cost the same for a ticket of ten keys
// as of a hundred thousand. Items do not move once added: the index points at them.
class PMTicketItems {
 public:
  using const_iterator = std::list<PMTicketItem>::const_iterator;

  PMTicketItems();
  PMTicketItems(const PMTicketItems&) = delete;
  PMTicketItems& operator=(const PMTicketItems&) = delete;

  const_iterator begin() const { return order_.begin(); }
  const_iterator end() const { return order_.end(); }
  size_t size() const { return order_.size(); }

  // The item under key (compared with CFEqual), or nullptr.
  PMTicketItem* find(CFStringRef key);
  // Adds an item after the others; its key must not be there yet. Throws std::bad_alloc and
  // then leaves the items as they were.
  void append(PMTicketItem item);
  // Removes the item under key; false when there is none.
  bool erase(CFStringRef key);

 private:
  struct KeyHash {
    size_t operator()(CFStringRef key) const;
  };
  struct KeyEqual {
    bool operator()(CFStringRef a, CFStringRef b) const;
  };
  std::list<PMTicketItem> order_;
  // Each key is the one its item holds, so it lives as long as the entry.
  std::unordered_map<CFStringRef, std::list<PMTicketItem>::iterator, KeyHash, KeyEqual> byKey_;
};

struct OpaquePMTicketRef : CFObject {
  OpaquePMTicketRef();
  ~OpaquePMTicketRef() override;
  CFTypeID typeID() const override { return kPMRuntimeIDTicket; }
  std::string describe() const override;

  CFRef<CFStringRef> type;
  PMTicketItems items;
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
