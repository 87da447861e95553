#include "CupsPrinter.h"

#include "HostStrings.h"
#include "Transcript.h"

#include <Accounting/AccountingTicketKeys.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {

namespace {

constexpr size_t kLongestOptionValue = 255;

bool isPlainName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == '@';
    if (!ok) return false;
  }
  return true;
}

bool isPrintableValue(const std::string& value) {
  if (value.empty() || value.size() > kLongestOptionValue) return false;
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

// An identifier for the session's printer made from its name: letters and digits, '_' between.
std::string printerIDFrom(const std::string& name) {
  std::string id;
  for (char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep)
      id += c;
    else if (!id.empty() && id.back() != '_')
      id += '_';
  }
  while (!id.empty() && id.back() == '_') id.pop_back();
  return id.empty() ? "printer" : id;
}

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpCloser>;

// A connection to the printer's server; null (CUPS_HTTP_DEFAULT) for the default server.
bool connect(const PrinterInfo& printer, HttpConnection& connection, std::string& error) {
  if (printer.server.empty()) return true;
  connection.reset(httpConnect2(printer.server.c_str(), printer.port, nullptr, AF_UNSPEC,
                                printer.encrypted ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000,
                                nullptr));
  if (!connection) {
    error = "cannot reach the print server " + printer.server + ":" + std::to_string(printer.port) + ": " +
            cupsLastErrorString();
    return false;
  }
  return true;
}

struct OptionCollector {
  std::vector<std::pair<std::string, std::string>>* options;
};

void collectPPDChoice(const void* key, const void* value, void* context) {
  auto* collector = static_cast<OptionCollector*>(context);
  if (!key || !value || CFGetTypeID(key) != CFStringGetTypeID() || CFGetTypeID(value) != CFStringGetTypeID()) return;
  std::string keyword = ToUTF8(static_cast<CFStringRef>(key));
  std::string choice = ToUTF8(static_cast<CFStringRef>(value));
  if (isPlainName(keyword) && isPrintableValue(choice)) collector->options->emplace_back(keyword, choice);
}

}  // namespace

// libcups marks its PPD interface deprecated; the dialog describes printers through it on purpose,
// and the warning is kept quiet only around these calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool DescribePPDFile(const std::string& path, PrinterInfo& info, std::string& error) {
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (!ppd) {
    int line = 0;
    ppd_status_t status = ppdLastError(&line);
    error = "cannot read the PPD " + path + ": " + ppdErrorString(status) +
            (line > 0 ? " (line " + std::to_string(line) + ")" : "");
    return false;
  }
  // The model name is the plain one ("Sarvi KP-240 MNC"); the nickname may carry driver words.
  std::string name = (ppd->modelname && *ppd->modelname) ? ppd->modelname : (ppd->nickname ? ppd->nickname : "");
  ppdClose(ppd);
  info.name = name.empty() ? path : name;
  info.id = printerIDFrom(info.name);
  info.ppdPath = path;
  return true;
}
#pragma GCC diagnostic pop

bool ParsePrinterURI(const std::string& uri, std::string& server, int& port, std::string& queue, bool& encrypted) {
  char scheme[32], user[256], host[256], resource[1024];
  int uriPort = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &uriPort, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return false;
  std::string schemeText = scheme;
  if (schemeText != "ipp" && schemeText != "ipps") return false;
  std::string path = resource;
  std::string name;
  for (const char* prefix : {"/printers/", "/classes/"}) {
    if (path.rfind(prefix, 0) == 0) name = path.substr(std::strlen(prefix));
  }
  if (!isPlainName(name) || !*host) return false;
  server = host;
  port = uriPort > 0 ? uriPort : 631;
  queue = name;
  encrypted = schemeText == "ipps";
  return true;
}

bool FetchCupsPrinter(const std::string& nameOrURI, PrinterInfo& info, std::string& error) {
  info = PrinterInfo{};
  if (nameOrURI.find("://") != std::string::npos) {
    if (!ParsePrinterURI(nameOrURI, info.server, info.port, info.queue, info.encrypted)) {
      error = "--printer needs a queue name or an ipp://HOST[:PORT]/printers/QUEUE URI, not: " + Excerpt(nameOrURI, kShownPathChars);
      return false;
    }
  } else {
    if (!isPlainName(nameOrURI)) {
      error = "--printer: \"" + Excerpt(nameOrURI, kShownPathChars) + "\" is not a CUPS queue name";
      return false;
    }
    info.queue = nameOrURI;
  }
  // The default server too is reached on a connection of its own first, so that a server that
  // is not there is named as such rather than as a failed PPD request.
  HttpConnection connection;
  std::string where = info.server.empty() ? std::string(cupsServer()) : info.server;
  if (info.server.empty()) {
    errno = 0;
    connection.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    if (!connection) {
      int why = errno;
      error = "cannot reach the CUPS server " + where + (where.front() == '/' ? "" : ":" + std::to_string(ippPort())) +
              " for printer " + info.queue + ": " + (why ? std::strerror(why) : cupsLastErrorString());
      return false;
    }
  } else if (!connect(info, connection, error)) {
    return false;
  }
  char ppdPath[4096] = "";
  time_t modified = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  http_status_t status = cupsGetPPD3(connection.get(), info.queue.c_str(), &modified, ppdPath, sizeof ppdPath);
#pragma GCC diagnostic pop
  if (status != HTTP_STATUS_OK) {
    if (ppdPath[0]) std::remove(ppdPath);
    if (status == HTTP_STATUS_NOT_FOUND)
      error = "printer " + info.queue + " on the CUPS server " + where + " has no PPD (or there is no such queue)";
    else
      error = "cannot get the PPD of printer " + info.queue + " from the CUPS server " + where + ": " + cupsLastErrorString();
    return false;
  }
  std::string queue = info.queue, server = info.server;
  int port = info.port;
  bool encrypted = info.encrypted;
  if (!DescribePPDFile(ppdPath, info, error)) {
    std::remove(ppdPath);
    return false;
  }
  info.ppdIsTemporary = true;
  info.queue = queue;
  info.server = server;
  info.port = port;
  info.encrypted = encrypted;
  info.id = printerIDFrom(queue);
  return true;
}

std::vector<std::pair<std::string, std::string>> JobOptionsFromTicket(PMTicketRef ticket) {
  std::vector<std::pair<std::string, std::string>> options;
  if (!ticket) return options;
  CFMutableDictionaryRef ppdDict = nullptr;
  if (PMTicketGetPPDDict(ticket, kPMTopLevel, kPMTopItem, &ppdDict) == noErr && ppdDict) {
    OptionCollector collector{&options};
    CFDictionaryApplyFunction(ppdDict, collectPPDChoice, &collector);
  }

  SInt32 mode = 1;
  SInt32 atDevice = 0;
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyOn), &mode);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyEAD), &atDevice);
  if (mode != 1 && atDevice == 0) {
    struct CodeOption {
      CFStringRef key;
      const char* attribute;
    };
    const CodeOption codes[] = {{CFSTR(kAccountingKeyUID), "job-accounting-user-id"},
                                {CFSTR(kAccountingKeyAID), "job-account-id"}};
    for (const CodeOption& code : codes) {
      char buffer[80] = "";
      if (PMTicketGetCString(ticket, kPMTopLevel, kPMTopItem, code.key, sizeof buffer, kCFStringEncodingUTF8, buffer) ==
              noErr &&
          isPrintableValue(buffer))
        options.emplace_back(code.attribute, buffer);
      std::memset(buffer, 0, sizeof buffer);
    }
  }
  return options;
}

bool SubmitJob(const PrinterInfo& printer, const std::string& file, PMTicketRef ticket, int& jobID, std::string& error) {
  jobID = 0;
  if (printer.queue.empty()) {
    error = "--submit needs a CUPS printer (--printer NAME|URI)";
    return false;
  }
  HttpConnection connection;
  if (!connect(printer, connection, error)) return false;
  cups_option_t* options = nullptr;
  int count = 0;
  for (const auto& [name, value] : JobOptionsFromTicket(ticket)) count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  std::string title = file.substr(file.find_last_of('/') + 1);
  jobID = cupsPrintFile2(connection ? connection.get() : CUPS_HTTP_DEFAULT, printer.queue.c_str(), file.c_str(),
                         title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (jobID <= 0) {
    error = "CUPS did not take the job for " + printer.queue + ": " + cupsLastErrorString();
    return false;
  }
  return true;
}

}  // namespace host
