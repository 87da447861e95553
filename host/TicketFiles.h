// Reading and writing print-settings tickets as XML property list files.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include <string>

namespace host {

// Reads a ticket written by PMTicketCreateXMLData. On failure returns null with a one-line
// reason (no such file, not a ticket, not a print-settings ticket).
CFRef<PMTicketRef> ReadTicketFile(const std::string& path, std::string& error);

// Writes the ticket's XML to path through a temporary file beside it and a rename, so that a
// failure leaves any earlier file whole and no half-written one. The file is readable by its
// owner only, since the ticket carries the job's accounting codes.
bool WriteTicketFile(PMTicketRef ticket, const std::string& path, std::string& error);

}  // namespace host
