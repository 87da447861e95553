// What the host's CUPS units share: shown text, queue names, a connection to a server.
#include "CupsCommon.h"

#include "Transcript.h"

namespace host {

std::string shown(std::string_view text) { return Excerpt(text, kShownPathChars); }

// Call it before the next libcups request, which may replace the message.
std::string lastError() { return shown(cupsLastErrorString()); }

// Compares ASCII ranges, so the locale plays no part. A '/' or a space fails, so "a/b" is refused.
bool isPlainName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == '@';
    if (!ok) return false;
  }
  return true;
}

// True with connection left null means the default server, so callers must not take null for
// failure. Otherwise the connect blocks for up to 30000 ms, over IPv4 or IPv6.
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

}  // namespace host
