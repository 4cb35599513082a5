/*
 * Copies a window's text into a caller's buffer, always terminated, and returns the bytes copied
 * without the terminator.
 */
#include "platform/window/core/text_copy.h"

#include <algorithm>

#include "platform/kernel/text_units.h"

namespace wm {

LRESULT CopyTextOut(std::string_view text, WPARAM capacity, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  if (out == nullptr || capacity == 0) return 0;
  // One byte stays free for the terminator: "hello" with capacity 4 gives at most 3, and the
  // boundary step may shorten that further.
  size_t count = std::min(text.size(), static_cast<size_t>(capacity) - 1);
  count = text::BoundaryAtOrBefore(text, count);
  text.copy(out, count);
  out[count] = '\0';
  return static_cast<LRESULT>(count);
}

}  // namespace wm
