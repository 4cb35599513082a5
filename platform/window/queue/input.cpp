#include "platform/window/queue/input.h"

#include <deque>
#include <vector>

#include "platform/kernel/text_units.h"
#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

using screen::InputEvent;
using Kind = InputEvent::Kind;

struct InputState {
  std::deque<InputEvent> events;
  size_t text_offset = 0;  // bytes of the front Text event already taken
  std::deque<MSG> ready;   // the messages of the event taken last
  screen::Modifiers mods;
  bool left_button = false;
  POINT pointer;  // screen coordinates
  // While the program is busy, only this window and its descendants take
  // input (nullptr: none does); all other input is dropped.
  bool busy = false;
  HWND busy_input = nullptr;
};

InputState& State() {
  static InputState state;
  return state;
}

// Input messages are stamped with the queue's clock, as posted ones are.
void Emit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  State().ready.push_back(MSG{hwnd, message, wParam, lParam, CurrentTime(), State().pointer});
}

bool TakesBusyInput(HWND hwnd) {
  const InputState& state = State();
  return state.busy_input != nullptr && hwnd != nullptr && IsWithin(state.busy_input, hwnd);
}

// Keys go to the focus; with no focus, to the active window itself.
HWND KeyboardTarget() {
  Desktop& desktop = TheDesktop();
  HWND target = desktop.focus != nullptr ? desktop.focus : desktop.active;
  if (State().busy && !TakesBusyInput(target)) return nullptr;
  return IsWindowEnabled(TopLevelOf(target)) ? target : nullptr;
}

// The window that stands in for a top-level window the user reached while it
// was disabled: the enabled window it owns, which is running modally.
HWND EnabledOwnedWindow(HWND top) {
  const auto& stack = TopLevelStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    Window* window = Find(*it);
    if (window != nullptr && window->owner == top && (window->style & WS_VISIBLE)) {
      if (!(window->style & WS_DISABLED)) return *it;
      if (HWND deeper = EnabledOwnedWindow(*it)) return deeper;
    }
  }
  return nullptr;
}

void RefuseDisabled(HWND top) {
  MessageBeep(0);
  if (HWND modal = EnabledOwnedWindow(top)) SetActiveWindow(modal);
}

WPARAM MouseKeys() {
  const InputState& state = State();
  WPARAM keys = state.left_button ? MK_LBUTTON : 0;
  if (state.mods.shift) keys |= MK_SHIFT;
  if (state.mods.ctrl) keys |= MK_CONTROL;
  return keys;
}

void ConvertKey(const InputEvent& event) {
  HWND target = KeyboardTarget();
  if (target == nullptr) return;
  bool down = event.kind == Kind::KeyDown;
  bool alt = event.mods.alt;
  UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  LPARAM lParam = 1;
  if (alt) lParam |= KF_ALTDOWN_LPARAM;
  if (!down) lParam |= static_cast<LPARAM>(3) << 30;
  Emit(target, message, event.vk, lParam);
}

// While busy, the pointer reaches only the window that takes input, found
// where the pointer is: the busy program's capture would send everything to
// its own window, and the desktop reports captured input as that window's.
HWND BusyMouseTarget(const InputEvent& event) {
  HWND pressing = TheDesktop().capture;  // a button of that window held down
  if (TakesBusyInput(pressing)) return pressing;
  HWND target = WindowFromPoint(State().pointer);
  if (TakesBusyInput(target)) return target;
  if (event.kind == Kind::MouseDown && target != nullptr && !IsWindowEnabled(TopLevelOf(target)))
    RefuseDisabled(TopLevelOf(target));
  return nullptr;
}

void ConvertMouse(const InputEvent& event, HWND top) {
  Window* top_window = Find(top);
  InputState& state = State();
  state.pointer = POINT{top_window->rect.left + event.x, top_window->rect.top + event.y};
  if (event.kind == Kind::MouseDown && event.button == 1) state.left_button = true;
  if (event.kind == Kind::MouseUp && event.button == 1) state.left_button = false;

  Desktop& desktop = TheDesktop();
  HWND target = state.busy ? BusyMouseTarget(event) : desktop.capture;
  if (target == nullptr && !state.busy) {
    if (!IsWindowEnabled(top)) {
      if (event.kind == Kind::MouseDown) RefuseDisabled(top);
      return;
    }
    target = DescendantAt(top, POINT{event.x, event.y});
  }
  if (target == nullptr || !IsWindowEnabled(target)) return;
  POINT pt = state.pointer;
  ScreenToClient(target, &pt);
  LPARAM where = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));

  switch (event.kind) {
    case Kind::MouseMove:
      // The busy program's wait cursor stays, whatever the window's own.
      if (desktop.capture == nullptr && !state.busy)
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      Emit(target, WM_MOUSEMOVE, MouseKeys(), where);
      return;
    case Kind::MouseDown: {
      if (event.button != 1 && event.button != 2) return;
      HWND clicked_top = state.busy ? TopLevelOf(target) : top;
      if (desktop.active != clicked_top) SetActiveWindow(clicked_top);
      Window* window = Find(target);
      bool double_click = event.clicks >= 2 && window != nullptr && (window->window_class->info.style & CS_DBLCLKS);
      if (event.button == 2)
        Emit(target, WM_MBUTTONDOWN, MouseKeys(), where);
      else
        Emit(target, double_click ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MouseKeys(), where);
      return;
    }
    case Kind::MouseUp:
      if (event.button == 1) Emit(target, WM_LBUTTONUP, MouseKeys(), where);
      return;
    case Kind::MouseWheel: {
      WORD delta = static_cast<WORD>(event.wheel * WHEEL_DELTA);
      LPARAM screen_pt = MAKELPARAM(static_cast<WORD>(state.pointer.x), static_cast<WORD>(state.pointer.y));
      Emit(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeys()), delta), screen_pt);
      return;
    }
    default:
      return;
  }
}

void ConvertFocusGained(HWND top) {
  if (IsWindowEnabled(top)) {
    SetActiveWindow(top);
  } else if (HWND modal = EnabledOwnedWindow(top)) {
    SetActiveWindow(modal);
  }
}

void ConvertEvent(const InputEvent& event) {
  HWND top = TopLevelOfNative(event.window);
  if (top == nullptr) return;
  State().mods = event.mods;
  switch (event.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
      ConvertKey(event);
      return;
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMove:
    case Kind::MouseWheel:
      ConvertMouse(event, top);
      return;
    case Kind::CloseRequest:
      if (IsWindowEnabled(top) && (!State().busy || TakesBusyInput(top))) Emit(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
    case Kind::FocusGained:
      ConvertFocusGained(top);
      return;
    case Kind::FocusLost:
    case Kind::Text:
      return;
    case Kind::Exposed:
      if (Window* window = Find(top)) window->surface_dirty = true;
      return;
    case Kind::FileDropped:
      if (IsWindowEnabled(top) && !State().busy)
        SendMessage(top, WM_DROPFILES, MAKEWPARAM(static_cast<WORD>(event.x), static_cast<WORD>(event.y)),
                    event.text.empty() ? 0 : reinterpret_cast<LPARAM>(event.text.c_str()));
      return;
  }
}

// Text is taken a character at a time, each going to the focus of its moment
// as one WM_CHAR that carries the whole character.
void ConvertNextCharacter() {
  InputState& state = State();
  const InputEvent& event = state.events.front();
  size_t length = 0;
  char32_t ch = text::DecodeAt(event.text, state.text_offset, &length);
  screen::NativeId window = event.window;
  state.text_offset += length;
  if (state.text_offset >= event.text.size()) {
    state.events.pop_front();
    state.text_offset = 0;
  }
  if (TopLevelOfNative(window) == nullptr) return;
  if (HWND target = KeyboardTarget()) Emit(target, WM_CHAR, ch, 1);
}

void ConvertUntilReady() {
  InputState& state = State();
  while (state.ready.empty() && !state.events.empty()) {
    if (state.events.front().kind == Kind::Text && !state.events.front().text.empty()) {
      ConvertNextCharacter();
      continue;
    }
    InputEvent event = std::move(state.events.front());
    state.events.pop_front();
    ConvertEvent(event);
  }
}

}  // namespace

bool ReceiveScreenInput(int timeout_ms) {
  screen::Screen* screen = TheDesktop().screen;
  if (screen == nullptr) return false;
  std::vector<InputEvent> arrived;
  screen->WaitForInput(timeout_ms, arrived);
  for (InputEvent& event : arrived) State().events.push_back(std::move(event));
  return !arrived.empty();
}

bool HasPendingInput() { return !State().ready.empty() || !State().events.empty(); }

bool TakeInput(MSG* out, const Filter& filter, bool remove) {
  ConvertUntilReady();
  return TakeFirstMatching(State().ready, out, filter, remove);
}

bool TakeInputWhileBusy(MSG* out, HWND input_window) {
  InputState& state = State();
  // Messages made before the program became busy are input for windows that
  // now take none.
  std::erase_if(state.ready,
                [&](const MSG& msg) { return input_window == nullptr || !IsWithin(input_window, msg.hwnd); });
  state.busy = true;
  state.busy_input = input_window;
  ConvertUntilReady();
  state.busy = false;
  state.busy_input = nullptr;
  return TakeFirstMatching(state.ready, out, Filter{input_window, 0, 0}, true);
}

void ClearInput() { State() = InputState{}; }

}  // namespace wm

short GetKeyState(int vk) {
  const screen::Modifiers& mods = wm::State().mods;
  bool down = (vk == VK_SHIFT && mods.shift) || (vk == VK_CONTROL && mods.ctrl) || (vk == VK_MENU && mods.alt);
  return down ? static_cast<short>(0x8000) : 0;
}
