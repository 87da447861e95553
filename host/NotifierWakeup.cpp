// Wake-ups from CUPS' dbus notifier, through libdbus.
#include "NotifierWakeup.h"

#ifdef PDE_HAVE_DBUS
#include <dbus/dbus.h>

#include <cstring>
#endif

namespace host {

#ifdef PDE_HAVE_DBUS
namespace {

constexpr const char* kInterface = "org.cups.cupsd.Notifier";

// Used for the private connection that Open makes. libdbus wants such a connection closed by its
// owner before the last reference is dropped, so the close has to stay ahead of the unref.
struct ConnectionCloser {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};

// Frees the error's text when it goes out of scope.
struct BusError {
  DBusError error;
  BusError() { dbus_error_init(&error); }
  ~BusError() { dbus_error_free(&error); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
};

class BusWakeup final : public NotifierWakeup {
 public:
  BusWakeup(std::unique_ptr<DBusConnection, ConnectionCloser> connection, int fd)
      : connection_(std::move(connection)), fd_(fd) {}

  int fd() const override { return fd_; }

  // Messages can already sit in libdbus' own queue, for instance ones that came in while Open
  // waited for the reply to its match rule. The descriptor stays quiet for those, so the queue
  // itself is asked.
  bool pending() override {
    return dbus_connection_get_dispatch_status(connection_.get()) == DBUS_DISPATCH_DATA_REMAINS;
  }

  bool drain(bool& connected) override {
    bool signalled = false;
    // Reads what is there without blocking, then takes every complete message off the queue.
    connected = dbus_connection_read_write(connection_.get(), 0);
    // Each popped message belongs to the caller. The unique_ptr releases it on every way out of
    // the loop body, the continue included.
    while (DBusMessage* raw = dbus_connection_pop_message(connection_.get())) {
      std::unique_ptr<DBusMessage, MessageUnref> message(raw);
      if (dbus_message_get_type(raw) != DBUS_MESSAGE_TYPE_SIGNAL) continue;
      const char* interface = dbus_message_get_interface(raw);
      if (interface && std::strcmp(interface, kInterface) == 0) signalled = true;
      // libdbus itself queues this signal when the connection is lost. One call can therefore
      // return true and still set connected to false, when notifier signals came in ahead of the
      // loss.
      if (dbus_message_is_signal(raw, DBUS_INTERFACE_LOCAL, "Disconnected")) connected = false;
    }
    connected = connected && dbus_connection_get_is_connected(connection_.get());
    return signalled;
  }

 private:
  std::unique_ptr<DBusConnection, ConnectionCloser> connection_;
  int fd_;
};

}  // namespace

std::unique_ptr<NotifierWakeup> NotifierWakeup::Open(std::string& error) {
  BusError failure;
  // A private connection: libdbus' shared one would be closed by whoever else uses it.
  std::unique_ptr<DBusConnection, ConnectionCloser> connection(dbus_bus_get_private(DBUS_BUS_SYSTEM, &failure.error));
  if (!connection) {
    error = std::string("the system bus cannot be reached: ") +
            (failure.error.message ? failure.error.message : "no reason given");
    return nullptr;
  }
  // Connections from dbus_bus_get_private end the whole process on disconnect by default. Turning
  // that off lets drain report the loss through connected instead.
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  // Passing an error makes libdbus wait for the bus's answer, so a refused rule shows up here.
  // With a null error the call would return at once and the refusal would go unnoticed.
  dbus_bus_add_match(connection.get(), "type='signal',interface='org.cups.cupsd.Notifier'", &failure.error);
  if (dbus_error_is_set(&failure.error)) {
    error = std::string("the system bus refused to pass on the CUPS notifier's signals: ") +
            (failure.error.message ? failure.error.message : "no reason given");
    return nullptr;
  }
  // The descriptor stays the connection's property: BusWakeup only hands the number out for
  // polling and must not close it.
  int fd = -1;
  if (!dbus_connection_get_unix_fd(connection.get(), &fd) || fd < 0) {
    error = "the system bus connection has no descriptor to wait on";
    return nullptr;
  }
  return std::make_unique<BusWakeup>(std::move(connection), fd);
}

#else

std::unique_ptr<NotifierWakeup> NotifierWakeup::Open(std::string& error) {
  error = "this build has no dbus support";
  return nullptr;
}

#endif

}  // namespace host
