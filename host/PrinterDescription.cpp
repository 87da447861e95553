// The printer behind the dialog: a PPD file described with libcups, or a CUPS queue whose PPD
// is fetched from its server.
#include "CupsCommon.h"

#include "Transcript.h"

#include <PlatformBase/FileRead.h>

#include <cups/ppd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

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

}  // namespace host
