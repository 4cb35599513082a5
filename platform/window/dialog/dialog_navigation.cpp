#include "platform/window/dialog/dialog_navigation.h"

#include <algorithm>

#include "platform/window/core/registry.h"
#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

// A control's own visibility counts, not its dialog's: a dialog is set up
// before it is shown.
bool HasStyle(HWND hwnd, DWORD style) {
  Window* window = Find(hwnd);
  return window != nullptr && (window->style & style) == style;
}

}  // namespace

bool IsUsableControl(HWND control) {
  Window* window = Find(control);
  return window != nullptr && !window->destroying && (window->style & WS_VISIBLE) && !(window->style & WS_DISABLED);
}

LRESULT DialogCode(HWND control, const MSG* msg) {
  if (Find(control) == nullptr) return 0;
  return SendMessage(control, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

bool IsPushButton(HWND control) { return (DialogCode(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

HWND NextInGroup(HWND dialog, HWND control, bool previous, const std::function<bool(HWND)>& accept) {
  Window* window = Find(dialog);
  if (window == nullptr) return nullptr;
  const std::vector<HWND> children = window->children;
  auto at = std::find(children.begin(), children.end(), control);
  if (at == children.end()) return nullptr;
  size_t index = static_cast<size_t>(at - children.begin());
  size_t first = index;
  while (first > 0 && !HasStyle(children[first], WS_GROUP)) --first;
  size_t end = first + 1;
  while (end < children.size() && !HasStyle(children[end], WS_GROUP)) ++end;
  size_t size = end - first;
  for (size_t step = 1; step < size; ++step) {
    size_t offset = index - first;
    size_t next = first + (previous ? (offset + size - step) : (offset + step)) % size;
    if (accept(children[next])) return children[next];
  }
  return control;
}

}  // namespace wm

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  wm::Window* window = wm::Find(dialog);
  if (window == nullptr || window->children.empty()) return nullptr;
  const std::vector<HWND> children = window->children;
  size_t count = children.size();
  auto at = std::find(children.begin(), children.end(), control);
  // With no control to start from, the walk begins at the first (or last) one.
  size_t start = at != children.end() ? static_cast<size_t>(at - children.begin()) : (previous ? 0 : count - 1);
  for (size_t step = 1; step <= count; ++step) {
    size_t index = previous ? (start + count - step % count) % count : (start + step) % count;
    HWND candidate = children[index];
    if (wm::IsUsableControl(candidate) && wm::HasStyle(candidate, WS_TABSTOP)) return candidate;
  }
  return nullptr;
}
