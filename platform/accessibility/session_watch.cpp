#include "platform/accessibility/session_watch.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace accessibility {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr int kCallTimeoutMs = 5000;

// The session bus the desktop announces, or its usual socket; never one that
// would have to be launched first.
std::optional<std::string> SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
    return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  std::string socket = std::string(runtime) + "/bus";
  struct stat info;
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

bool BooleanIn(DBusMessageIter* variant) {
  if (dbus_message_iter_get_arg_type(variant) != DBUS_TYPE_VARIANT) return false;
  DBusMessageIter inner;
  dbus_message_iter_recurse(variant, &inner);
  if (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t value = FALSE;
  dbus_message_iter_get_basic(&inner, &value);
  return value != FALSE;
}

// Whether a dictionary of the status's properties says yes.
bool SaysWanted(DBusMessageIter* dictionary) {
  bool wanted = false;
  DBusMessageIter entries;
  dbus_message_iter_recurse(dictionary, &entries);
  while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&entries, &entry);
    const char* name = nullptr;
    dbus_message_iter_get_basic(&entry, &name);
    dbus_message_iter_next(&entry);
    if (std::strcmp(name, "IsEnabled") == 0 || std::strcmp(name, "ScreenReaderEnabled") == 0)
      wanted |= BooleanIn(&entry);
    dbus_message_iter_next(&entries);
  }
  return wanted;
}

// The service is asked only if it runs: asking would start it.
bool StatusSaysWanted(DBusConnection* bus) {
  DBusMessage* call = dbus_message_new_method_call(kBusName, kBusPath, "org.freedesktop.DBus.Properties", "GetAll");
  if (call == nullptr) return false;
  dbus_message_set_auto_start(call, FALSE);
  dbus_message_append_args(call, DBUS_TYPE_STRING, &kStatus, DBUS_TYPE_INVALID);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kCallTimeoutMs, nullptr);
  dbus_message_unref(call);
  if (reply == nullptr) return false;
  DBusMessageIter args;
  bool wanted = dbus_message_iter_init(reply, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY &&
                SaysWanted(&args);
  dbus_message_unref(reply);
  return wanted;
}

// A change of the status's properties, or the service coming, is a reason to ask again.
bool IsReasonToAsk(DBusMessage* message) {
  return dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged") ||
         dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged");
}

void Watch(std::string address, std::function<void()> wanted) {
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), nullptr);
  if (bus == nullptr) return;
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  if (!dbus_bus_register(bus, nullptr)) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return;
  }
  dbus_bus_add_match(bus,
                     "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                     "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',arg0='org.a11y.Status'",
                     nullptr);
  dbus_bus_add_match(bus,
                     "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                     "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                     nullptr);
  bool ask = true, yes = false;
  while (!yes) {
    if (ask && (yes = StatusSaysWanted(bus))) break;
    ask = false;
    if (!dbus_connection_read_write(bus, -1)) break;  // the bus went away
    while (DBusMessage* message = dbus_connection_pop_message(bus)) {
      ask |= IsReasonToAsk(message);
      dbus_message_unref(message);
    }
  }
  // The status is not asked again: a tree once given stays on the bus.
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  if (yes) wanted();
}

}  // namespace

void WatchSessionForAccessibility(std::function<void()> wanted) {
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off != nullptr && std::strcmp(off, "1") == 0) return;
  std::optional<std::string> address = SessionBusAddress();
  if (!address) return;
  // Every signal stays with the program's own thread.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::thread(Watch, std::move(*address), std::move(wanted)).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace accessibility
