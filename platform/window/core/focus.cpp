/*
 * Keeps the active top-level window and the focused window in step and sends the messages and
 * events for each change. SetFocus first activates the target's top-level window, through
 * SetActiveWindow and ChangeActivation; default WM_ACTIVATE handling may call SetFocus in turn.
 * ActivateAnother and MoveFocusOut serve windows being hidden, disabled or destroyed. Handlers may
 * move the focus or destroy windows at each step, so the desktop state is read again after
 * messages, and a change that has been overtaken stops.
 */
#include "platform/window/core/focus_internal.h"
#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

bool Enabled(const Window& window) { return (window.style & WS_DISABLED) == 0; }

void ShowActivationOnScreen(HWND hwnd) {
  Window* window = Find(hwnd);
  Desktop& desktop = TheDesktop();
  if (window != nullptr && window->native != 0 && (window->style & WS_VISIBLE) && desktop.screen != nullptr)
    desktop.screen->Activate(window->native);
}

// Moves the activation; `next` may be nullptr.
void ChangeActivation(HWND next) {
  Desktop& desktop = TheDesktop();
  HWND previous = desktop.active;
  if (previous == next) return;
  // Stored before any message goes out, so a handler that calls SetFocus or SetActiveWindow sees
  // the new state and does not start the same change again.
  desktop.active = next;
  if (Find(previous) != nullptr) SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
  // The keyboard leaves with the activation.
  if (desktop.focus != nullptr && TopLevelOf(desktop.focus) != next) SetFocus(nullptr);
  // A handler may have activated another window meanwhile. That nested call has sent its own
  // messages, so raising `next` now would put the wrong window on top.
  if (next == nullptr || desktop.active != next) return;
  RaiseTopLevel(next);
  // Before WM_ACTIVATE hands the keyboard to one of its windows: the window
  // is told active before its focus is.
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, next, OBJID_WINDOW, CHILDID_SELF);
  if (desktop.active != next) return;
  SendMessage(next, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  if (desktop.active == next) ShowActivationOnScreen(next);
}

// A top-level window that can be active: alive, shown and enabled.
bool CanBeActive(HWND hwnd) {
  Window* window = Find(hwnd);
  return window != nullptr && IsTopLevel(*window) && !window->destroying && Enabled(*window) &&
         (window->style & WS_VISIBLE);
}

// The window whose child took the focus hears of it: a dialog moves its
// default-button look with the focus.
void TellParentOfFocus(HWND focus) {
  Window* window = Find(focus);
  if (window == nullptr || IsTopLevel(*window)) return;
  Window* parent = Find(window->parent);
  if (parent != nullptr && parent->extension != nullptr) parent->extension->ChildFocused(focus);
}

}  // namespace

void ActivateAnother(HWND leaving) {
  Window* window = Find(leaving);
  HWND next = nullptr;
  if (window != nullptr && CanBeActive(window->owner)) {
    next = window->owner;
  } else {
    const auto& stack = TopLevelStack();
    // The stack runs from bottom to top, so the reverse walk finds the topmost candidate. No
    // message is sent during the walk, so the stack cannot change under it.
    for (auto it = stack.rbegin(); it != stack.rend() && next == nullptr; ++it)
      if (*it != leaving && CanBeActive(*it)) next = *it;
  }
  ChangeActivation(next);
}

void MoveFocusOut(HWND hwnd, bool including_descendants) {
  Desktop& desktop = TheDesktop();
  // Hiding and destroying pass true, since the whole subtree goes. Disabling passes false: only
  // the focus on the window itself moves, not that of a child.
  bool inside = including_descendants ? IsWithin(hwnd, desktop.focus) : desktop.focus == hwnd;
  if (!inside) return;
  Window* window = Find(hwnd);
  // A top-level window has no parent to take the keyboard, so the focus becomes none.
  SetFocus(window != nullptr && !IsTopLevel(*window) ? window->parent : nullptr);
}

}  // namespace wm

HWND SetActiveWindow(HWND hwnd) {
  using namespace wm;
  HWND previous = TheDesktop().active;
  HWND top = TopLevelOf(hwnd);
  Window* window = Find(top);
  if (window == nullptr || window->destroying || (window->style & WS_DISABLED)) return nullptr;
  if (top == previous) {
    // Already active, so no messages go out; only the screen is asked again to activate the native
    // window.
    ShowActivationOnScreen(top);
    return previous;
  }
  ChangeActivation(top);
  return previous;
}

HWND GetActiveWindow() { return wm::TheDesktop().active; }

HWND SetFocus(HWND hwnd) {
  using namespace wm;
  Desktop& desktop = TheDesktop();
  HWND previous = desktop.focus;
  if (hwnd == nullptr) {
    desktop.focus = nullptr;
    if (Find(previous) != nullptr) SendMessage(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  Window* window = Find(hwnd);
  if (window == nullptr || window->destroying || !IsWindowEnabled(hwnd)) return nullptr;
  HWND top = TopLevelOf(hwnd);
  if (!IsWindowEnabled(top)) return nullptr;
  if (top != desktop.active) {
    SetActiveWindow(top);
    // The activation may have been refused, or a handler may have moved it on or destroyed the
    // target.
    if (desktop.active != top || Find(hwnd) == nullptr) return nullptr;
  }
  // Read again, because the activation may have set the focus itself. Focusing an edit field in an
  // inactive dialog can first focus the dialog, which is then the window that gets WM_KILLFOCUS.
  previous = desktop.focus;
  if (previous == hwnd) return previous;
  // Stored before WM_KILLFOCUS, so GetFocus in that handler already gives the new window.
  desktop.focus = hwnd;
  if (Find(previous) != nullptr) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // If the WM_KILLFOCUS handler moved the focus elsewhere, the nested call has told the new
  // holder, and `hwnd` must not hear that it has it.
  if (desktop.focus == hwnd) {
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    TellParentOfFocus(hwnd);
    // Once the window shows that it has the focus.
    if (desktop.focus == hwnd) NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, CHILDID_SELF);
  }
  return previous;
}

HWND GetFocus() { return wm::TheDesktop().focus; }
