/* The print system stand-in: print sessions, tickets and printers.
 *
 * A print session holds named session data (the print-settings ticket among it) and the current
 * printer. A ticket holds items by key at its top level (integers and C strings, each with the
 * client that set it and a lock flag) and the PPD dictionary (main keyword -> choice). Every
 * object here is a Core Foundation object: PMRetain/PMRelease or CFRetain/CFRelease. */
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
/* Session data. For the print-settings ticket the data is a CFNumber whose 64-bit value is the
 * ticket's address (a pointer-sized slot); the data is borrowed from the session. */
PDE_EXPORT OSStatus PMSessionGetDataFromSession(PMPrintSession printSession, CFStringRef key, CFTypeRef* data);
PDE_EXPORT OSStatus PMSessionSetDataInSession(PMPrintSession printSession, CFStringRef key, CFTypeRef data);
/* Stores the ticket in the session (retained) under kPMPrintSettingsTicketKey. */
PDE_EXPORT OSStatus PMSessionSetPrintSettingsTicket(PMPrintSession printSession, PMTicketRef ticket);
/* The ticket behind the session's print-settings data, borrowed; NULL when there is none. */
PDE_EXPORT PMTicketRef PMSessionGetPrintSettingsTicket(PMPrintSession printSession);
/* The current printer, borrowed. kPMGeneralError when the session has none. */
PDE_EXPORT OSStatus PMSessionGetCurrentPrinter(PMPrintSession printSession, PMPrinter* currentPrinter);
PDE_EXPORT OSStatus PMSessionSetCurrentPrinter(PMPrintSession printSession, PMPrinter printer);
PDE_EXPORT OSStatus PMSessionError(PMPrintSession printSession);

/* Printers. ppdURL may be NULL for a printer without a PPD. */
PDE_EXPORT OSStatus PMPrinterCreate(CFStringRef printerID, CFStringRef name, CFURLRef ppdURL, PMPrinter* printer);
PDE_EXPORT CFStringRef PMPrinterGetID(PMPrinter printer);
PDE_EXPORT CFStringRef PMPrinterGetName(PMPrinter printer);
/* For kPMPPDDescriptionType: a new file URL of the printer's PPD, which the caller releases.
 * kPMKeyNotFound when the printer has none, kPMInvalidParameter for another type. */
PDE_EXPORT OSStatus PMPrinterGetDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef* fileURL);

/* Tickets. */
PDE_EXPORT OSStatus PMTicketCreate(CFAllocatorRef allocator, CFStringRef ticketType, PMTicketRef* newTicket);
PDE_EXPORT CFStringRef PMTicketGetType(PMTicketRef ticket);
/* Reads an integer item. kPMKeyNotFound when the key is absent or holds no integer. */
PDE_EXPORT OSStatus PMTicketGetSInt32(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, SInt32* value);
/* Stores an integer item for the client. kPMItemIsLocked when a locked item is there. */
PDE_EXPORT OSStatus PMTicketSetSInt32(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, SInt32 value, Boolean locked);
/* Reads a text item into buffer as a NUL-terminated string in the encoding. kPMKeyNotFound when
 * absent, kPMBufferTooSmall when it does not fit (the buffer then holds an empty string). */
PDE_EXPORT OSStatus PMTicketGetCString(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, UInt32 bufferSize,
                                       CFStringEncoding encoding, char* buffer);
/* Stores a text item given in the system encoding (UTF-8). kPMInvalidValue when it is not. */
PDE_EXPORT OSStatus PMTicketSetCString(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, const char* value, Boolean locked);
/* Any item as a property list object, borrowed. */
PDE_EXPORT OSStatus PMTicketGetItem(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, CFTypeRef* item);
PDE_EXPORT OSStatus PMTicketGetLockedState(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFStringRef key, Boolean* locked);
PDE_EXPORT OSStatus PMTicketGetClient(PMTicketRef ticket, CFStringRef key, CFStringRef* clientID);
PDE_EXPORT OSStatus PMTicketRemoveItem(PMTicketRef ticket, CFStringRef key);
/* The keys of the ticket's items, as a new array of strings. */
PDE_EXPORT CFArrayRef PMTicketCopyKeys(PMTicketRef ticket);
/* The ticket's PPD dictionary, borrowed and mutable: changes made in it apply to the job. */
PDE_EXPORT OSStatus PMTicketGetPPDDict(PMTicketRef ticket, UInt32 clientIndex, UInt32 itemIndex, CFMutableDictionaryRef* ppdDict);
/* The ticket as XML property list data, and back. Reading rejects data that is not a ticket
 * (kPMInvalidTicket) and leaves *ticket NULL. */
PDE_EXPORT OSStatus PMTicketCreateXMLData(PMTicketRef ticket, CFDataRef* xmlData);
PDE_EXPORT OSStatus PMTicketCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData, PMTicketRef* ticket);

PDE_EXTERN_C_END
