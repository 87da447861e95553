// A ticket as an XML property list, and back. The format is documented in Printing.h.
#include "PrintingObjects.h"

#include <PlatformBase/Excerpt.h>
#include <PlatformBase/FileRead.h>
#include <PlatformBase/Guard.h>

#include <string>
#include <utility>

namespace {

const CFStringRef kTypeKey = CFSTR("com.apple.ticket.type");
const CFStringRef kItemsKey = CFSTR("items");
const CFStringRef kPPDDictKey = CFSTR("PPDDict");
const CFStringRef kValueKey = CFSTR("value");
const CFStringRef kClientKey = CFSTR("client");
const CFStringRef kLockedKey = CFSTR("locked");

// The most XML a ticket is written as: what the readers of ticket files accept, so that a
// saved ticket can always be read again.
constexpr size_t kSavedMaxBytes = PlatformBase::kTicketMaxBytes;
// The most XML that a ticket which loads may be written as: less, so that the settings the
// dialog's panes write into it before it is saved still fit.
constexpr size_t kLoadedMaxBytes = kSavedMaxBytes - (64u << 10);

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

// State of reading the items dictionary into a ticket: the first failure and what it was.
struct ItemReader {
  OpaquePMTicketRef* ticket;
  OSStatus status;
  std::string reason;

  void fail(OSStatus failure, std::string why) {
    status = failure;
    reason = std::move(why);
  }
};

// A key as a reason names it: the file's own text, so escaped and cut.
std::string shown(const void* key) {
  return "\"" + PlatformBase::Excerpt(PMDescribeString(static_cast<CFStringRef>(key))) + "\"";
}

// Adds one item of the items dictionary to the ticket; records the failure of a malformed entry.
void readItem(const void* key, const void* value, void* context) {
  ItemReader* reader = static_cast<ItemReader*>(context);
  if (reader->status) return;
  CFDictionaryRef entry = static_cast<CFDictionaryRef>(value);
  if (!hasType(key, CFStringGetTypeID())) return reader->fail(kPMInvalidTicket, "an item key is not a string");
  if (!hasType(entry, CFDictionaryGetTypeID())) return reader->fail(kPMInvalidTicket, "item " + shown(key) + " is not a dictionary");
  CFTypeRef itemValue = CFDictionaryGetValue(entry, kValueKey);
  CFTypeRef client = CFDictionaryGetValue(entry, kClientKey);
  CFTypeRef locked = CFDictionaryGetValue(entry, kLockedKey);
  if (!itemValue) return reader->fail(kPMInvalidTicket, "item " + shown(key) + " has no value");
  if (!hasType(client, CFStringGetTypeID()))
    return reader->fail(kPMInvalidTicket, "item " + shown(key) + " has no client string");
  if (locked && !hasType(locked, CFBooleanGetTypeID()))
    return reader->fail(kPMInvalidTicket, "item " + shown(key) + ": locked is not a boolean");
  bool stored = PlatformBase::Guarded(false, [&] {
    reader->ticket->items.append(PMTicketItem{CFRef<CFStringRef>::retain(static_cast<CFStringRef>(key)),
                                              CFRef<CFTypeRef>::retain(itemValue),
                                              CFRef<CFStringRef>::retain(static_cast<CFStringRef>(client)),
                                              locked && CFBooleanGetValue(static_cast<CFBooleanRef>(locked))});
    return true;
  });
  if (!stored) reader->fail(memFullErr, "out of memory");
}

// Copies one keyword -> choice pair into the ticket's PPD dictionary; both must be strings.
void readPPDEntry(const void* key, const void* value, void* context) {
  ItemReader* reader = static_cast<ItemReader*>(context);
  if (reader->status) return;
  if (!hasType(key, CFStringGetTypeID())) return reader->fail(kPMInvalidTicket, "a PPDDict keyword is not a string");
  if (!hasType(value, CFStringGetTypeID()))
    return reader->fail(kPMInvalidTicket, "PPDDict choice of " + shown(key) + " is not a string");
  CFDictionarySetValue(reader->ticket->ppdDict.get(), key, value);
}

// The ticket as a property list, whatever its size; NULL with the status.
OSStatus ticketPlist(const OpaquePMTicketRef* ticket, CFRef<CFMutableDictionaryRef>& plist) {
  plist.reset(newDictionary());
  CFRef<CFMutableDictionaryRef> items(copyItemsPlist(ticket));
  if (!plist || !items) return memFullErr;
  CFDictionarySetValue(plist.get(), kTypeKey, ticket->type.get());
  CFDictionarySetValue(plist.get(), kItemsKey, items.get());
  CFDictionarySetValue(plist.get(), kPPDDictKey, ticket->ppdDict.get());
  return kPMNoError;
}

// The ticket as XML property list data, whatever its size; NULL with the status.
OSStatus ticketXML(const OpaquePMTicketRef* ticket, CFRef<CFDataRef>& xml) {
  CFRef<CFMutableDictionaryRef> plist;
  if (OSStatus status = ticketPlist(ticket, plist)) return status;
  // Fails only when someone stored a value that a property list cannot hold.
  xml.reset(CFPropertyListCreateXMLData(kCFAllocatorDefault, plist.get()));
  return xml ? kPMNoError : kPMInvalidValue;
}

// Reads the ticket; on failure the status and, in reason, what was wrong.
OSStatus readTicket(CFAllocatorRef allocator, CFDataRef xmlData, PMTicketRef* newTicket, std::string& reason) {
  if (!hasType(xmlData, CFDataGetTypeID())) {
    reason = "no data";
    return kPMInvalidParameter;
  }
  CFRef<CFStringRef> error;
  CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(kCFAllocatorDefault, xmlData, kCFPropertyListImmutable, error.out()));
  if (!plist) {
    reason = PMDescribeString(error.get());
    return kPMInvalidTicket;
  }
  if (!hasType(plist.get(), CFDictionaryGetTypeID())) {
    reason = "the top level is not a dictionary";
    return kPMInvalidTicket;
  }
  // What is read must be writable again: a ticket that loads is one that Print can save.
  if (CFRef<CFStringRef> problem{CFPropertyListCopyFormatProblem(plist.get(), kCFPropertyListXMLFormat_v1_0)}) {
    reason = "cannot be saved as XML: " + PMDescribeString(problem.get());
    return kPMInvalidTicket;
  }
  CFDictionaryRef top = static_cast<CFDictionaryRef>(plist.get());
  CFTypeRef type = CFDictionaryGetValue(top, kTypeKey);
  CFTypeRef items = CFDictionaryGetValue(top, kItemsKey);
  CFTypeRef ppd = CFDictionaryGetValue(top, kPPDDictKey);
  if (!hasType(type, CFStringGetTypeID())) {
    reason = "\"com.apple.ticket.type\" is missing or not a string";
    return kPMInvalidTicket;
  }
  if ((items && !hasType(items, CFDictionaryGetTypeID())) || (ppd && !hasType(ppd, CFDictionaryGetTypeID()))) {
    reason = items && !hasType(items, CFDictionaryGetTypeID()) ? "\"items\" is not a dictionary" : "\"PPDDict\" is not a dictionary";
    return kPMInvalidTicket;
  }

  PMTicketRef made = nullptr;
  if (OSStatus status = PMTicketCreate(allocator, static_cast<CFStringRef>(type), &made)) {
    reason = "cannot make the ticket";
    return status;
  }
  CFRef<PMTicketRef> ticket(made);
  ItemReader reader{PMTicketFromRef(made), kPMNoError, {}};
  if (items) CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(items), readItem, &reader);
  if (ppd) CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(ppd), readPPDEntry, &reader);
  if (reader.status) {
    reason = std::move(reader.reason);
    return reader.status;
  }
  // The ticket holds its own references to the keys and values it took; the parsed property
  // list goes before the ticket's XML is made, so that the two are never held at once.
  plist.reset();
  // A ticket that loads saves to a file that loads: its XML (which may be longer than what
  // was read, escaped and indented, or read from binary data) has to fit, with room to spare.
  // Only its length is needed here, found without making the text.
  CFRef<CFMutableDictionaryRef> saved;
  if (OSStatus status = ticketPlist(reader.ticket, saved)) {
    reason = "cannot be saved as XML";
    return status;
  }
  CFIndex length = CFPropertyListGetXMLLength(saved.get());
  saved.reset();
  if (length < 0) {
    reason = "cannot be saved as XML";
    return kPMInvalidTicket;
  }
  if (static_cast<size_t>(length) > kLoadedMaxBytes) {
    reason = "saved as XML it would take more than " + std::to_string(kLoadedMaxBytes) + " bytes";
    return kPMInvalidTicket;
  }
  *newTicket = ticket.release();
  return kPMNoError;
}

}  // namespace

// Writes the ticket as XML property list data, a new object the caller releases.
OSStatus PMTicketCreateXMLData(PMTicketRef ref, CFDataRef* xmlData) {
  if (!xmlData) return kPMInvalidParameter;
  *xmlData = nullptr;
  OpaquePMTicketRef* ticket = PMTicketFromRef(ref);
  if (!ticket) return kPMInvalidTicket;
  return PlatformBase::Guarded<OSStatus>(memFullErr, [&] {
    CFRef<CFDataRef> xml;
    if (OSStatus status = ticketXML(ticket, xml)) return status;
    // More than a ticket file may hold would be written and then refused when it is read.
    if (static_cast<size_t>(CFDataGetLength(xml.get())) > kSavedMaxBytes) return static_cast<OSStatus>(kPMBufferTooSmall);
    *xmlData = xml.release();
    return static_cast<OSStatus>(kPMNoError);
  });
}

// Reads a ticket written by PMTicketCreateXMLData. Anything else is refused as a whole.
OSStatus PMTicketCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData, PMTicketRef* newTicket) {
  return PMTicketCreateFromXMLDataWithError(allocator, xmlData, newTicket, nullptr);
}

// The same, with what was wrong in a new string in errorString.
OSStatus PMTicketCreateFromXMLDataWithError(CFAllocatorRef allocator, CFDataRef xmlData, PMTicketRef* newTicket,
                                            CFStringRef* errorString) {
  if (errorString) *errorString = nullptr;
  if (!newTicket) return kPMInvalidParameter;
  *newTicket = nullptr;
  std::string reason;
  OSStatus status = PlatformBase::Guarded<OSStatus>(memFullErr, [&] { return readTicket(allocator, xmlData, newTicket, reason); });
  if (status != kPMNoError && errorString) {
    if (reason.empty()) reason = "not a ticket";
    *errorString = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(reason.data()),
                                           static_cast<CFIndex>(reason.size()), kCFStringEncodingUTF8, false);
  }
  return status;
}
