/*
 * Keeps a private connection to the session bus on a detached helper thread and turns what it
 * hears there into the two callbacks of SessionWishes. WatchSession finds the address and starts
 * Watch, which subscribes to signals first and then asks for the status and the palette. A
 * signal's content is not taken as the answer: Note only marks which question to put again, and
 * the next turn of Watch's loop puts it with blocking calls.
 */
#include "platform/accessibility/session_watch.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/accessibility/desktop_contrast.h"

namespace accessibility {
namespace {

constexpr const char* kStatusName = "org.a11y.Bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
// Bounds each blocking call. DesktopPalette makes three of them, so a silent portal can hold up
// the helper thread for 15 seconds.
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
  // With XDG_RUNTIME_DIR=/run/user/1000 the result is unix:path=/run/user/1000/bus, but only if a
  // socket exists there.
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

// The value inside however many variants wrap it (older portals wrap twice).
void Unwrap(DBusMessageIter* iter) {
  while (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_VARIANT) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(iter, &inner);
    *iter = inner;
  }
}

// Anything but a boolean counts as false. The value is read into a dbus_bool_t because libdbus
// writes 32 bits, more than a C++ bool need hold.
bool BooleanIn(DBusMessageIter* iter) {
  Unwrap(iter);
  dbus_bool_t value = FALSE;
  if (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_BOOLEAN) dbus_message_iter_get_basic(iter, &value);
  return value != FALSE;
}

// Uses up the caller's reference to `call`; the reply is the caller's to release. An error reply
// and a timeout both come back as nullptr.
DBusMessage* Call(DBusConnection* bus, DBusMessage* call) {
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kCallTimeoutMs, nullptr);
  dbus_message_unref(call);
  return reply;
}

// The status service is asked only if it runs: asking would start it.
bool StatusSaysWanted(DBusConnection* bus) {
  DBusMessage* call =
      dbus_message_new_method_call(kStatusName, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll");
  dbus_message_set_auto_start(call, FALSE);
  dbus_message_append_args(call, DBUS_TYPE_STRING, &kStatus, DBUS_TYPE_INVALID);
  DBusMessage* reply = Call(bus, call);
  if (reply == nullptr) return false;
  bool wanted = false;
  DBusMessageIter args, entries;
  if (dbus_message_iter_init(reply, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
    // Either property is enough: IsEnabled false with ScreenReaderEnabled true still gives true.
    for (dbus_message_iter_recurse(&args, &entries); dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
      DBusMessageIter entry;
      dbus_message_iter_recurse(&entries, &entry);
      const char* name = nullptr;
      dbus_message_iter_get_basic(&entry, &name);
      dbus_message_iter_next(&entry);
      if (std::strcmp(name, "IsEnabled") == 0 || std::strcmp(name, "ScreenReaderEnabled") == 0)
        wanted |= BooleanIn(&entry);
    }
  }
  dbus_message_unref(reply);
  return wanted;
}

// One setting of the desktop's settings portal, as the reply holds it; the
// portal is a service of the desktop that programs start by asking.
DBusMessage* ReadSetting(DBusConnection* bus, const char* space, const char* key, DBusMessageIter* value) {
  DBusMessage* call = dbus_message_new_method_call(kPortalName, "/org/freedesktop/portal/desktop",
                                                   "org.freedesktop.portal.Settings", "Read");
  dbus_message_append_args(call, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
  DBusMessage* reply = Call(bus, call);
  // `value` points into the reply, so the caller must keep the reply while it reads the value and
  // release it afterwards. After nullptr the iterator must not be read.
  if (reply != nullptr && dbus_message_iter_init(reply, value)) {
    Unwrap(value);
    return reply;
  }
  if (reply != nullptr) dbus_message_unref(reply);
  return nullptr;
}

// A setting that cannot be read leaves its field at the default, so a desktop without the portal
// still gets a palette.
Palette DesktopPalette(DBusConnection* bus) {
  ContrastSettings settings;
  DBusMessageIter value;
  DBusMessage* contrast = ReadSetting(bus, "org.freedesktop.appearance", "contrast", &value);
  if (contrast != nullptr && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_UINT32) {
    dbus_uint32_t number = 0;
    dbus_message_iter_get_basic(&value, &number);
    settings.contrast = number;
  }
  DBusMessage* high = ReadSetting(bus, "org.gnome.desktop.a11y.interface", "high-contrast", &value);
  if (high != nullptr) settings.high_contrast = BooleanIn(&value);
  DBusMessage* theme = ReadSetting(bus, "org.gnome.desktop.interface", "gtk-theme", &value);
  const char* name = nullptr;
  if (theme != nullptr && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
    dbus_message_iter_get_basic(&value, &name);
    settings.theme = name;
  }
  // The theme's characters belong to its reply, so the replies are released only once the palette
  // is worked out.
  Palette palette = PaletteOfSettings(settings);
  for (DBusMessage* reply : {contrast, high, theme})
    if (reply != nullptr) dbus_message_unref(reply);
  return palette;
}

struct Reasons {
  bool status = false, contrast = false;
};

// A change of the status, of a setting, or either service coming: a reason to ask again.
void Note(DBusMessage* message, Reasons& ask) {
  if (dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged")) ask.status = true;
  if (dbus_message_is_signal(message, "org.freedesktop.portal.Settings", "SettingChanged")) ask.contrast = true;
  if (!dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) return;
  const char* name = nullptr;
  // Only the first argument, the service's name, is read, so a service leaving the bus counts as
  // well as one arriving.
  if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) return;
  ask.status |= std::strcmp(name, kStatusName) == 0;
  ask.contrast |= std::strcmp(name, kPortalName) == 0;
}

// The arg0 parts keep owner changes of other services from waking the thread. SettingChanged has
// no such filter and comes for every setting.
constexpr const char* kMatches[] = {
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',arg0='org.a11y.Status'",
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.a11y.Bus'",
    "type='signal',interface='org.freedesktop.portal.Settings',member='SettingChanged'",
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.portal.Desktop'",
};

void Watch(const std::string& address, const SessionWishes& wishes) {
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), nullptr);
  if (bus == nullptr) return;
  // Otherwise libdbus could end the whole process when the bus goes away.
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  if (dbus_bus_register(bus, nullptr)) {
    // The rules go out before the first questions, so a change made after an answer is heard
    // rather than missed.
    for (const char* match : kMatches) dbus_bus_add_match(bus, match, nullptr);
    bool told = false;
    Palette palette = Palette::Standard;
    Reasons ask{true, true};
    // The thread sleeps in dbus_connection_read_write, without a time limit, only while no
    // question is open. That call returns false once the connection is lost, which ends the loop.
    do {
      if (ask.status && !told && StatusSaysWanted(bus)) {
        told = true;
        wishes.accessibility_wanted();
      }
      // Comparing with the last palette keeps unrelated settings from causing a call. As the first
      // value is Standard, a desktop that wants the standard palette causes none at the start
      // either.
      if (Palette now = ask.contrast ? DesktopPalette(bus) : palette; now != palette) {
        palette = now;
        wishes.palette_changed(palette);
      }
      ask = {};
      // The queue is emptied before anything is asked again, so ten signals of one kind lead to
      // one new question. Signals that arrived during the blocking calls are handled here too.
      while (DBusMessage* message = dbus_connection_pop_message(bus)) {
        Note(message, ask);
        dbus_message_unref(message);
      }
    } while (ask.status || ask.contrast || dbus_connection_read_write(bus, -1));
  }
  // A private connection has to be closed explicitly before its last reference is dropped.
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
}

}  // namespace

void WatchSession(SessionWishes wishes) {
  std::optional<std::string> address = SessionBusAddress();
  if (!address) return;
  // Every signal stays with the program's own thread.
  sigset_t all, before;
  sigfillset(&all);
  // A new thread inherits its creator's signal mask, so the signals are blocked before the start
  // and the caller's mask is restored after it.
  pthread_sigmask(SIG_BLOCK, &all, &before);
  // The thread owns the address and the wishes. Nothing joins it, so whatever the callbacks refer
  // to must stay valid until the process ends.
  std::thread([address = std::move(*address), wishes = std::move(wishes)] { Watch(address, wishes); }).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace accessibility
