/*
 * Watches windows from outside the program under test, over a separate X connection: how soon a
 * window answers a ping, where it lies, and what the screen shows there. It can also lay a plain
 * window over a part of the screen and take it away again. Ping depends on the event selection
 * made in the constructor. The methods use display_ unchecked, so the connection must have opened.
 */
#include "tests/e2e/x_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>

XProbe::XProbe(const std::string& display_name) {
  display_ = XOpenDisplay(display_name.c_str());
  if (display_ == nullptr) return;
  // Answers to pings go to the root window, to whoever listens there.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Waits until the server has handled the selection, so that no answer to a first ping is missed.
  XSync(display_, False);
}

XProbe::~XProbe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<int> XProbe::Ping(unsigned long window, int timeout_ms) {
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  // Each ping carries its own number, so a late answer to one that timed out isn't taken for the
  // answer to this one.
  const long stamp = next_ping_++;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = static_cast<long>(window);
  const auto sent = std::chrono::steady_clock::now();
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
  const auto deadline = sent + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent answer;
      XNextEvent(display_, &answer);
      if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
          static_cast<Atom>(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == stamp) {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count());
      }
    }
    // Worked out anew after each wake-up, so unrelated events don't stretch the timeout: with 500
    // ms allowed and one such event after 200, the next poll waits at most 300.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Sleeps on the connection's socket. The queue has to be drained first, since events Xlib has
    // already read would not wake poll.
    pollfd wait{ConnectionNumber(display_), POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left.count()));
  }
}

std::optional<ScreenRect> XProbe::Geometry(unsigned long window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame. Translating the window's own corner gives its place on the screen.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return ScreenRect{x, y, attributes.width, attributes.height};
}

std::vector<uint32_t> XProbe::Pixels(const ScreenRect& rect) {
  std::vector<uint32_t> pixels;
  // Read from the root window, so the result is what is visible there, including other windows on
  // top. The rectangle must lie within the screen, or the server answers with an error.
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), rect.x, rect.y, static_cast<unsigned>(rect.width),
                            static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
  // Row by row: in a rectangle 100 wide, the pixel at x 5, y 2 has index 205. The mask keeps the
  // 24 colour bits.
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

unsigned long XProbe::Cover(const ScreenRect& rect, uint32_t rgb) {
  XSetWindowAttributes attributes{};
  // The server paints the background itself, so the cover needs no drawing or expose handling.
  attributes.background_pixel = rgb;
  // Placed exactly where asked, with or without a window manager.
  attributes.override_redirect = True;
  Window cover = XCreateWindow(display_, DefaultRootWindow(display_), rect.x, rect.y, static_cast<unsigned>(rect.width),
                               static_cast<unsigned>(rect.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWOverrideRedirect, &attributes);
  XMapRaised(display_, cover);
  // On return the server has handled the mapping. The caller hands the id to Uncover to remove the
  // window.
  XSync(display_, False);
  return cover;
}

void XProbe::Uncover(unsigned long cover) {
  XUnmapWindow(display_, cover);
  XDestroyWindow(display_, cover);
  XSync(display_, False);
}
