// The printer behind the dialog: a PPD file given on the command line or a CUPS queue (whose PPD
// CUPS supplies), and handing a job to CUPS with the ticket's settings and accounting codes.
// Each topic is a unit of its own: PrinterDescription.cpp (DescribePPDFile, FetchCupsPrinter),
// PrinterURI.cpp (ParsePrinterURI), JobOptions.cpp (JobOptionsFromTicket), AccountingPlan.cpp
// (the codes, PlanAccounting, HideCodes, AccountingRefusal), CoreCheck.cpp (core files),
// JobSubmission.cpp (QueryPrinterAccounting, SubmitJob); CupsCommon.h is what they share.
#pragma once

#include "Transcript.h"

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
  std::string uri;        // the ipp:// or ipps:// URI when --printer gave one
};

// Opens the PPD with libcups to check it and to learn the printer's name: a regular file of at
// most the PPD limit that may be gzip-compressed, unpacked within that limit too (the same
// reader as the support library's). A file refused for that, or a PPD that libcups refuses,
// gives false with the reason (and line).
bool DescribePPDFile(const std::string& path, PrinterInfo& info, std::string& error);

// Finds a CUPS queue by name, or by an ipp:// or ipps:// URI naming /printers/QUEUE or
// /classes/QUEUE on a server, and fetches its PPD into a temporary file.
bool FetchCupsPrinter(const std::string& nameOrURI, PrinterInfo& info, std::string& error);

// Splits an ipp:// or ipps:// printer URI; false when it is not one. The queue name must be a
// plain CUPS name (letters, digits, '-', '_', '.', '@').
bool ParsePrinterURI(const std::string& uri, std::string& server, int& port, std::string& queue, bool& encrypted);

// The job options for the ticket: every PPD choice of its PPD dictionary (keyword=choice).
// Values that could break an option list (control characters, over-long texts) are left out.
// The accounting codes are never among them: they go as typed job attributes (below).
std::vector<std::pair<std::string, std::string>> JobOptionsFromTicket(PMTicketRef ticket);

// The accounting codes of a job as the ticket holds them after the pane's Sync. The buffers
// are cleared when the record goes away; it cannot be copied, so the codes exist once.
struct AccountingCodes {
  bool on = false;  // the ticket holds the job's codes (mode 2, 3 or 9, not entered at the device)
  SInt32 accountType = 1;
  char userID[80] = "";   // empty, or printable text that fits an IPP name
  char accountID[80] = "";
  // Why the ticket's code cannot go as an IPP name (its buffer is then empty); null when it can,
  // or when the ticket holds none. Says what is wrong with the text, never the text.
  const char* userIDRefused = nullptr;
  const char* accountIDRefused = nullptr;
  AccountingCodes() = default;
  AccountingCodes(const AccountingCodes&) = delete;
  AccountingCodes& operator=(const AccountingCodes&) = delete;
  ~AccountingCodes();
};

// Reads the codes from the ticket as the pane's Sync left them: on for accounting systems 2, 3 and
// 9 unless the pane wrote its default codes while an auxiliary device takes the codes (keys Prm
// 0, FDI and EAD not 0). A code that an IPP name cannot carry (a control character, more than 79
// bytes) is left empty and its refusal says why; it is never quietly dropped.
void ReadAccountingCodes(PMTicketRef ticket, AccountingCodes& codes);

// The IPP keyword of an account type: "general" for 2, "group" for 3, none (the printer's own
// default) for 1 and anything else.
const char* AccountTypeKeyword(SInt32 accountType);

// What a printer says about accounting, read with Get-Printer-Attributes. A -supported
// attribute that is absent counts as "not taken" for the two codes; job-account-type-supported
// absent means the printer lists no types (CUPS does not), and then any type is sent.
struct PrinterAccounting {
  bool takesAccountID = false;     // job-account-id-supported is true
  bool takesUserID = false;        // job-accounting-user-id-supported is true
  bool listsAccountTypes = false;  // job-account-type-supported is present
  std::vector<std::string> accountTypes;
  std::vector<std::string> mandatory;  // printer-mandatory-job-attributes
};

// The accounting attributes a job carries and the transcript's warnings about them: a code the
// printer does not take is not sent, and a printer that requires an accounting attribute of a
// job without accounting is named. A code that the printer takes but that cannot be sent stops
// the job: refusal says which code and why. Warnings and refusals name codes, never their text.
struct AccountingPlan {
  bool sendUserID = false;
  bool sendAccountID = false;
  const char* accountType = nullptr;  // the keyword to send, or none
  std::vector<std::string> warnings;  // texts of "warning:" lines
  std::string refusal;                // empty, or why the job cannot go, in sentences
};
AccountingPlan PlanAccounting(const AccountingCodes& codes, const PrinterAccounting& printer, const std::string& queue);

// The text with the job's codes replaced by "(hidden)": for messages that come from the server,
// which could quote what it was sent. Every stretch of text that an occurrence of either code
// covers, overlapping ones included, becomes one "(hidden)".
std::string HideCodes(std::string text, const AccountingCodes& codes);

// The memory check of the tests: with PDE_HOST_TEST_CORE_AT_EXIT set to "stop" or "abort" the
// host, once everything is torn down, lets itself be dumped and stops (SIGSTOP, for a debugger's
// gcore) or aborts (a core file from the kernel), so that a test can look for codes left in its
// memory. Never set outside tests.
enum class CoreCheck { None, Stop, Abort };
CoreCheck CoreCheckAsked();

// Keeps the codes held in memory out of core files: no core dump (RLIMIT_CORE 0) and a process
// that is not dumpable (which also keeps other processes of the user from reading its memory).
// Called once at start-up, before a ticket or the pane can hold a code; false if either failed.
// With a memory check asked for, the hard limit is kept so that the check's dump can happen.
bool KeepSecretsOutOfCoreFiles(CoreCheck check = CoreCheck::None);

// Carries out the memory check asked for, just before the host exits: dumpable again, core
// files up to the hard limit, a debugger of the user allowed to attach, then the stop (the host
// goes on when continued) or the abort. Nothing for CoreCheck::None.
void OfferCoreForCheck(CoreCheck check);

// Asks the printer's CUPS server what the queue says about accounting.
bool QueryPrinterAccounting(const PrinterInfo& printer, PrinterAccounting& accounting, std::string& error);

// Why a job with this ticket cannot go to the printer, as the plan's refusal says (a code the
// printer takes that cannot be sent); "" when it can. Asked before the ticket is used, so that
// the Print stops with nothing saved or sent.
std::string AccountingRefusal(PMTicketRef ticket, const PrinterAccounting& printer, const std::string& queue);

// Sends the file to the printer's queue through libcups' destination API, with the ticket's PPD
// choices as options and, when accounting is on for the job, the codes as the job attributes
// job-accounting-user-id and job-account-id (names) and job-account-type (keyword), as far as
// the printer takes them; the plan's warnings go to the transcript first. A plan that refuses
// the job sends nothing and gives false with its refusal. A job the server refuses gives false
// with the server's message (codes hidden). The codes are never logged.
bool SubmitJob(const PrinterInfo& printer, const PrinterAccounting& accounting, const std::string& file,
               PMTicketRef ticket, Transcript& transcript, int& jobID, std::string& error);

}  // namespace host
