// The print-settings ticket of a print session, and integer values in dictionaries.
//
// Threads: main thread only. Ownership: everything is borrowed; nothing is retained or released.
#pragma once

#include <Printing/Printing.h>

PDE_EXTERN_C_BEGIN

// Reads the session's data under key (kPMPrintSettingsTicketKey for the ticket). The session
// keeps a reference there as a 64-bit number, so the out slot is pointer-sized here and the
// number is read whole. Returns the print system's status unchanged (kPMKeyNotFound when the
// session holds nothing under the key) and leaves *outTicket untouched on any failure; paramErr
// for a NULL out slot or data that is not a number. Callers set *outTicket to NULL first.
PDE_EXPORT OSStatus GetTicketFromSession(PMPrintSession printSession, CFStringRef key, PMTicketRef* outTicket);

// Reads the number under key as a CFIndex (32-bit here) into *outValue. False for a NULL
// argument, a missing key or a value that is not a number (*outValue untouched); otherwise
// whether the conversion was exact (the converted value is written either way).
PDE_EXPORT Boolean GetCFIndexFromCFDictionary(CFDictionaryRef dictionary, CFStringRef key, CFIndex* outValue);

// Sets a CFIndex number of value under key, replacing any earlier value. value is a long of the
// platform (32-bit here). Does nothing for a NULL dictionary or key.
PDE_EXPORT void WriteTicketValue(CFMutableDictionaryRef dictionary, CFStringRef key, SInt32 value);

PDE_EXTERN_C_END
