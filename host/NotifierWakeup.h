// Wake-ups from CUPS' dbus notifier: cupsd, for a subscription whose recipient is "dbus://",
// sends org.cups.cupsd.Notifier signals on the system bus. The watch listens for them only to
// know that something happened on a local queue; what happened it asks the server. Built with
// libdbus when PDE_HAVE_DBUS is defined; without it no wake-up is ever available.
#pragma once

#include <memory>
#include <string>

namespace host {

class NotifierWakeup {
 public:
  // Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS or the standard one) and listens for the
  // notifier's signals. Null with the reason when the bus cannot be reached or the build has
  // no dbus.
  static std::unique_ptr<NotifierWakeup> Open(std::string& error);
  virtual ~NotifierWakeup() = default;

  // The descriptor to poll() for reading.
  virtual int fd() const = 0;

  // True when signals are waiting that have not been read yet (poll() would not say so).
  virtual bool pending() = 0;

  // Reads what the bus sent and drops it: true when a notifier signal was among it. False
  // with connected false once the bus has gone.
  virtual bool drain(bool& connected) = 0;
};

}  // namespace host
