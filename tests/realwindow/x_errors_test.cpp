// The program stays alive through protocol errors on its display: requests
// that name a window which has just gone are an ordinary race on a desktop.
#include <gtest/gtest.h>

#include "tests/realwindow/x_server.h"
// Xlib's macros (None, Bool, Status) come after the headers they would clash with.
#include <X11/Xlib.h>

#include "platform/screen/sdl/x11_desktop.h"

TEST(XErrors, ARequestThatFailsOnTheServerDoesNotEndTheProcess) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  Display* display = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr);
  screen::ReportXErrorsAndGoOn();

  // A window that was made and destroyed, as a closed dialog's is, then named
  // in the requests that race with its end.
  Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &event);
  XMapWindow(display, gone);
  // And an error of another kind, which is reported on standard error.
  XFreePixmap(display, gone);
  XSync(display, False);

  // Still here, and the connection still answers.
  EXPECT_NE(XInternAtom(display, "PRIMARY", True), None);
  XCloseDisplay(display);
}
