// ipp:// and ipps:// printer URIs.
#include "CupsCommon.h"

#include <cstring>

namespace host {

// Writes the four outputs only after every check has passed, so a refused URI leaves the caller's
// values as they were. A user name in the URI is split off and then dropped.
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
    // Only a match at position 0 counts: "/printers/lab" gives "lab", while "/ipp/print" leaves
    // name empty.
    if (path.rfind(prefix, 0) == 0) name = path.substr(std::strlen(prefix));
  }
  if (!isPlainName(name) || !*host) return false;
  server = host;
  port = uriPort > 0 ? uriPort : 631;
  queue = name;
  encrypted = schemeText == "ipps";
  return true;
}

}  // namespace host
