// A ticket as an XML property list, and back. The format is documented in Printing.h.
#include "PrintingObjects.h"

#include <PlatformBase/Guard.h>

namespace {

const CFStringRef kTypeKey = CFSTR("com.apple.ticket.type");
const CFStringRef kItemsKey = CFSTR("items");
const CFStringRef kPPDDictKey = CFSTR("PPDDict");
const CFStringRef kValueKey = CFSTR("value");
const CFStringRef kClientKey = CFSTR("client");
const CFStringRef kLockedKey = CFSTR("locked");

bool hasType(CFTypeRef ref, CFTypeID id) { return ref && CFGetTypeID(ref) == id; }

CFMutableDictionaryRef newDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// The property list of the ticket's items: key -> {value, client, locked}; NULL without memory.
CFMutableDictionaryRef copyItemsPlist(const OpaquePMTicketRef* ticket) {
  CFRef<CFMutableDictionaryRef> items(newDictionary());
  if (!items) return nullptr;
  for (const PMTicketItem& item : ticket->items) {
    CFRef<CFMutableDictionaryRef> entry(newDictionary());
    if (!entry) return nullptr;
    CFDictionarySetValue(entry.get(), kValueKey, item.value.get());
    CFDictionarySetValue(entry.get(), kClientKey, item.client.get());
    CFDictionarySetValue(entry.get(), kLockedKey, item.locked ? kCFBooleanTrue : kCFBooleanFalse);
    CFDictionarySetValue(items.get(), item.key.get(), entry.get());
  }
  return items.release();
}

// State of reading the items dictionary into a ticket.
struct ItemReader {
  OpaquePMTicketRef* ticket;
  OSStatus status;
};

// Adds one item of the items dictionary to the ticket; records the failure of a malformed entry.
void readItem(const void* key, const void* value, void* context) {
  ItemReader* reader = static_cast<ItemReader*>(context);
  if (reader->status) return;
  CFDictionaryRef entry = static_cast<CFDictionaryRef>(value);
  if (!hasType(key, CFStringGetTypeID()) || !hasType(entry, CFDictionaryGetTypeID())) {
    reader->status = kPMInvalidTicket;
    return;
  }
  CFTypeRef itemValue = CFDictionaryGetValue(entry, kValueKey);
  CFTypeRef client = CFDictionaryGetValue(entry, kClientKey);
  CFTypeRef locked = CFDictionaryGetValue(entry, kLockedKey);
  if (!itemValue || !hasType(client, CFStringGetTypeID()) || (locked && !hasType(locked, CFBooleanGetTypeID()))) {
    reader->status = kPMInvalidTicket;
    return;
  }
  bool stored = PlatformBase::Guarded(false, [&] {
    reader->ticket->items.push_back(PMTicketItem{CFRef<CFStringRef>::retain(static_cast<CFStringRef>(key)),
                                                 CFRef<CFTypeRef>::retain(itemValue),
                                                 CFRef<CFStringRef>::retain(static_cast<CFStringRef>(client)),
                                                 locked && CFBooleanGetValue(static_cast<CFBooleanRef>(locked))});
    return true;
  });
  if (!stored) reader->status = memFullErr;
}

// Copies one keyword -> choice pair into the ticket's PPD dictionary; both must be strings.
void readPPDEntry(const void* key, const void* value, void* context) {
  ItemReader* reader = static_cast<ItemReader*>(context);
  if (reader->status) return;
  if (!hasType(key, CFStringGetTypeID()) || !hasType(value, CFStringGetTypeID())) {
    reader->status = kPMInvalidTicket;
    return;
  }
  CFDictionarySetValue(reader->ticket->ppdDict.get(), key, value);
}

}  // namespace

// Writes the ticket as XML property list data, a new object the caller releases.
OSStatus PMTicketCreateXMLData(PMTicketRef ref, CFDataRef* xmlData) {
  if (!xmlData) return kPMInvalidParameter;
  *xmlData = nullptr;
  OpaquePMTicketRef* ticket = PMTicketFromRef(ref);
  if (!ticket) return kPMInvalidTicket;
  CFRef<CFMutableDictionaryRef> plist(newDictionary());
  CFRef<CFMutableDictionaryRef> items(copyItemsPlist(ticket));
  if (!plist || !items) return memFullErr;
  CFDictionarySetValue(plist.get(), kTypeKey, ticket->type.get());
  CFDictionarySetValue(plist.get(), kItemsKey, items.get());
  CFDictionarySetValue(plist.get(), kPPDDictKey, ticket->ppdDict.get());
  // Fails only when someone stored a value that a property list cannot hold.
  CFDataRef data = CFPropertyListCreateXMLData(kCFAllocatorDefault, plist.get());
  if (!data) return kPMInvalidValue;
  *xmlData = data;
  return kPMNoError;
}

// Reads a ticket written by PMTicketCreateXMLData. Anything else is refused as a whole.
OSStatus PMTicketCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData, PMTicketRef* newTicket) {
  if (!newTicket) return kPMInvalidParameter;
  *newTicket = nullptr;
  if (!hasType(xmlData, CFDataGetTypeID())) return kPMInvalidParameter;
  CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(kCFAllocatorDefault, xmlData, kCFPropertyListImmutable, nullptr));
  if (!hasType(plist.get(), CFDictionaryGetTypeID())) return kPMInvalidTicket;
  CFDictionaryRef top = static_cast<CFDictionaryRef>(plist.get());
  CFTypeRef type = CFDictionaryGetValue(top, kTypeKey);
  CFTypeRef items = CFDictionaryGetValue(top, kItemsKey);
  CFTypeRef ppd = CFDictionaryGetValue(top, kPPDDictKey);
  if (!hasType(type, CFStringGetTypeID())) return kPMInvalidTicket;
  if (items && !hasType(items, CFDictionaryGetTypeID())) return kPMInvalidTicket;
  if (ppd && !hasType(ppd, CFDictionaryGetTypeID())) return kPMInvalidTicket;

  PMTicketRef made = nullptr;
  if (OSStatus status = PMTicketCreate(allocator, static_cast<CFStringRef>(type), &made)) return status;
  CFRef<PMTicketRef> ticket(made);
  ItemReader reader{PMTicketFromRef(made), kPMNoError};
  if (items) CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(items), readItem, &reader);
  if (ppd) CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(ppd), readPPDEntry, &reader);
  if (reader.status) return reader.status;
  *newTicket = ticket.release();
  return kPMNoError;
}
