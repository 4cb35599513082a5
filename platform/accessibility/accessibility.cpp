#include "platform/accessibility/accessibility.h"

#include <string>

#include "platform/accessibility/program_export.h"
#include "platform/accessibility/session_watch.h"
#include "platform/window/window_manager.h"

namespace accessibility {

void StartAccessibility(const char* name) {
  WatchSessionForAccessibility(
      [application = std::string(name)] { CallOnProgramThread([application] { ProgramExport::Start(application); }); });
}

}  // namespace accessibility
