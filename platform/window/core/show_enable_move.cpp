#include <algorithm>

#include "platform/window/core/focus_internal.h"
#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

bool Activates(int show_command) {
  return show_command != SW_SHOWNOACTIVATE && show_command != SW_SHOWNA && show_command != SW_SHOWMINNOACTIVE &&
         show_command != SW_MINIMIZE;
}

// A top-level window shown over an owner that is disabled is, to the desktop,
// a modal dialog of that owner: the owner takes no input while it is there.
// So is the progress window of a long run, which has no modal loop of its own.
bool OverDisabledOwner(const wm::Window& window) { return window.owner != nullptr && !IsWindowEnabled(window.owner); }

// What of its parent a child covers needs painting again (it moved or hid).
void InvalidateParentArea(const wm::Window& child) { InvalidateRect(child.parent, &child.rect, TRUE); }

}  // namespace

BOOL ShowWindow(HWND hwnd, int show_command) {
  using namespace wm;
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  bool was_visible = (window->style & WS_VISIBLE) != 0;
  bool show = show_command != SW_HIDE;
  bool top_level = IsTopLevel(*window);
  if (show == was_visible) {
    if (show && top_level && Activates(show_command)) SetActiveWindow(hwnd);
    return was_visible;
  }
  SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  window = Find(hwnd);
  if (window == nullptr || window->destroying) return was_visible;
  Desktop& desktop = TheDesktop();
  if (show) {
    window->style |= WS_VISIBLE;
    if (top_level) {
      // Before the desktop shows it, when window managers read what kind it is.
      if (OverDisabledOwner(*window)) desktop.screen->MakeModal(window->native);
      desktop.screen->ShowWindow(window->native, true);
      RaiseTopLevel(hwnd);
    }
    NotifyWinEvent(EVENT_OBJECT_SHOW, hwnd, OBJID_WINDOW, CHILDID_SELF);
    window = Find(hwnd);
    if (window == nullptr) return was_visible;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (top_level && Activates(show_command))
      SetActiveWindow(hwnd);
    else if (top_level && desktop.active == hwnd)
      desktop.screen->Activate(window->native);
  } else {
    if (!top_level) InvalidateParentArea(*window);
    window->style &= ~WS_VISIBLE;
    if (top_level) desktop.screen->ShowWindow(window->native, false);
    NotifyWinEvent(EVENT_OBJECT_HIDE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    if (Find(hwnd) == nullptr) return was_visible;
    if (top_level && desktop.active == hwnd) ActivateAnother(hwnd);
    if (!top_level) MoveFocusOut(hwnd, true);
  }
  return was_visible;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  using namespace wm;
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  bool was_disabled = (window->style & WS_DISABLED) != 0;
  if ((enable != FALSE) != was_disabled) return was_disabled;
  // Told before the focus leaves it: a screen reader says that the control
  // it is on has become unavailable, then where the keyboard went.
  if (enable) {
    window->style &= ~WS_DISABLED;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_WINDOW, CHILDID_SELF);
  } else {
    window->style |= WS_DISABLED;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    if (Find(hwnd) == nullptr) return was_disabled;
    MoveFocusOut(hwnd, false);
    if (IsWithin(hwnd, TheDesktop().capture)) ReleaseCapture();
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return was_disabled;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  using namespace wm;
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  width = std::max(width, 0);
  height = std::max(height, 0);
  RECT old_rect = window->rect;
  RECT new_rect{x, y, x + width, y + height};
  bool moved = old_rect.left != x || old_rect.top != y;
  bool resized = old_rect.right - old_rect.left != width || old_rect.bottom - old_rect.top != height;
  if (!moved && !resized) return TRUE;
  bool top_level = IsTopLevel(*window);
  if (repaint && !top_level) InvalidateParentArea(*window);
  window->rect = new_rect;
  if (top_level) {
    Desktop& desktop = TheDesktop();
    desktop.screen->MoveWindow(window->native, x, y, width, height);
    if (resized) paint_device::ResizeSurface(window->surface, std::max(width, 1), std::max(height, 1));
  }
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  if (resized && Find(hwnd) != nullptr)
    SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  if (Find(hwnd) == nullptr) return TRUE;
  // A resized surface holds undefined pixels until painted.
  if (repaint || (top_level && resized)) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}
