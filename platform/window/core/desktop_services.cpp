// What the desktop does for the programs on it, through the screen: the
// clipboard, the primary selection and the bell.
#include <optional>

#include "platform/kernel/text_units.h"
#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

screen::Screen* GetScreen() { return wm::TheDesktop().screen; }

// The sound type is ignored: the screen has one beep, and without a screen the call is silent.
void MessageBeep(UINT) {
  if (screen::Screen* screen = wm::TheDesktop().screen) screen->Beep();
}

// Refuses a null text, but passes an empty one on to the screen.
BOOL SetClipboardText(LPCSTR text) {
  screen::Screen* screen = wm::TheDesktop().screen;
  if (screen == nullptr || text == nullptr) return FALSE;
  screen->SetClipboardText(text::Displayable(text));
  return TRUE;
}

// On X11 desktops this is the text that the middle button pastes; it reaches the screen by its own
// call, apart from the clipboard.
BOOL SetPrimarySelectionText(LPCSTR text) {
  screen::Screen* screen = wm::TheDesktop().screen;
  if (screen == nullptr || text == nullptr) return FALSE;
  screen->SetPrimarySelectionText(text::Displayable(text));
  return TRUE;
}

std::string GetPrimarySelectionText() {
  screen::Screen* screen = wm::TheDesktop().screen;
  // Having no screen and having no selection text both end as an empty string.
  std::optional<std::string> utf8 = screen != nullptr ? screen->PrimarySelectionText() : std::nullopt;
  return utf8.value_or("");
}

// Returns the screen's UTF-8 unchanged, with no code page conversion.
std::string GetClipboardText() {
  screen::Screen* screen = wm::TheDesktop().screen;
  std::optional<std::string> utf8 = screen != nullptr ? screen->ClipboardText() : std::nullopt;
  return utf8.value_or("");
}
