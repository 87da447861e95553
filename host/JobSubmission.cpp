// Jobs handed to CUPS: what a printer says about accounting, and the submission of a file with
// the ticket's options and the job's codes.
#include "CupsCommon.h"

#include "Transcript.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <strings.h>

namespace host {

namespace {

struct DestFreer {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoFreer {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct IppFreer {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppFreer>;

// Connect and read timeouts of every request, in milliseconds: a server that stops answering
// ends the request instead of stalling the dialog.
constexpr int kConnectTimeoutMs = 30000;

// The printer as a libcups destination with a connection to its server.
struct Destination {
  std::unique_ptr<cups_dest_t, DestFreer> dest;
  HttpConnection http;  // null: libcups' connection to the default server
  std::unique_ptr<cups_dinfo_t, DestInfoFreer> info;
  std::string uri;       // the queue's printer-uri on that server
  std::string resource;  // its path there, where requests go
};

bool openDestination(const PrinterInfo& printer, Destination& d, std::string& error) {
  if (printer.queue.empty()) {
    error = "--submit needs a CUPS printer (--printer NAME|URI)";
    return false;
  }
  d.dest.reset(printer.uri.empty() ? cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.queue.c_str(), nullptr)
                                   : cupsGetDestWithURI(printer.queue.c_str(), printer.uri.c_str()));
  if (!d.dest) {
    error = "no CUPS printer " + printer.queue + ": " + lastError();
    return false;
  }
  cups_dest_t* dest = d.dest.get();
  const char* uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  d.uri = uri ? uri : printer.uri;
  if (!printer.uri.empty()) {
    // A destination made from a URI names it only as its device URI, which libcups does not
    // connect to: the URI is also the printer's own. Its requests go on a connection of its own.
    if (!uri) dest->num_options = cupsAddOption("printer-uri-supported", d.uri.c_str(), dest->num_options, &dest->options);
    char resource[1024] = "";
    d.http.reset(cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, kConnectTimeoutMs, nullptr, resource, sizeof resource,
                                 nullptr, nullptr));
    if (!d.http) {
      error = "cannot reach the print server of " + printer.queue + ": " + lastError();
      return false;
    }
    httpSetTimeout(d.http.get(), kConnectTimeoutMs / 1000.0, nullptr, nullptr);
    d.resource = resource;
  } else {
    // A queue of the default server goes through libcups' own connection to it, which reaches
    // the server the way cupsGetNamedDest did (CUPS_SERVER, client.conf or the local socket).
    char scheme[32], user[256], host[256], resource[1024] = "";
    int port = 0;
    if (d.uri.empty() || httpSeparateURI(HTTP_URI_CODING_ALL, d.uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                                         host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
      error = "CUPS names no printer URI for " + printer.queue;
      return false;
    }
    d.resource = resource;
  }
  d.info.reset(cupsCopyDestInfo(d.http.get(), d.dest.get()));
  if (!d.info) {
    error = "cannot read the attributes of printer " + printer.queue + ": " + lastError();
    return false;
  }
  return true;
}

std::vector<std::string> stringsOf(ipp_attribute_t* attribute) {
  std::vector<std::string> values;
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i)
    if (const char* text = ippGetString(attribute, i, nullptr)) values.emplace_back(text);
  return values;
}

bool isTrue(ipp_attribute_t* attribute) {
  return attribute && ippGetValueTag(attribute) == IPP_TAG_BOOLEAN && ippGetBoolean(attribute, 0);
}

// The ticket's two codes added to the job's options, by the plan; libcups types both as names.
int addAccountingOptions(const AccountingCodes& codes, const AccountingPlan& plan, int count, cups_option_t** options) {
  if (plan.sendUserID) count = cupsAddOption("job-accounting-user-id", codes.userID, count, options);
  if (plan.sendAccountID) count = cupsAddOption("job-account-id", codes.accountID, count, options);
  return count;
}

// Frees the options, first clearing their values: the codes' copies do not outlive the job.
struct OptionList {
  int count = 0;
  cups_option_t* options = nullptr;
  ~OptionList() {
    for (int i = 0; i < count; ++i)
      if (options[i].value) explicit_bzero(options[i].value, std::strlen(options[i].value));
    cupsFreeOptions(count, options);
  }
};

// Creates the job: Create-Job with the options encoded as libcups encodes them for
// cupsCreateDestJob, and the account type as a keyword. cupsCreateDestJob itself cannot be used
// for this: it types every option it does not know, job-account-type among them, as a name.
// Answers the job's ID, or 0 with the server's message in cupsLastErrorString().
int createJob(Destination& d, const std::string& title, const OptionList& list, const char* accountType) {
  IppMessage request(ippNewRequest(IPP_OP_CREATE_JOB));
  ipp_t* r = request.get();
  ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, d.uri.c_str());
  ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  cupsEncodeOptions2(r, list.count, list.options, IPP_TAG_OPERATION);
  cupsEncodeOptions2(r, list.count, list.options, IPP_TAG_JOB);
  if (accountType) ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-account-type", nullptr, accountType);
  IppMessage response(cupsDoRequest(d.http.get(), request.release(), d.resource.c_str()));
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return 0;
  ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
  return id ? ippGetInteger(id, 0) : 0;
}

}  // namespace

bool QueryPrinterAccounting(const PrinterInfo& printer, PrinterAccounting& accounting, std::string& error) {
  accounting = PrinterAccounting{};
  Destination d;
  if (!openDestination(printer, d, error)) return false;
  IppMessage request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, d.uri.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const wanted[] = {"job-account-id-supported", "job-accounting-user-id-supported",
                                       "job-account-type-supported", "printer-mandatory-job-attributes"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
  IppMessage response(cupsDoRequest(d.http.get(), request.release(), d.resource.c_str()));
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
    error = "cannot ask printer " + printer.queue + " about accounting: " + lastError();
    return false;
  }
  ipp_t* r = response.get();
  accounting.takesAccountID = isTrue(ippFindAttribute(r, "job-account-id-supported", IPP_TAG_ZERO));
  accounting.takesUserID = isTrue(ippFindAttribute(r, "job-accounting-user-id-supported", IPP_TAG_ZERO));
  ipp_attribute_t* types = ippFindAttribute(r, "job-account-type-supported", IPP_TAG_ZERO);
  accounting.listsAccountTypes = types != nullptr;
  accounting.accountTypes = stringsOf(types);
  accounting.mandatory = stringsOf(ippFindAttribute(r, "printer-mandatory-job-attributes", IPP_TAG_ZERO));
  return true;
}

bool SubmitJob(const PrinterInfo& printer, const PrinterAccounting& accounting, const std::string& file,
               PMTicketRef ticket, Transcript& transcript, int& jobID, std::string& error) {
  jobID = 0;
  Destination d;
  if (!openDestination(printer, d, error)) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!input) {
    error = "cannot read the file to submit " + Excerpt(file, kShownPathChars) + ": " + std::strerror(errno);
    return false;
  }

  AccountingCodes codes;
  ReadAccountingCodes(ticket, codes);
  const AccountingPlan plan = PlanAccounting(codes, accounting, printer.queue);
  if (!plan.refusal.empty()) {
    error = plan.refusal;
    return false;
  }
  for (const std::string& warning : plan.warnings) TranscriptWarning(transcript, warning);

  OptionList list;
  for (const auto& [name, value] : JobOptionsFromTicket(ticket))
    list.count = cupsAddOption(name.c_str(), value.c_str(), list.count, &list.options);
  list.count = addAccountingOptions(codes, plan, list.count, &list.options);

  const std::string title = file.substr(file.find_last_of('/') + 1);
  auto refused = [&](const std::string& what) {
    error = what + " " + printer.queue + ": " + shown(HideCodes(cupsLastErrorString(), codes));
    return false;
  };
  int job = createJob(d, title, list, plan.accountType);
  if (job <= 0) return refused("CUPS did not take the job for");

  // From here on a failure cancels the job, so that no half-sent job waits on the queue.
  auto cancel = [&](const std::string& what) {
    std::string message = shown(HideCodes(cupsLastErrorString(), codes));
    cupsCancelDestJob(d.http.get(), d.dest.get(), job);
    error = what + " " + printer.queue + ": " + message;
    return false;
  };
  if (cupsStartDestDocument(d.http.get(), d.dest.get(), d.info.get(), job, title.c_str(), CUPS_FORMAT_AUTO, 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE)
    return cancel("CUPS did not take the document for");
  char buffer[32768];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, input.get())) > 0) {
    if (cupsWriteRequestData(d.http.get(), buffer, got) != HTTP_STATUS_CONTINUE) {
      cupsFinishDestDocument(d.http.get(), d.dest.get(), d.info.get());
      return cancel("sending the document failed for");
    }
  }
  if (std::ferror(input.get())) {
    cupsFinishDestDocument(d.http.get(), d.dest.get(), d.info.get());
    error = "cannot read the file to submit " + Excerpt(file, kShownPathChars);
    cupsCancelDestJob(d.http.get(), d.dest.get(), job);
    return false;
  }
  if (cupsFinishDestDocument(d.http.get(), d.dest.get(), d.info.get()) > IPP_STATUS_OK_CONFLICTING)
    return cancel("CUPS refused the document for");
  jobID = job;
  return true;
}

}  // namespace host
