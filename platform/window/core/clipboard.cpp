#include <optional>

#include "platform/kernel/code_page.h"
#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

namespace {

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

BOOL SetClipboardText(LPCSTR text) {
  screen::Screen* screen = wm::TheDesktop().screen;
  if (screen == nullptr || text == nullptr) return FALSE;
  screen->SetClipboardText(codepage::ToUtf8(text));
  return TRUE;
}

// Character by character, so that one character the code page cannot hold
// costs only itself.
std::string GetClipboardText(bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  screen::Screen* screen = wm::TheDesktop().screen;
  std::optional<std::string> utf8 = screen != nullptr ? screen->ClipboardText() : std::nullopt;
  if (!utf8) return {};
  std::string text;
  for (size_t at = 0; at < utf8->size();) {
    size_t length = Utf8SequenceLength(static_cast<unsigned char>((*utf8)[at]));
    std::optional<std::string> converted = codepage::FromUtf8(std::string_view(*utf8).substr(at, length));
    if (converted && !converted->empty()) {
      text += *converted;
    } else if (lossy != nullptr) {
      *lossy = true;
    }
    at += length;
  }
  return text;
}
