// Print sessions: session data, the print-settings ticket and the current printer.
#include "PrintingObjects.h"

#include <cstdint>
#include <new>

namespace {

bool isString(CFTypeRef ref) { return ref && CFGetTypeID(ref) == CFStringGetTypeID(); }

// The ticket that session data for the print-settings key names: a ticket object itself, or a
// number holding the address of a ticket that exists. NULL for anything else.
PMTicketRef ticketNamedBy(CFTypeRef data) {
  if (PMTicketFromRef(static_cast<PMTicketRef>(const_cast<void*>(data)))) return static_cast<PMTicketRef>(const_cast<void*>(data));
  if (!data || CFGetTypeID(data) != CFNumberGetTypeID()) return nullptr;
  SInt64 address = 0;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(data), kCFNumberSInt64Type, &address)) return nullptr;
  const void* pointer = reinterpret_cast<const void*>(static_cast<intptr_t>(address));
  return PMTicketIsLive(pointer) ? static_cast<PMTicketRef>(const_cast<void*>(pointer)) : nullptr;
}

}  // namespace

void PMRegisterTypeNames() {
  static const bool registered = [] {
    CFRuntimeRegisterTypeName(kPMRuntimeIDPrintSession, "PMPrintSession");
    CFRuntimeRegisterTypeName(kPMRuntimeIDTicket, "PMTicket");
    CFRuntimeRegisterTypeName(kPMRuntimeIDPrinter, "PMPrinter");
    return true;
  }();
  (void)registered;
}

std::string OpaquePMPrintSession::describe() const {
  return std::string("<PMPrintSession") + (ticket ? " with ticket" : "") + (printer ? " with printer" : "") + ">";
}

OpaquePMPrintSession* PMSessionFromRef(PMPrintSession session) {
  return CFIsType(session, kPMRuntimeIDPrintSession) ? static_cast<OpaquePMPrintSession*>(CFMutableObjectFrom(session))
                                                     : nullptr;
}

// Drops a reference to any print system object.
OSStatus PMRelease(PMObject object) {
  if (!object) return kPMInvalidParameter;
  CFRelease(object);
  return kPMNoError;
}

// Adds a reference to any print system object.
OSStatus PMRetain(PMObject object) {
  if (!object) return kPMInvalidParameter;
  CFRetain(object);
  return kPMNoError;
}

// Creates a session without data, ticket or printer.
OSStatus PMCreateSession(PMPrintSession* printSession) {
  if (!printSession) return kPMInvalidParameter;
  *printSession = nullptr;
  PMRegisterTypeNames();
  CFRef<PMPrintSession> made(new (std::nothrow) OpaquePMPrintSession());
  OpaquePMPrintSession* session = PMSessionFromRef(made.get());
  if (!session) return memFullErr;
  session->data.reset(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks));
  if (!session->data) return memFullErr;
  *printSession = made.release();
  return kPMNoError;
}

// The session data under key, borrowed.
OSStatus PMSessionGetDataFromSession(PMPrintSession printSession, CFStringRef key, CFTypeRef* data) {
  if (!data) return kPMInvalidParameter;
  *data = nullptr;
  OpaquePMPrintSession* session = PMSessionFromRef(printSession);
  if (!session) return kPMInvalidPrintSession;
  if (!isString(key)) return kPMInvalidKey;
  CFTypeRef value = CFDictionaryGetValue(session->data.get(), key);
  if (!value) return kPMKeyNotFound;
  *data = value;
  return kPMNoError;
}

// Stores session data. Under the print-settings key only something that names a ticket is taken.
OSStatus PMSessionSetDataInSession(PMPrintSession printSession, CFStringRef key, CFTypeRef data) {
  OpaquePMPrintSession* session = PMSessionFromRef(printSession);
  if (!session) return kPMInvalidPrintSession;
  if (!isString(key)) return kPMInvalidKey;
  if (!data) return kPMInvalidParameter;
  if (CFEqual(key, kPMPrintSettingsTicketKey)) {
    PMTicketRef ticket = ticketNamedBy(data);
    return ticket ? PMSessionSetPrintSettingsTicket(printSession, ticket) : kPMInvalidParameter;
  }
  CFDictionarySetValue(session->data.get(), key, data);
  return kPMNoError;
}

// Makes the ticket the session's print-settings ticket; NULL removes it.
OSStatus PMSessionSetPrintSettingsTicket(PMPrintSession printSession, PMTicketRef ticket) {
  OpaquePMPrintSession* session = PMSessionFromRef(printSession);
  if (!session) return kPMInvalidPrintSession;
  if (!ticket) {
    CFDictionaryRemoveValue(session->data.get(), kPMPrintSettingsTicketKey);
    session->ticket.reset();
    return kPMNoError;
  }
  if (!PMTicketFromRef(ticket)) return kPMInvalidTicket;
  // The address goes into a 64-bit number: a 32-bit one would cut it here.
  SInt64 address = static_cast<SInt64>(reinterpret_cast<intptr_t>(ticket));
  CFRef<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &address));
  if (!number) return memFullErr;
  session->ticket = CFRef<PMTicketRef>::retain(ticket);
  CFDictionarySetValue(session->data.get(), kPMPrintSettingsTicketKey, number.get());
  return kPMNoError;
}

// The session's print-settings ticket, borrowed.
PMTicketRef PMSessionGetPrintSettingsTicket(PMPrintSession printSession) {
  OpaquePMPrintSession* session = PMSessionFromRef(printSession);
  return session ? session->ticket.get() : nullptr;
}

// The current printer, borrowed.
OSStatus PMSessionGetCurrentPrinter(PMPrintSession printSession, PMPrinter* currentPrinter) {
  if (!currentPrinter) return kPMInvalidParameter;
  *currentPrinter = nullptr;
  OpaquePMPrintSession* session = PMSessionFromRef(printSession);
  if (!session) return kPMInvalidPrintSession;
  if (!session->printer) return kPMGeneralError;
  *currentPrinter = session->printer.get();
  return kPMNoError;
}

// Makes the printer current (retained); NULL leaves the session without one.
OSStatus PMSessionSetCurrentPrinter(PMPrintSession printSession, PMPrinter printer) {
  OpaquePMPrintSession* session = PMSessionFromRef(printSession);
  if (!session) return kPMInvalidPrintSession;
  if (printer && !PMPrinterFromRef(printer)) return kPMInvalidParameter;
  session->printer = CFRef<PMPrinter>::retain(printer);
  return kPMNoError;
}

// The status of the session's last failed operation, 0 when none failed.
OSStatus PMSessionError(PMPrintSession printSession) {
  OpaquePMPrintSession* session = PMSessionFromRef(printSession);
  return session ? session->error : kPMInvalidPrintSession;
}
