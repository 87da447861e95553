/* The print system stand-in: print sessions, tickets and printers.
 *
 * A print session holds named session data (the print-settings ticket among it) and the current
 * printer. A ticket holds items by key at its top level (integers and C strings, each with the
 * client that set it and a lock flag) and the PPD dictionary (main keyword -> choice). Every
 * object here is a Core Foundation object: PMRetain/PMRelease or CFRetain/CFRelease.
 *
 * Common statuses: a NULL or foreign object gives kPMInvalidTicket, kPMInvalidPrintSession or
 * kPMInvalidParameter; a NULL key kPMInvalidKey; a NULL out-pointer kPMInvalidParameter; client or
 * item indexes other than kPMTopLevel/kPMTopItem kPMInvalidParameter; no memory memFullErr.
 * Out-pointers are cleared first, so a failed call never leaves a stale value.
 *
 * Ticket XML (PMTicketCreateXMLData / PMTicketCreateFromXMLData), a property list whose top level
 * is a dictionary:
 *   "com.apple.ticket.type"  string, the ticket type (required)
 *   "items"                  dictionary, item key -> { "value":  any property list object,
 *                                                      "client": string (required),
 *                                                      "locked": boolean (optional, false) }
 *   "PPDDict"                dictionary, PPD main keyword (string) -> choice (string)
 * "items" and "PPDDict" may be missing (empty). Anything else, or one malformed entry, and the
 * whole data is refused with kPMInvalidTicket. */
#pragma once

#include <CoreFoundation/CoreFoundation.h>

PDE_EXTERN_C_BEGIN

typedef struct OpaquePMPrintSession* PMPrintSession;
typedef struct OpaquePMTicketRef* PMTicketRef;
typedef struct OpaquePMPrinter* PMPrinter;
typedef const void* PMObject;

enum {
  kPMNoError = 0,
  kPMGeneralError = -30870,
  kPMInvalidPrintSession = -30879,
  kPMInvalidPDEContext = -9530,
  kPMInvalidTicket = -9580,
  kPMKeyNotFound = -9589,
  kPMItemIsLocked = -9588,
  kPMBufferTooSmall = -9592,
  kPMInvalidValue = -9593,
  kPMInvalidKey = -9594,
  kPMInvalidParameter = paramErr
};

/* Client and item indexes that name the ticket's own top level. */
enum { kPMTopLevel = 0, kPMTopItem = 0 };
#define kPMUnlocked false
#define kPMLocked true

/* Session data key of the print-settings ticket. */
#define kPMPrintSettingsTicketKey CFSTR("PMPrintSettingsTicket")
#define kPMPrintSettingsTicketType CFSTR("com.apple.printsettingsticket")
/* Printer description type of the PPD file. */
#define kPMPPDDescriptionType CFSTR("PMPPDDescriptionType")

PDE_EXPORT OSStatus PMRetain(PMObject object);
PDE_EXPORT OSStatus PMRelease(PMObject object);

/* Sessions. */
PDE_EXPORT OSStatus PMCreateSession(PMPrintSession* printSession);
/* Session data, borrowed from the session; kPMKeyNotFound when there is none under the key.
 * For the print-settings ticket the data is a CFNumber of type kCFNumberSInt64Type whose value is
 * the ticket's address (read it back with kCFNumberSInt64Type: a 32-bit value would cut it).
 * Setting data under kPMPrintSettingsTicketKey takes only a ticket or such a number naming a
 * ticket that exists (kPMInvalidParameter otherwise) and then does PMSessionSetPrintSettingsTicket.
 * NULL data is refused (kPMInvalidParameter). */
PDE_EXPORT OSStatus PMSessionGetDataFromSession(PMPrintSession printSession, CFStringRef key, CFTypeRef* data);
PDE_EXPORT OSStatus PMSessionSetDataInSession(PMPrintSession printSession, CFStringRef key, CFTypeRef data);
/* Stores the ticket in the session (retained) under kPMPrintSettingsTicketKey; NULL removes it. */
PDE_EXPORT OSStatus PMSessionSetPrintSettingsTicket(PMPrintSession printSession, PMTicketRef ticket);
/* The ticket behind the session's print-settings data, borrowed; NULL when there is none. */
PDE_EXPORT PMTicketRef PMSessionGetPrintSettingsTicket(PMPrintSession printSession);
/* The current printer, borrowed. kPMGeneralError when the session has none. */
PDE_EXPORT OSStatus PMSessionGetCurrentPrinter(PMPrintSession printSession, PMPrinter* currentPrinter);
/* Makes the printer current (retained); NULL leaves the session without one. */
PDE_EXPORT OSStatus PMSessionSetCurrentPrinter(PMPrintSession printSession, PMPrinter printer);
/* 0, or the status of the session's last failed operation. */
PDE_EXPORT OSStatus PMSessionError(PMPrintSession printSession);

/* Printers. name NULL takes printerID; ppdURL may be NULL for a printer without a PPD. */
PDE_EXPORT OSStatus PMPrinterCreate(CFStringRef printerID, CFStringRef name, CFURLRef ppdURL, PMPrinter* printer);
PDE_EXPORT CFStringRef PMPrinterGetID(PMPrinter printer);
PDE_EXPORT CFStringRef PMPrinterGetName(PMPrinter printer);
/* For kPMPPDDescriptionType: a new file URL of the printer's PPD, which the caller releases.
 * kPMKeyNotFound when the printer has none, kPMInvalidParameter for another type. */
PDE_EXPORT OSStatus PMPrinterGetDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef* fileURL);

/* Tickets. */
PDE_EXPORT OSStatus PMTicketCreate(CFAllocatorRef allocator, CFStringRef ticketType, PMTicketRef* newTicket);
PDE_EXPORT CFStringRef PMTicketGetType(PMTicketRef ticket);
/* Reads an integer item. kPMKeyNotFound when the key is absent or holds no integer,
 * kPMInvalidValue for an integer (read from XML) that does not fit 32 bits. */
PDE_EXPORT OSStatus PMTicketGetSInt32(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, SInt32* value);
/* Stores an integer item for the client. kPMItemIsLocked when a locked item is there. */
PDE_EXPORT OSStatus PMTicketSetSInt32(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, SInt32 value, Boolean locked);
/* Reads a text item into buffer as a NUL-terminated string in the encoding. kPMKeyNotFound when
 * absent or not text, kPMBufferTooSmall when it does not fit, kPMInvalidValue when the encoding
 * cannot write it; on every failure with a buffer the buffer holds an empty string. */
PDE_EXPORT OSStatus PMTicketGetCString(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, UInt32 bufferSize,
                                       CFStringEncoding encoding, char* buffer);
/* Stores a text item given in the system encoding (UTF-8). kPMInvalidValue when it is not. */
PDE_EXPORT OSStatus PMTicketSetCString(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, const char* value, Boolean locked);
/* Any item as a property list object, borrowed. */
PDE_EXPORT OSStatus PMTicketGetItem(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, CFTypeRef* item);
/* A locked item refuses PMTicketSet... and PMTicketRemoveItem with kPMItemIsLocked. */
PDE_EXPORT OSStatus PMTicketGetLockedState(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, Boolean* locked);
/* The client that last set the item, borrowed. */
PDE_EXPORT OSStatus PMTicketGetClient(PMTicketRef ticket, CFStringRef key, CFStringRef* clientID);
PDE_EXPORT OSStatus PMTicketRemoveItem(PMTicketRef ticket, CFStringRef key);
/* The keys of the ticket's items in the order they were first set, as a new array of strings. */
PDE_EXPORT CFArrayRef PMTicketCopyKeys(PMTicketRef ticket);
/* The ticket's PPD dictionary, borrowed and mutable: changes made in it apply to the job. */
PDE_EXPORT OSStatus PMTicketGetPPDDict(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFMutableDictionaryRef* ppdDict);
/* The ticket as XML property list data (format above), and back. Reading rejects data that is
 * not a ticket (kPMInvalidTicket) and leaves *ticket NULL. Writing gives kPMInvalidValue when an
 * item or the PPD dictionary holds something a property list cannot, and kPMBufferTooSmall when
 * the XML would be larger than a ticket file may be (PlatformBase::kTicketMaxBytes, 16 MiB), so
 * that what is written can always be read. */
PDE_EXPORT OSStatus PMTicketCreateXMLData(PMTicketRef ticket, CFDataRef* xmlData);
PDE_EXPORT OSStatus PMTicketCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData, PMTicketRef* ticket);
/* This stand-in's own addition: PMTicketCreateFromXMLData that also says why data is refused.
 * Reading refuses, besides malformed tickets, property lists whose values cannot be read exactly
 * (numbers out of range or with trailing characters, dates that are not dates), tickets
 * holding a string (key or value, at any depth) that XML cannot carry, and tickets whose XML
 * would take more than 16 MiB less 64 KiB (room for what the panes add before a save), since
 * such a ticket could not be saved again. On failure, when errorString is not NULL, it receives a new string naming
 * the key or element and the reason (the caller releases it); on success it is set to NULL. */
PDE_EXPORT OSStatus PMTicketCreateFromXMLDataWithError(CFAllocatorRef allocator, CFDataRef xmlData, PMTicketRef* ticket,
                                                       CFStringRef* errorString);

PDE_EXTERN_C_END
