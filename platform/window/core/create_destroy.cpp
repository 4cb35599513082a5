/*
 * Creates and destroys windows. Creation fills in the whole record, registers it under a handle,
 * sends WM_CREATE and shows the window last. Destruction takes owned windows first, marks the
 * subtree, moves activation, focus and capture away, then walks the tree twice: WM_DESTROY from
 * parent to children, then WM_NCDESTROY and release from children to parent. Handlers run inside
 * both paths and may destroy windows, so records are looked up again by handle after messages.
 */
#include <algorithm>

#include "platform/window/core/classes.h"
#include "platform/window/core/create_window.h"
#include "platform/window/core/focus_internal.h"
#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

// Marks the whole subtree before its own destroy messages go out. SetFocus, SetActiveWindow and
// child creation refuse a marked window, so a handler cannot bring the keyboard or a new child
// back into it.
void MarkDestroying(HWND hwnd) {
  Window* window = Find(hwnd);
  if (window == nullptr) return;
  window->destroying = true;
  for (HWND child : window->children) MarkDestroying(child);
}

// Parents before their children, each while it is still whole.
void SendDestroyMessages(HWND hwnd) {
  NotifyWinEvent(EVENT_OBJECT_DESTROY, hwnd, OBJID_WINDOW, CHILDID_SELF);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  Window* window = Find(hwnd);
  if (window == nullptr) return;
  std::vector<HWND> children = window->children;
  for (HWND child : children) SendDestroyMessages(child);
}

// Children go first, so a parent outlives its whole subtree. Their list is copied because each
// child erases itself from the parent's list.
void FreeWindow(HWND hwnd) {
  Window* window = Find(hwnd);
  if (window == nullptr) return;
  std::vector<HWND> children = window->children;
  for (HWND child : children) FreeWindow(child);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  window = Find(hwnd);
  if (window == nullptr) return;
  if (Window* parent = IsTopLevel(*window) ? nullptr : Find(window->parent)) std::erase(parent->children, hwnd);
  Desktop& desktop = TheDesktop();
  if (window->native != 0 && desktop.screen != nullptr) desktop.screen->DestroyWindow(window->native);
  if (window->surface != nullptr) paint_device::DestroySurface(window->surface);
  // The desktop may still name this window here, for instance when a disabled parent could not
  // take the focus.
  if (desktop.focus == hwnd) desktop.focus = nullptr;
  if (desktop.active == hwnd) desktop.active = nullptr;
  if (desktop.capture == hwnd) desktop.capture = nullptr;
  // Destroys the record, so nothing may use `window` after it.
  Forget(hwnd);
}

}  // namespace

HWND CreateWindowWithExtension(const CreateSpec& spec, std::unique_ptr<WindowExtension> extension) {
  auto cls = FindClass(spec.class_name);
  if (cls == nullptr) return nullptr;
  bool child = (spec.style & WS_CHILD) != 0;
  Window* parent = Find(spec.parent_or_owner);
  if (child && (parent == nullptr || parent->destroying)) return nullptr;
  Desktop& desktop = TheDesktop();
  // A child can be created without a screen; a top-level window needs one for its native window
  // and surface.
  if (!child && desktop.screen == nullptr) return nullptr;

  auto window = std::make_unique<Window>();
  window->window_class = cls;
  window->proc = cls->info.lpfnWndProc;
  window->instance = spec.instance != nullptr ? spec.instance : cls->info.hInstance;
  // Visibility is held back until the end. With the bit already set, ShowWindow would see no
  // change and skip WM_SHOWWINDOW and the native show.
  window->style = spec.style & ~WS_VISIBLE;
  window->id = spec.id;
  // A negative size counts as zero: x 10 with width -5 gives left and right both 10. The surface
  // is still at least 1 by 1.
  int width = std::max(spec.width, 0);
  int height = std::max(spec.height, 0);
  window->rect = RECT{spec.x, spec.y, spec.x + width, spec.y + height};
  window->text = spec.text != nullptr ? spec.text : "";
  window->extra.assign(static_cast<size_t>(cls->info.cbWndExtra), 0);
  window->extension = std::move(extension);
  if (child) {
    window->parent = parent->handle;
  } else {
    // An owner is always top-level: given a control, this takes the window that contains it.
    window->owner = TopLevelOf(spec.parent_or_owner);
    Window* owner = Find(window->owner);
    screen::WindowSpec native_spec{window->text, spec.x, spec.y, width, height, owner != nullptr ? owner->native : 0};
    window->native = desktop.screen->CreateWindow(native_spec);
    window->surface =
        paint_device::CreateSurface(std::max(width, 1), std::max(height, 1), desktop.screen->ScaleFactor());
  }
  HWND hwnd = Adopt(std::move(window));
  if (child) Find(spec.parent_or_owner)->children.push_back(hwnd);

  // A handler can veto the creation with -1. The window is registered by then, so it goes through
  // the full DestroyWindow, destroy messages included.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(spec.param)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (Find(hwnd) == nullptr) return nullptr;
  NotifyWinEvent(EVENT_OBJECT_CREATE, hwnd, OBJID_WINDOW, CHILDID_SELF);
  if (Find(hwnd) == nullptr) return nullptr;
  if (spec.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return Find(hwnd) != nullptr ? hwnd : nullptr;
}

}  // namespace wm

HWND CreateWindow(LPCSTR class_name, LPCSTR text, DWORD style, int x, int y, int width, int height,
                  HWND parent_or_owner, int id, HINSTANCE instance, void* lpParam) {
  return wm::CreateWindowWithExtension(
      {class_name, text, style, x, y, width, height, parent_or_owner, id, instance, lpParam}, nullptr);
}

BOOL DestroyWindow(HWND hwnd) {
  using namespace wm;
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  // A handler that destroys the same window again during teardown gets TRUE and starts no second
  // round.
  if (window->destroying) return TRUE;

  // Owned windows go first, as on the old platform.
  std::vector<HWND> stack = TopLevelStack();
  // Works on a copy, since each nested call removes entries from the real stack; handles that have
  // gone meanwhile are skipped by Find.
  for (HWND top : stack)
    if (Window* owned = Find(top); owned != nullptr && owned->owner == hwnd) DestroyWindow(top);
  window = Find(hwnd);
  if (window == nullptr || window->destroying) return TRUE;

  bool top_level = IsTopLevel(*window);
  bool was_visible = (window->style & WS_VISIBLE) != 0;
  MarkDestroying(hwnd);
  Desktop& desktop = TheDesktop();
  // What of its parent it covered shows again.
  if (was_visible && !top_level) InvalidateRect(window->parent, &window->rect, TRUE);
  if (was_visible && top_level && window->native != 0) desktop.screen->ShowWindow(window->native, false);

  // Done while the window is still registered, so it can receive WM_ACTIVATE and WM_KILLFOCUS and
  // its owner can be found.
  if (desktop.active == hwnd) ActivateAnother(hwnd);
  MoveFocusOut(hwnd, true);
  if (IsWithin(hwnd, desktop.capture)) ReleaseCapture();

  SendDestroyMessages(hwnd);
  FreeWindow(hwnd);
  return TRUE;
}
