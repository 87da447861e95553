// What the host's CUPS units share: how outside text shows in their messages, the rule for CUPS
// queue names, and a connection to a printer's server. Private to those units.
#pragma once

#include "CupsPrinter.h"

#include <cups/cups.h>

#include <memory>
#include <string>
#include <string_view>

namespace host {

// Outside text in a message, escaped and cut: a path, a server name, what a server said.
std::string shown(std::string_view text);

// The message of libcups' last failure (shown as above). It may carry what a server sent back.
std::string lastError();

// A plain CUPS name: 1 to 127 letters, digits, '-', '_', '.' or '@'.
bool isPlainName(const std::string& name);

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpCloser>;

// A connection to the printer's server; null (CUPS_HTTP_DEFAULT) for the default server.
bool connect(const PrinterInfo& printer, HttpConnection& connection, std::string& error);

}  // namespace host
