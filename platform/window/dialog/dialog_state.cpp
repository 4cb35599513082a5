/*
 * Finds a window's dialog state by a checked cast of its record's extension, so an extension of
 * another type gives nullptr.
 */
#include "platform/window/dialog/dialog_state.h"

#include "platform/window/core/registry.h"

namespace wm {

DialogState* DialogOf(HWND hwnd) {
  Window* window = Find(hwnd);
  return window != nullptr ? dynamic_cast<DialogState*>(window->extension.get()) : nullptr;
}

}  // namespace wm
