// Tickets: top-level items with client and lock, and the PPD dictionary.
#include "PrintingObjects.h"

#include <PlatformBase/Guard.h>

#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>

namespace {

// Addresses of the tickets that exist, so that a number claiming to be a ticket can be checked.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_set<const void*>& registry() {
  static std::unordered_set<const void*> live;
  return live;
}

// Adds the ticket to the registry; false when there is no memory for it.
bool registerTicket(const OpaquePMTicketRef* ticket) {
  return PlatformBase::Guarded<bool>(false, [&]() -> bool {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(ticket);
    return true;
  });
}

bool isString(CFTypeRef ref) { return ref && CFGetTypeID(ref) == CFStringGetTypeID(); }

// The item under key when the arguments name one at the ticket's top level; status otherwise.
OSStatus lookUp(PMTicketRef ref, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, PMTicketItem** found) {
  OpaquePMTicketRef* ticket = PMTicketFromRef(ref);
  if (!ticket) return kPMInvalidTicket;
  if (!isString(key)) return kPMInvalidKey;
  if (clientIndex != kPMTopLevel || itemIndex != kPMTopItem) return kPMInvalidParameter;
  *found = ticket->items.find(key);
  return *found ? kPMNoError : kPMKeyNotFound;
}

// Stores value under key for the client, unless a locked item is there. Takes its own
// references to every argument.
OSStatus storeItem(PMTicketRef ref, CFStringRef clientID, CFStringRef key, CFTypeRef value, Boolean locked) {
  OpaquePMTicketRef* ticket = PMTicketFromRef(ref);
  if (!ticket) return kPMInvalidTicket;
  if (!isString(key)) return kPMInvalidKey;
  if (!isString(clientID) || !value) return kPMInvalidParameter;
  if (PMTicketItem* item = ticket->items.find(key)) {
    if (item->locked) return kPMItemIsLocked;
    item->value = CFRef<CFTypeRef>::retain(value);
    item->client = CFRef<CFStringRef>::retain(clientID);
    item->locked = locked != 0;
    return kPMNoError;
  }
  return PlatformBase::Guarded<OSStatus>(memFullErr, [&]() -> OSStatus {
    ticket->items.append(PMTicketItem{CFRef<CFStringRef>::retain(key), CFRef<CFTypeRef>::retain(value),
                                      CFRef<CFStringRef>::retain(clientID), locked != 0});
    return kPMNoError;
  });
}

}  // namespace

PMTicketItems::PMTicketItems() = default;

size_t PMTicketItems::KeyHash::operator()(CFStringRef key) const { return CFHash(key); }

bool PMTicketItems::KeyEqual::operator()(CFStringRef a, CFStringRef b) const { return a == b || CFEqual(a, b); }

PMTicketItem* PMTicketItems::find(CFStringRef key) {
  auto found = byKey_.find(key);
  return found == byKey_.end() ? nullptr : &*found->second;
}

void PMTicketItems::append(PMTicketItem item) {
  order_.push_back(std::move(item));
  auto added = std::prev(order_.end());
  try {
    byKey_.emplace(added->key.get(), added);
  } catch (...) {
    order_.pop_back();
    throw;
  }
}

bool PMTicketItems::erase(CFStringRef key) {
  auto found = byKey_.find(key);
  if (found == byKey_.end()) return false;
  auto item = found->second;
  byKey_.erase(found);
  order_.erase(item);
  return true;
}

OpaquePMTicketRef::OpaquePMTicketRef() = default;

OpaquePMTicketRef::~OpaquePMTicketRef() {
  if (!registered) return;
  std::lock_guard<std::mutex> lock(registryMutex());
  registry().erase(this);
}

std::string OpaquePMTicketRef::describe() const {
  return "<PMTicket " + PMDescribeString(type.get()) + ", " + std::to_string(items.size()) + " items>";
}

OpaquePMTicketRef* PMTicketFromRef(PMTicketRef ticket) {
  return CFIsType(ticket, kPMRuntimeIDTicket) ? static_cast<OpaquePMTicketRef*>(CFMutableObjectFrom(ticket)) : nullptr;
}

bool PMTicketIsLive(const void* address) {
  if (!address) return false;
  std::lock_guard<std::mutex> lock(registryMutex());
  return registry().count(address) != 0;
}

std::string PMDescribeString(CFStringRef string) {
  if (!string) return "(null)";
  if (const char* direct = CFStringGetCStringPtr(string, kCFStringEncodingUTF8)) return direct;
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::string text(static_cast<size_t>(size), '\0');
  if (!CFStringGetCString(string, text.data(), size, kCFStringEncodingUTF8)) return "?";
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Creates an empty ticket of the type with an empty PPD dictionary.
OSStatus PMTicketCreate(CFAllocatorRef, CFStringRef ticketType, PMTicketRef* newTicket) {
  if (!newTicket) return kPMInvalidParameter;
  *newTicket = nullptr;
  if (!isString(ticketType)) return kPMInvalidParameter;
  PMRegisterTypeNames();
  CFRef<PMTicketRef> made(new (std::nothrow) OpaquePMTicketRef());
  OpaquePMTicketRef* ticket = PMTicketFromRef(made.get());
  if (!ticket) return memFullErr;
  ticket->type = CFRef<CFStringRef>::retain(ticketType);
  ticket->ppdDict.reset(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks));
  if (!ticket->ppdDict || !registerTicket(ticket)) return memFullErr;
  ticket->registered = true;
  *newTicket = made.release();
  return kPMNoError;
}

// The ticket's type, borrowed; NULL for something that is not a ticket.
CFStringRef PMTicketGetType(PMTicketRef ref) {
  OpaquePMTicketRef* ticket = PMTicketFromRef(ref);
  return ticket ? ticket->type.get() : nullptr;
}

// Reads an integer item that fits 32 bits.
OSStatus PMTicketGetSInt32(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, SInt32* value) {
  if (!value) return kPMInvalidParameter;
  PMTicketItem* item = nullptr;
  if (OSStatus status = lookUp(ticket, clientIndex, itemIndex, key, &item)) return status;
  CFTypeRef stored = item->value.get();
  if (CFGetTypeID(stored) != CFNumberGetTypeID() || CFNumberIsFloatType(static_cast<CFNumberRef>(stored)))
    return kPMKeyNotFound;
  SInt32 result = 0;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(stored), kCFNumberSInt32Type, &result)) return kPMInvalidValue;
  *value = result;
  return kPMNoError;
}

// Stores an integer item for the client.
OSStatus PMTicketSetSInt32(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, SInt32 value, Boolean locked) {
  if (!PMTicketFromRef(ticket)) return kPMInvalidTicket;
  CFRef<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value));
  if (!number) return memFullErr;
  return storeItem(ticket, clientID, key, number.get(), locked);
}

// Copies a text item into the caller's buffer in the encoding; empty buffer on any failure.
OSStatus PMTicketGetCString(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, UInt32 bufferSize,
                            CFStringEncoding encoding, char* buffer) {
  if (!buffer || bufferSize == 0) return kPMInvalidParameter;
  buffer[0] = '\0';
  PMTicketItem* item = nullptr;
  if (OSStatus status = lookUp(ticket, clientIndex, itemIndex, key, &item)) return status;
  if (!isString(item->value.get())) return kPMKeyNotFound;
  CFStringRef text = static_cast<CFStringRef>(item->value.get());
  // Tell a text that cannot be written in the encoding from one that is merely too long.
  CFRef<CFDataRef> bytes(CFStringCreateExternalRepresentation(kCFAllocatorDefault, text, encoding, 0));
  if (!bytes) return kPMInvalidValue;
  size_t length = static_cast<size_t>(CFDataGetLength(bytes.get()));
  if (length >= bufferSize) return kPMBufferTooSmall;
  if (length > 0) std::memcpy(buffer, CFDataGetBytePtr(bytes.get()), length);
  buffer[length] = '\0';
  return kPMNoError;
}

// Stores a text item given in UTF-8 for the client.
OSStatus PMTicketSetCString(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, const char* value, Boolean locked) {
  if (!PMTicketFromRef(ticket)) return kPMInvalidTicket;
  if (!value) return kPMInvalidParameter;
  CFRef<CFStringRef> text(CFStringCreateWithCString(kCFAllocatorDefault, value, kCFStringEncodingUTF8));
  if (!text) return kPMInvalidValue;
  return storeItem(ticket, clientID, key, text.get(), locked);
}

// Any item's value, borrowed.
OSStatus PMTicketGetItem(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, CFTypeRef* value) {
  if (!value) return kPMInvalidParameter;
  *value = nullptr;
  PMTicketItem* item = nullptr;
  if (OSStatus status = lookUp(ticket, clientIndex, itemIndex, key, &item)) return status;
  *value = item->value.get();
  return kPMNoError;
}

// Whether the item is locked.
OSStatus PMTicketGetLockedState(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, Boolean* locked) {
  if (!locked) return kPMInvalidParameter;
  PMTicketItem* item = nullptr;
  if (OSStatus status = lookUp(ticket, clientIndex, itemIndex, key, &item)) return status;
  *locked = item->locked;
  return kPMNoError;
}

// The client that last set the item, borrowed.
OSStatus PMTicketGetClient(PMTicketRef ticket, CFStringRef key, CFStringRef* clientID) {
  if (!clientID) return kPMInvalidParameter;
  *clientID = nullptr;
  PMTicketItem* item = nullptr;
  if (OSStatus status = lookUp(ticket, kPMTopLevel, kPMTopItem, key, &item)) return status;
  *clientID = item->client.get();
  return kPMNoError;
}

// Removes an unlocked item.
OSStatus PMTicketRemoveItem(PMTicketRef ref, CFStringRef key) {
  PMTicketItem* item = nullptr;
  if (OSStatus status = lookUp(ref, kPMTopLevel, kPMTopItem, key, &item)) return status;
  if (item->locked) return kPMItemIsLocked;
  PMTicketFromRef(ref)->items.erase(key);
  return kPMNoError;
}

// The item keys in the order they were first set, as a new array.
CFArrayRef PMTicketCopyKeys(PMTicketRef ref) {
  OpaquePMTicketRef* ticket = PMTicketFromRef(ref);
  if (!ticket) return nullptr;
  CFMutableArrayRef keys = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (!keys) return nullptr;
  for (const PMTicketItem& item : ticket->items) CFArrayAppendValue(keys, item.key.get());
  return keys;
}

// The ticket's own PPD dictionary, borrowed and mutable.
OSStatus PMTicketGetPPDDict(PMTicketRef ref, UInt32 clientIndex, UInt32 itemIndex, CFMutableDictionaryRef* ppdDict) {
  if (!ppdDict) return kPMInvalidParameter;
  *ppdDict = nullptr;
  OpaquePMTicketRef* ticket = PMTicketFromRef(ref);
  if (!ticket) return kPMInvalidTicket;
  if (clientIndex != kPMTopLevel || itemIndex != kPMTopItem) return kPMInvalidParameter;
  *ppdDict = ticket->ppdDict.get();
  return kPMNoError;
}
