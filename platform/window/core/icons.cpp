#include <vector>

#include "platform/window/message_box/standard_icons.h"
#include "platform/window/window_manager.h"

namespace {

// An icon handle is its picture's place in this list plus one; loading the
// same picture again gives the same handle.
std::vector<const IconTemplate*>& LoadedIcons() {
  static std::vector<const IconTemplate*> icons;
  return icons;
}

HICON HandleOf(const IconTemplate* icon) {
  if (icon == nullptr) return nullptr;
  auto& icons = LoadedIcons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i] == icon) return reinterpret_cast<HICON>(i + 1);
  icons.push_back(icon);
  return reinterpret_cast<HICON>(icons.size());
}

}  // namespace

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  return HandleOf(instance != nullptr ? FindIconTemplate(instance, name) : wm::StandardIcon(name));
}

const IconTemplate* GetIconTemplate(HICON icon) {
  auto index = reinterpret_cast<uintptr_t>(icon);
  auto& icons = LoadedIcons();
  return (index == 0 || index > icons.size()) ? nullptr : icons[index - 1];
}
