/*
 * Carries text between the program's code page and the screen's clipboard, which holds UTF-8,
 * converting it in each direction; without a screen, setting fails and reading gives an empty
 * string.
 */
#include <optional>

#include "platform/kernel/code_page.h"
#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

BOOL SetClipboardText(LPCSTR text) {
  screen::Screen* screen = wm::TheDesktop().screen;
  if (screen == nullptr || text == nullptr) return FALSE;
  screen->SetClipboardText(codepage::ToUtf8(text));
  return TRUE;
}

// A character that the code page cannot hold is left out.
std::string GetClipboardText(bool* lossy) {
  // Cleared before the early return, so the flag is also set when there is no text.
  if (lossy != nullptr) *lossy = false;
  screen::Screen* screen = wm::TheDesktop().screen;
  std::optional<std::string> utf8 = screen != nullptr ? screen->ClipboardText() : std::nullopt;
  if (!utf8) return {};
  return codepage::FromUtf8Replacing(*utf8, "", lossy);
}
