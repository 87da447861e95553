// The printer behind the dialog: a PPD file given on the command line or a CUPS queue (whose PPD
// CUPS supplies), and handing a job to CUPS with the ticket's settings and accounting codes.
#pragma once

#include <Printing/Printing.h>

#include <string>
#include <utility>
#include <vector>

namespace host {

struct PrinterInfo {
  std::string name;       // shown in the dialog: the PPD's ModelName (or NickName)
  std::string id;         // the printer's identifier in the print session
  std::string ppdPath;    // the PPD file the session's printer uses
  bool ppdIsTemporary = false;  // fetched from CUPS into a temporary file: remove when done
  // Where jobs go; empty queue when the printer came from a PPD file alone.
  std::string queue;
  std::string server;     // "" for the default CUPS server
  int port = 0;
  bool encrypted = false;
};

// Opens the PPD with libcups to check it and to learn the printer's name. A PPD that libcups
// refuses gives false with the reason and line.
bool DescribePPDFile(const std::string& path, PrinterInfo& info, std::string& error);

// Finds a CUPS queue by name, or by an ipp:// or ipps:// URI naming /printers/QUEUE or
// /classes/QUEUE on a server, and fetches its PPD into a temporary file.
bool FetchCupsPrinter(const std::string& nameOrURI, PrinterInfo& info, std::string& error);

// Splits an ipp:// or ipps:// printer URI; false when it is not one. The queue name must be a
// plain CUPS name (letters, digits, '-', '_', '.', '@').
bool ParsePrinterURI(const std::string& uri, std::string& server, int& port, std::string& queue, bool& encrypted);

// The job options for the ticket: every PPD choice of its PPD dictionary (keyword=choice) and,
// when accounting is on and the codes are not entered at the device, the accounting codes as
// the IPP job attributes job-accounting-user-id and job-account-id. Values that could break an
// option list (control characters, over-long texts) are left out.
std::vector<std::pair<std::string, std::string>> JobOptionsFromTicket(PMTicketRef ticket);

// Sends the file to the printer's queue with those options. The codes are never logged.
bool SubmitJob(const PrinterInfo& printer, const std::string& file, PMTicketRef ticket, int& jobID, std::string& error);

}  // namespace host
