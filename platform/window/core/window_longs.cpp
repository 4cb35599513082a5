/*
 * Reads and writes a window's numbered values, through one pair of functions for a LONG and one
 * for a pointer-sized value. Each function looks the handle up, tries the indices it names, then
 * the longs kept by the window's extension, then the class's extra bytes, and answers 0 when
 * nothing matches. The pointer-sized pair passes what it has not settled on to the LONG pair, so
 * the style and the id are handled only there. A setter that stores something returns the value it
 * replaced.
 */
#include <cstring>

#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

namespace {

// The index is a byte offset and the whole value must lie inside: of 8 extra bytes, a 4-byte LONG
// fits at 4 but not at 5. The sign is tested before the cast, since -4 as a size_t plus 4 wraps to
// 0 and would pass.
bool FitsExtra(const wm::Window& window, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= window.extra.size();
}

LRESULT* KeptLong(const wm::Window& window, int index) {
  return window.extension != nullptr ? window.extension->KeptLong(index) : nullptr;
}

// Copied bytewise because the offset need not be aligned for T. There is no range check here or in
// WriteExtra: callers ask FitsExtra first, with the size of the same T.
template <class T>
T ReadExtra(const wm::Window& window, int index) {
  T value{};
  std::memcpy(&value, window.extra.data() + index, sizeof value);
  return value;
}

template <class T>
T WriteExtra(wm::Window& window, int index, T value) {
  T previous = ReadExtra<T>(window, index);
  std::memcpy(window.extra.data() + index, &value, sizeof value);
  return previous;
}

LONG HandleAsLong(const void* handle) { return static_cast<LONG>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

// Handles are small numbers, so they pass through a LONG unharmed; a window
// procedure is a real address and only travels through GetWindowPtr.
LONG GetWindowLong(HWND hwnd, int index) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG>(window->style);
    case GWL_ID:
      return window->id;
    case GWL_HINSTANCE:
      return HandleAsLong(window->instance);
    case GWL_HWNDPARENT:
      return HandleAsLong(wm::IsTopLevel(*window) ? window->owner : window->parent);
    case GWL_USERDATA:
      return static_cast<LONG>(window->user_data);
    default:
      break;
  }
  if (LRESULT* kept = KeptLong(*window, index)) return static_cast<LONG>(*kept);
  if (FitsExtra(*window, index, sizeof(LONG))) return ReadExtra<LONG>(*window, index);
  return 0;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  LONG previous = 0;
  switch (index) {
    case GWL_STYLE:
      previous = static_cast<LONG>(window->style);
      window->style = static_cast<DWORD>(value);
      return previous;
    case GWL_ID:
      previous = window->id;
      window->id = value;
      return previous;
    case GWL_USERDATA:
      previous = static_cast<LONG>(window->user_data);
      // Replaces the whole pointer-sized value, not just the part a LONG covers.
      window->user_data = value;
      return previous;
    default:
      break;
  }
  if (LRESULT* kept = KeptLong(*window, index)) {
    previous = static_cast<LONG>(*kept);
    *kept = value;
    return previous;
  }
  if (FitsExtra(*window, index, sizeof(LONG))) return WriteExtra<LONG>(*window, index, value);
  return 0;
}

intptr_t GetWindowPtr(HWND hwnd, int index) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<intptr_t>(window->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<intptr_t>(window->instance);
    case GWL_HWNDPARENT:
      return reinterpret_cast<intptr_t>(wm::IsTopLevel(*window) ? window->owner : window->parent);
    case GWL_USERDATA:
      return window->user_data;
    default:
      break;
  }
  if (LRESULT* kept = KeptLong(*window, index)) return *kept;
  if (FitsExtra(*window, index, sizeof(intptr_t))) return ReadExtra<intptr_t>(*window, index);
  // Reached for the style and the id, and for extra bytes with room for a LONG but not for a
  // pointer, such as index 0 of 4 bytes where pointers take 8.
  return GetWindowLong(hwnd, index);
}

intptr_t SetWindowPtr(HWND hwnd, int index, intptr_t value) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  intptr_t previous = 0;
  switch (index) {
    case GWL_WNDPROC:
      // A window is never left without a procedure by this call: null is refused and the old one
      // stays.
      if (value == 0) return 0;
      previous = reinterpret_cast<intptr_t>(window->proc);
      window->proc = reinterpret_cast<WNDPROC>(value);
      return previous;
    case GWL_USERDATA:
      previous = window->user_data;
      window->user_data = value;
      return previous;
    default:
      break;
  }
  if (LRESULT* kept = KeptLong(*window, index)) {
    previous = *kept;
    *kept = value;
    return previous;
  }
  if (FitsExtra(*window, index, sizeof(intptr_t))) return WriteExtra<intptr_t>(*window, index, value);
  return SetWindowLong(hwnd, index, static_cast<LONG>(value));
}
