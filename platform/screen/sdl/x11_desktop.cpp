#include "platform/screen/sdl/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace screen {
namespace {

struct X11Window {
  Display* display = nullptr;
  ::Window window = 0;
};

X11Window X11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

void SetAtom(const X11Window& x, const char* property, const char* value, int mode) {
  Atom name = XInternAtom(x.display, property, False);
  Atom atom = XInternAtom(x.display, value, False);
  XChangeProperty(x.display, x.window, name, XA_ATOM, 32, mode, reinterpret_cast<unsigned char*>(&atom), 1);
}

int ReportXError(Display* display, XErrorEvent* event) {
  // A window that has gone is the ordinary race, and not worth a word.
  if (event->error_code == BadWindow) return 0;
  char text[256] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  // The server's own text stays as it is: it names the error for whoever
  // reports it, in the server's words.
  std::fprintf(stderr, "velmar: Fehler der X11-Anzeige \u00fcbergangen: %s (Anfrage %d.%d, Ressource 0x%lx)\n", text,
               event->request_code, event->minor_code, event->resourceid);
  return 0;
}

}  // namespace

void ReportXErrorsAndGoOn() { XSetErrorHandler(ReportXError); }

void MarkModalDialog(SDL_Window* window) {
  X11Window x = X11Of(window);
  if (x.display == nullptr) return;
  SetAtom(x, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", PropModeReplace);
  // Appended: SDL has put the task-bar states there already.
  SetAtom(x, "_NET_WM_STATE", "_NET_WM_STATE_MODAL", PropModeAppend);
  XFlush(x.display);
}

void ClaimProgramPlacement(SDL_Window* window) {
  X11Window x = X11Of(window);
  if (x.display == nullptr) return;
  ::Window transient_for = 0;
  if (XGetTransientForHint(x.display, x.window, &transient_for) && transient_for == DefaultRootWindow(x.display))
    XDeleteProperty(x.display, x.window, XA_WM_TRANSIENT_FOR);
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (XGetWMNormalHints(x.display, x.window, hints, &supplied) && (hints->flags & USPosition)) {
    hints->flags = (hints->flags & ~USPosition) | PPosition;
    XSetWMNormalHints(x.display, x.window, hints);
  }
  XFree(hints);
  XFlush(x.display);
}

void SetLegacyTitle(SDL_Window* window, const char* utf8) {
  X11Window x = X11Of(window);
  if (x.display == nullptr) return;
  // STRING where Latin-1 holds the title, COMPOUND_TEXT otherwise: what every
  // reader of the property understands, whatever its locale.
  char* list[] = {const_cast<char*>(utf8)};
  XTextProperty property;
  if (Xutf8TextListToTextProperty(x.display, list, 1, XStdICCTextStyle, &property) < Success) return;
  XSetWMName(x.display, x.window, &property);
  XFree(property.value);
  XFlush(x.display);
}

void SetIconSizes(SDL_Window* window, const std::vector<std::vector<uint32_t>>& sizes) {
  X11Window x = X11Of(window);
  if (x.display == nullptr || sizes.empty()) return;
  // Format 32 travels as longs, whatever their width on this machine.
  std::vector<unsigned long> words;
  for (const std::vector<uint32_t>& size : sizes) words.insert(words.end(), size.begin(), size.end());
  XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(words.data()), static_cast<int>(words.size()));
  XFlush(x.display);
}

bool MarkedFocused(SDL_Window* window, const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  X11Window x = X11Of(window);
  if (x.display == nullptr || event.type != PropertyNotify || event.xproperty.window != x.window ||
      event.xproperty.state != PropertyNewValue)
    return false;
  const Atom state = XInternAtom(x.display, "_NET_WM_STATE", False);
  if (event.xproperty.atom != state) return false;
  // As the property stands now, not as it stood when the message was sent.
  const Atom focused = XInternAtom(x.display, "_NET_WM_STATE_FOCUSED", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  bool marked = false;
  if (XGetWindowProperty(x.display, x.window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &left, &data) ==
          Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !marked; ++i) marked = atoms[i] == focused;
  }
  if (data != nullptr) XFree(data);
  return marked;
}

bool RingBell(SDL_Window* window) {
  X11Window x = X11Of(window);
  if (x.display == nullptr) return false;
  // Named with the window, a visual bell flashes the window that rang it;
  // the plain bell of the display is the fallback where XKB is missing.
  if (!XkbBell(x.display, x.window, 0, None)) XBell(x.display, 0);
  XFlush(x.display);
  return true;
}

std::optional<double> ResourceDpi() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<double> dpi;
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
      char* end = nullptr;
      double parsed = std::strtod(value.addr, &end);
      if (end != value.addr && parsed > 0) dpi = parsed;
    }
    if (database != nullptr) XrmDestroyDatabase(database);
  }
  XCloseDisplay(display);
  return dpi;
}

}  // namespace screen
