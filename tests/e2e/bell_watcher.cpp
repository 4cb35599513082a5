/*
 * Listens on its own X connection for XKB bell events and counts them. If opening the display or
 * selecting the events fails, the display stays null and Bells returns 0 without waiting.
 * Otherwise Bells empties the event queue, keeps the window of the latest bell, and sleeps in poll
 * until more arrives or the deadline passes.
 */
#include "tests/e2e/bell_watcher.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

BellWatcher::BellWatcher(const std::string& display_name) {
  int error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
  display_ = XkbOpenDisplay(display_name.c_str(), &event_base_, &error_base, &major, &minor, &reason);
  if (display_ == nullptr) return;
  if (!XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask)) {
    XCloseDisplay(display_);
    display_ = nullptr;
    return;
  }
  // Waits until the server has taken the request, so a bell rung after construction is not missed.
  XSync(display_, False);
}

BellWatcher::~BellWatcher() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

int BellWatcher::Bells(int timeout_ms) {
  if (display_ == nullptr) return 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int bells = 0;
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
      // All XKB events share one event type, so the subtype has to be checked too.
      if (event.type != event_base_ || xkb->any.xkb_type != XkbBellNotify) continue;
      ++bells;
      last_window_ = xkb->bell.window;
    }
    if (bells > 0) return bells;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd wait{ConnectionNumber(display_), POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left.count()));
  }
}
