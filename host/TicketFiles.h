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
// The file is readable by its owner only, since the ticket carries the job's accounting codes: a
// new one is made 0600, and an existing one keeps its owner but becomes 0600 too. When that took
// access away from others, a line on standard error says so ("pde-host: the ticket PATH was open
// to others (mode 0644); it is 0600 now, ...").
bool WriteTicketFile(PMTicketRef ticket, const std::string& path, std::string& error);

}  // namespace host
