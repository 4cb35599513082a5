#include "platform/window/dialog/dialog_navigation.h"

#include <algorithm>
#include <vector>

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

// The controls of `control`'s group, in order: from the control with
// WS_GROUP at or before it up to the next one. Empty when it is no child of
// the dialog.
std::vector<HWND> GroupOf(HWND dialog, HWND control) {
  Window* window = Find(dialog);
  if (window == nullptr) return {};
  const std::vector<HWND>& children = window->children;
  auto at = std::find(children.begin(), children.end(), control);
  if (at == children.end()) return {};
  auto first = at;
  while (first != children.begin() && !HasStyle(*first, WS_GROUP)) --first;
  auto end = first + 1;
  while (end != children.end() && !HasStyle(*end, WS_GROUP)) ++end;
  return std::vector<HWND>(first, end);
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
  const std::vector<HWND> group = GroupOf(dialog, control);
  auto at = std::find(group.begin(), group.end(), control);
  if (at == group.end()) return nullptr;
  size_t index = static_cast<size_t>(at - group.begin());
  size_t size = group.size();
  for (size_t step = 1; step < size; ++step) {
    HWND next = group[(previous ? index + size - step : index + step) % size];
    if (accept(next)) return next;
  }
  return control;
}

}  // namespace wm

void CheckAutoRadioButton(HWND radio) {
  SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
  for (HWND other : wm::GroupOf(GetParent(radio), radio))
    if (other != radio && (wm::DialogCode(other) & DLGC_RADIOBUTTON)) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
}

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
