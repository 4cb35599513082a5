#include "platform/screen/sdl/desktop_screen.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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

// The drivers to try, in order: the one SDL_VIDEODRIVER names, as users of
// SDL programs expect; else Wayland before X11, since a Wayland session sets
// DISPLAY too, for its X server of old programs, which would show the
// program blurred at a fractional scale and at one scale on every output.
std::vector<const char*> DriversToTry(std::string* error) {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    for (const char* driver : {"wayland", "x11"})
      if (std::strcmp(chosen, driver) == 0) return {driver};
    *error = std::string("velmar: SDL_VIDEODRIVER=") + chosen +
             " wird nicht unterstützt, nur wayland oder x11 zeigen ein Fenster.";
    return {};
  }
  std::vector<const char*> drivers;
  if (Set("WAYLAND_DISPLAY")) drivers.push_back("wayland");
  if (Set("DISPLAY")) drivers.push_back("x11");
  if (drivers.empty())
    *error = "velmar: keine grafische Oberfläche gefunden (weder WAYLAND_DISPLAY noch DISPLAY ist gesetzt).";
  return drivers;
}

}  // namespace

std::unique_ptr<screen::Screen> OpenDesktopScreen(std::string* error) {
  std::string why;
  const std::vector<const char*> drivers = DriversToTry(&why);
  if (drivers.empty()) {
    if (error != nullptr) *error = why;
    return nullptr;
  }
  // SDL's own handlers would turn SIGINT and SIGTERM into a quit event that a
  // dialog program has no use for, and the program could not be stopped.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A click on an inactive dialog acts at once, as on the old platform.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Velmar");

  for (const char* driver : drivers) {
    bool x11 = std::strcmp(driver, "x11") == 0;
    // Before SDL opens the display: SDL hands every error on to the handler it
    // found at its start and puts that one back as it closes its connections,
    // and closing them reads the errors still queued there, such as those of
    // the wake-up messages it sends itself, on a second connection, to windows
    // that have gone meanwhile. Xlib's own handler would end the program then.
    if (x11) screen::ReportXErrorsAndGoOn();
    if (!StartVideo(driver, &why)) continue;
    // A shared-memory window surface: an OpenGL-backed one costs about 100 ms
    // before the first frame and gains nothing for a dialog. Wayland has no
    // window surface of its own and needs SDL's renderer behind it.
    if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return std::make_unique<screen::SdlScreen>();
  }
  if (error != nullptr) {
    if (why.size() >= 2) why.resize(why.size() - 2);
    *error = "velmar: die grafische Oberfläche lässt sich nicht öffnen (" + why + ").";
  }
  SDL_Quit();
  return nullptr;
}
