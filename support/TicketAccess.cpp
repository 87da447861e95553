// The session's print-settings ticket and integer values in dictionaries.
#include <Support/TicketAccess.h>

#include <CoreFoundation/CFRef.h>

#include <cstdint>

extern "C" {

// Reads a ticket reference kept as a number in a print session, and reads and writes CFIndex
// numbers in dictionaries, checking a value's type before casting it.
OSStatus GetTicketFromSession(PMPrintSession printSession, CFStringRef key, PMTicketRef* outTicket) {
  if (!outTicket) return paramErr;
  CFTypeRef data = nullptr;
  OSStatus status = PMSessionGetDataFromSession(printSession, key, &data);
  if (status != noErr) return status;
  // Missing data counts as success but leaves *outTicket untouched, so the caller must initialise
  // it.
  if (!data) return noErr;
  if (CFGetTypeID(data) != CFNumberGetTypeID()) return paramErr;
  // The reference is stored as a 64-bit number: a 32-bit read would cut it.
  SInt64 address = 0;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(data), kCFNumberSInt64Type, &address)) return paramErr;
  *outTicket = reinterpret_cast<PMTicketRef>(static_cast<intptr_t>(address));
  return noErr;
}

Boolean GetCFIndexFromCFDictionary(CFDictionaryRef dictionary, CFStringRef key, CFIndex* outValue) {
  if (!dictionary || !key || !outValue) return false;
  CFTypeRef value = CFDictionaryGetValue(dictionary, key);
  if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return false;
  // A value that does not convert exactly, such as 2.5, gives false, though *outValue may already
  // hold an approximation.
  return CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberCFIndexType, outValue);
}

void WriteTicketValue(CFMutableDictionaryRef dictionary, CFStringRef key, SInt32 value) {
  if (!dictionary || !key) return;
  // CFNumberCreate reads a whole CFIndex through the pointer, which is wider than SInt32 in 64-bit
  // builds.
  CFIndex index = value;
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberCFIndexType, &index));
  if (number) CFDictionarySetValue(dictionary, key, number.get());
}

}  // extern "C"
