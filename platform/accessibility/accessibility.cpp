#include "platform/accessibility/accessibility.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/accessibility/desktop_contrast.h"
#include "platform/accessibility/program_export.h"
#include "platform/accessibility/session_watch.h"
#include "platform/window/window_manager.h"

namespace accessibility {

void StartAccessibility(const char* name) {
  // As GTK's programs do: NO_AT_BRIDGE=1 keeps the program off the bus, and a
  // theme given at start outweighs the desktop's settings.
  const char* off = std::getenv("NO_AT_BRIDGE");
  const bool bridge = off == nullptr || std::strcmp(off, "1") != 0;
  const std::optional<Palette> themed = PaletteOfEnvironment();
  if (themed) SetPalette(*themed);
  SessionWishes wishes;
  wishes.accessibility_wanted = [bridge, application = std::string(name)] {
    if (bridge) CallOnProgramThread([application] { ProgramExport::Start(application); });
  };
  wishes.palette_changed = [themed](Palette palette) {
    if (!themed) CallOnProgramThread([palette] { SetPalette(palette); });
  };
  WatchSession(std::move(wishes));
}

}  // namespace accessibility
