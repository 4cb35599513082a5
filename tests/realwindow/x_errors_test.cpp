// The program stays alive through protocol errors on its display: requests
// that name a window which has just gone are an ordinary race on a desktop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/screen/sdl/desktop_screen.h"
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

// SDL puts back the handler it found as it closes the display, and closing
// reads the errors still queued on its connections: the handler in force
// then must still be the program's, or the program ends with status 1 just
// as it ends well.
TEST(XErrors, AnErrorReadWhileTheScreenClosesDoesNotChangeTheExitStatus) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  EXPECT_EXIT(
      {
        // As a program starts: with Xlib's own handler.
        XSetErrorHandler(nullptr);
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        std::string error;
        std::unique_ptr<screen::Screen> screen = OpenDesktopScreen(&error);
        if (screen == nullptr) {
          std::fprintf(stderr, "%s\n", error.c_str());
          std::_Exit(2);
        }
        // A second connection, as SDL keeps one for its wake-up messages: a
        // message to a window that has gone, its error not yet read.
        Display* second = XOpenDisplay(server.display().c_str());
        if (second == nullptr) std::_Exit(3);
        Window gone = XCreateSimpleWindow(second, DefaultRootWindow(second), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(second, gone);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = gone;
        event.xclient.format = 8;
        XSendEvent(second, gone, False, NoEventMask, &event);
        XFlush(second);
        screen.reset();
        XCloseDisplay(second);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
