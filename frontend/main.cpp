// The program shows itself on the desktop it was started on; it takes no
// options and reads no settings.
#include <cstdio>
#include <string>

#include "frontend/cipher_app.h"
#include "frontend/program_icon.h"
#include "platform/screen/sdl/desktop_screen.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

int main() {
  std::string error;
  std::unique_ptr<screen::Screen> desktop = OpenDesktopScreen(&error);
  if (!desktop) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  SetScreen(desktop.get());
  HINSTANCE module = RegisterModuleResources(&ProgramResources());
  ShowProgramIcon(module, *desktop);
  char no_arguments[] = "";
  int status = WinMain(module, nullptr, no_arguments, SW_SHOWNORMAL);
  ResetWindowManager();
  // The task's exit code keeps the low 8 bits of the status.
  return status & 0xFF;
}
