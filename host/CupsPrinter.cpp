#include "CupsPrinter.h"

#include "HostStrings.h"
#include "Transcript.h"

#include <Accounting/AccountingTicketKeys.h>
#include <PlatformBase/FileRead.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <strings.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace host {

namespace {

constexpr size_t kLongestOptionValue = 255;

// Outside text in a message, escaped and cut: a path, a server name, what a server said.
std::string shown(std::string_view text) { return Excerpt(text, kShownPathChars); }

// The message of libcups' last failure. It may carry what a server sent back.
std::string lastError() { return shown(cupsLastErrorString()); }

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

// Reads the text item into buffer (of size bytes) when an IPP name can carry it: null then, or
// when the ticket holds no text under the key (the buffer is left empty). Otherwise the buffer
// is cleared and the answer says what is wrong with the text.
const char* codeRefusal(PMTicketRef ticket, CFStringRef key, char* buffer, size_t size) {
  explicit_bzero(buffer, size);
  CFTypeRef item = nullptr;
  if (PMTicketGetItem(ticket, kPMTopLevel, kPMTopItem, key, &item) != noErr || !item ||
      CFGetTypeID(item) != CFStringGetTypeID())
    return nullptr;
  // Looked at in the string itself, so that a NUL, which would end the C text early, is seen.
  auto text = static_cast<CFStringRef>(item);
  for (CFIndex i = 0, length = CFStringGetLength(text); i < length; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(text, i);
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029)
      return "it holds a control character (a tab, a line break or the like), which an IPP name cannot carry";
  }
  OSStatus status = PMTicketGetCString(ticket, kPMTopLevel, kPMTopItem, key, static_cast<UInt32>(size),
                                       kCFStringEncodingUTF8, buffer);
  if (status == noErr) return nullptr;
  explicit_bzero(buffer, size);
  if (status == kPMBufferTooSmall) return "it is longer than 79 bytes";
  return "it is not text that can be written in UTF-8";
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
    error = "cannot reach the print server " + shown(printer.server) + ":" + std::to_string(printer.port) + ": " +
            lastError();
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
  // libcups would unpack a compressed PPD without any bound: it reads the plain content, unpacked
  // within the PPD limit, instead of the file.
  PlatformBase::FileDescriptor plain;
  if (int status = PlatformBase::OpenUnpackedFile(path, PlatformBase::kPPDMaxBytes, plain); status != 0) {
    error = "cannot read the PPD " + shown(path) + ": " + PlatformBase::FileStatusText(status, PlatformBase::kPPDMaxBytes);
    return false;
  }
  cups_file_t* file = cupsFileOpenFd(plain.get(), "r");
  if (!file) {
    error = "cannot read the PPD " + shown(path) + ": " + std::strerror(errno);
    return false;
  }
  plain.release();  // the cups file closes it
  ppd_file_t* ppd = ppdOpen2(file);
  cupsFileClose(file);
  if (!ppd) {
    int line = 0;
    ppd_status_t status = ppdLastError(&line);
    error = "cannot read the PPD " + shown(path) + ": " + ppdErrorString(status) +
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
    info.uri = nameOrURI;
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
      error = "cannot reach the CUPS server " + shown(where) + (where.front() == '/' ? "" : ":" + std::to_string(ippPort())) +
              " for printer " + info.queue + ": " + (why ? std::strerror(why) : lastError());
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
      error = "printer " + info.queue + " on the CUPS server " + shown(where) + " has no PPD (or there is no such queue)";
    else
      error = "cannot get the PPD of printer " + info.queue + " from the CUPS server " + shown(where) + ": " + lastError();
    return false;
  }
  std::string queue = info.queue, server = info.server, uri = info.uri;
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
  info.uri = uri;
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
  return options;
}

AccountingCodes::~AccountingCodes() {
  explicit_bzero(userID, sizeof userID);
  explicit_bzero(accountID, sizeof accountID);
}

void ReadAccountingCodes(PMTicketRef ticket, AccountingCodes& codes) {
  codes.on = false;
  codes.accountType = 1;
  codes.userIDRefused = codes.accountIDRefused = nullptr;
  explicit_bzero(codes.userID, sizeof codes.userID);
  explicit_bzero(codes.accountID, sizeof codes.accountID);
  if (!ticket) return;
  // Absent keys read as the pane reads them.
  SInt32 mode = 1, prompt = 1, auxiliary = 0, atDevice = 0;
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyOn), &mode);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyPrm), &prompt);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyFDI), &auxiliary);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyEAD), &atDevice);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyAT), &codes.accountType);
  // The pane's Sync writes the job's codes for the accounting systems 2, 3 and 9: the codes taken
  // at the prompt when it prompts at every job or an auxiliary device takes codes typed now, else
  // the default codes, which its check on Print made the job's. The one exception is default
  // codes written while the auxiliary device has the codes entered at it: those are not the
  // job's, and none goes with it. Enter at Device without the auxiliary device means nothing.
  const bool accounting = mode == 2 || mode == 3 || mode == 9;
  const bool enteredAtDevice = prompt == 0 && auxiliary != 0 && atDevice != 0;
  codes.on = accounting && !enteredAtDevice;
  if (!codes.on) return;
  struct Code {
    CFStringRef key;
    char* buffer;
    const char** refused;
  };
  const Code list[] = {{CFSTR(kAccountingKeyUID), codes.userID, &codes.userIDRefused},
                       {CFSTR(kAccountingKeyAID), codes.accountID, &codes.accountIDRefused}};
  for (const Code& code : list) *code.refused = codeRefusal(ticket, code.key, code.buffer, sizeof codes.userID);
}

const char* AccountTypeKeyword(SInt32 accountType) {
  switch (accountType) {
    case 2:
      return "general";
    case 3:
      return "group";
    default:
      return nullptr;
  }
}

AccountingPlan PlanAccounting(const AccountingCodes& codes, const PrinterAccounting& printer, const std::string& queue) {
  AccountingPlan plan;
  const std::string who = "printer " + queue;
  if (!codes.on) {
    // A printer that needs accounting gets a job without it only with a word to the user.
    for (const char* attribute : {"job-account-id", "job-accounting-user-id", "job-account-type"}) {
      if (std::find(printer.mandatory.begin(), printer.mandatory.end(), attribute) != printer.mandatory.end())
        plan.warnings.push_back(who + " requires " + attribute + " but accounting is off for this job");
    }
    return plan;
  }
  struct Code {
    const char* value;
    const char* refused;
    bool taken;
    const char* attribute;
    const char* name;
    bool* send;
  };
  const Code list[] = {
      {codes.userID, codes.userIDRefused, printer.takesUserID, "job-accounting-user-id", "User ID", &plan.sendUserID},
      {codes.accountID, codes.accountIDRefused, printer.takesAccountID, "job-account-id", "Account ID", &plan.sendAccountID}};
  for (const Code& code : list) {
    if (!*code.value && !code.refused) continue;  // nothing to send, nothing to warn about
    if (!code.taken) {
      plan.warnings.push_back(who + " does not take " + code.attribute + ": the " + code.name + " is not sent");
    } else if (code.refused) {
      // The printer would take the code, but not as it is: the job does not go without it.
      plan.refusal += std::string(plan.refusal.empty() ? "" : " ") + "The " + code.name + " cannot be sent to " + who +
                      ": " + code.refused + ".";
    } else {
      *code.send = true;
    }
  }
  if (const char* type = AccountTypeKeyword(codes.accountType)) {
    bool listed = std::find(printer.accountTypes.begin(), printer.accountTypes.end(), type) != printer.accountTypes.end();
    if (!printer.listsAccountTypes || listed)
      plan.accountType = type;
    else
      plan.warnings.push_back(who + " does not take job-account-type " + type + ": the account type is not sent");
  }
  return plan;
}

std::string HideCodes(std::string text, const AccountingCodes& codes) {
  // Every byte that some occurrence of either code covers, found in the message as it came:
  // replacing one code before looking for the other would cut the other's occurrences apart
  // (User ID "AB" inside Account ID "AB42" would leave "42" showing).
  std::vector<bool> covered(text.size(), false);
  for (const char* code : {codes.userID, codes.accountID}) {
    const size_t length = std::strlen(code);
    if (length == 0) continue;
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1))
      std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(at), length, true);
  }
  // Each run of covered bytes becomes one mark, so overlapping or touching codes show neither
  // their parts nor how many there were.
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (!covered[i]) {
      shown += text[i++];
      continue;
    }
    shown += "(hidden)";
    while (i < text.size() && covered[i]) ++i;
  }
  explicit_bzero(text.data(), text.size());
  return shown;
}

CoreCheck CoreCheckAsked() {
  const char* asked = std::getenv("PDE_HOST_TEST_CORE_AT_EXIT");
  if (!asked) return CoreCheck::None;
  if (std::strcmp(asked, "stop") == 0) return CoreCheck::Stop;
  if (std::strcmp(asked, "abort") == 0) return CoreCheck::Abort;
  return CoreCheck::None;
}

bool KeepSecretsOutOfCoreFiles(CoreCheck check) {
  struct rlimit limit{0, 0};
  if (check != CoreCheck::None && getrlimit(RLIMIT_CORE, &limit) == 0) limit.rlim_cur = 0;
  bool ok = setrlimit(RLIMIT_CORE, &limit) == 0;
  ok = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ok;
  return ok;
}

void OfferCoreForCheck(CoreCheck check) {
  if (check == CoreCheck::None) return;
  std::fflush(nullptr);
  struct rlimit limit{0, 0};
  if (getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CORE, &limit);
  }
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  // Where Yama restricts ptrace to parents, the debugger that takes the dump is let in.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  if (check == CoreCheck::Stop)
    raise(SIGSTOP);
  else
    std::abort();
}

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

std::string AccountingRefusal(PMTicketRef ticket, const PrinterAccounting& printer, const std::string& queue) {
  AccountingCodes codes;
  ReadAccountingCodes(ticket, codes);
  return PlanAccounting(codes, printer, queue).refusal;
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
