// Reading and writing print-settings tickets as XML property list files.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include <string>

namespace host {

// Reads a ticket written by PMTicketCreateXMLData. On failure returns null with a one-line
// reason (no such file, not a regular file, too large, not a ticket, not a print-settings
// ticket).
CFRef<PMTicketRef> ReadTicketFile(const std::string& path, std::string& error);

// Writes the ticket's XML to path by the platform's policy for replacing files
// (PlatformBase/AtomicFile.h): a failure, or the process being killed, leaves any earlier file
// whole and no half-written one; a link is written through; a device, FIFO or folder is refused.
// A new file is readable by its owner only, since the ticket carries the job's accounting codes;
// an existing one keeps its mode and owner.
bool WriteTicketFile(PMTicketRef ticket, const std::string& path, std::string& error);

}  // namespace host
