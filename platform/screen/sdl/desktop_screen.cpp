#include "platform/screen/sdl/desktop_screen.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/screen/sdl/sdl_screen.h"
#include "platform/screen/sdl/x11_desktop.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// SDL falls back to an offscreen driver when no display answers; the program
// would then run with no window anyone can see. Only the desktop drivers are
// tried, each where its display is announced.
bool StartVideo(const char* driver, std::string* why) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why += std::string(driver) + ": " + SDL_GetError() + "; ";
    return false;
  }
  const char* current = SDL_GetCurrentVideoDriver();
  if (current != nullptr && std::strcmp(current, driver) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

}  // namespace

std::unique_ptr<screen::Screen> OpenDesktopScreen(std::string* error) {
  bool x11 = Set("DISPLAY");
  bool wayland = Set("WAYLAND_DISPLAY");
  if (!x11 && !wayland) {
    if (error != nullptr) *error = "velmar: no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  // SDL's own handlers would turn SIGINT and SIGTERM into a quit event that a
  // dialog program has no use for, and the program could not be stopped.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A click on an inactive dialog acts at once, as on the old platform.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Velmar");

  std::string why;
  // Before SDL opens the display: SDL hands every error on to the handler it
  // found at its start and puts that one back as it closes its connections,
  // and closing them reads the errors still queued there, such as those of
  // the wake-up messages it sends itself, on a second connection, to windows
  // that have gone meanwhile. Xlib's own handler would end the program then.
  if (x11) screen::ReportXErrorsAndGoOn();
  if (x11 && StartVideo("x11", &why)) {
    // A shared-memory window surface: an OpenGL-backed one costs about 100 ms
    // before the first frame and gains nothing for a dialog. Wayland has no
    // window surface of its own and needs SDL's renderer behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return std::make_unique<screen::SdlScreen>();
  }
  if (wayland && StartVideo("wayland", &why)) return std::make_unique<screen::SdlScreen>();
  if (error != nullptr) {
    if (why.size() >= 2) why.resize(why.size() - 2);
    *error = "velmar: cannot open the graphical display (" + why + ")";
  }
  SDL_Quit();
  return nullptr;
}
