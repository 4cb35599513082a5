// The program shows itself on the desktop it was started on and reads no
// settings. Its one argument, a file, is named in the dialog as a file
// dropped onto it would be, which is how the desktop's "open with" starts it.

#include <clocale>
#include <cstdio>
#include <string>

#include "cipher/key_privacy.h"
#include "frontend/cipher_app.h"
#include "frontend/command_line.h"
#include "frontend/program_icon.h"
#include "platform/accessibility/accessibility.h"
#include "platform/screen/sdl/desktop_screen.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

int main(int argc, char** argv) {
  // The key field holds a key as soon as one is typed.
  KeepKeysPrivate();
  CommandLine command = ReadCommandLine(argc, argv);
  if (command.action == CommandLine::Action::Help) {
    std::fputs(kHelpText, stdout);
    return 0;
  }
  if (command.action == CommandLine::Action::Version) {
    std::fputs(kVersionText, stdout);
    return 0;
  }
  if (command.action == CommandLine::Action::Usage) {
    std::fprintf(stderr, "%s%s", command.complaint.c_str(), kUsageText);
    return 2;
  }

  // The file-selection dialog sorts names as the user's language does.
  std::setlocale(LC_COLLATE, "");
  std::string error;
  std::unique_ptr<screen::Screen> desktop = OpenDesktopScreen(&error);
  if (!desktop) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  SetScreen(desktop.get());
  // Only asks the desktop, on a helper thread, whether a screen reader runs.
  accessibility::StartAccessibility("Velmar");
  HINSTANCE module = RegisterModuleResources(&ProgramResources());
  ShowProgramIcon(*desktop);
  int status = WinMain(module, nullptr, command.file.data(), SW_SHOWNORMAL);
  ResetWindowManager();
  // The task's exit code keeps the low 8 bits of the status.
  return status & 0xFF;
}
