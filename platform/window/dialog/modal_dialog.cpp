#include "platform/window/core/registry.h"
#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/window_manager.h"

namespace wm {

HWND DisableOwnerForModal(HWND owner) {
  HWND top = TopLevelOf(owner);
  if (top == nullptr || !IsWindowEnabled(top)) return nullptr;
  EnableWindow(top, FALSE);
  return top;
}

int RunModalDialog(HWND dialog, HWND disabled_owner) {
  DialogState* state = DialogOf(dialog);
  state->disabled_owner = disabled_owner;
  // Before the window is first shown, when window managers read what kind it is.
  if (Window* window = Find(dialog); window != nullptr && window->native != 0 && TheDesktop().screen != nullptr)
    TheDesktop().screen->MakeModal(window->native);
  if (!state->ended && !IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
  // It runs from when it is shown until its loop ends, however it ends.
  const bool started = (state = DialogOf(dialog)) != nullptr && !state->ended;
  if (started) NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, dialog, OBJID_WINDOW, CHILDID_SELF);
  MSG msg;
  while ((state = DialogOf(dialog)) != nullptr && !state->ended) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // The outer loop must see the quit request too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  if (started) NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, dialog, OBJID_WINDOW, CHILDID_SELF);
  state = DialogOf(dialog);
  int result = (state != nullptr && state->ended) ? state->result : IDCANCEL;
  if (disabled_owner != nullptr && !IsWindowEnabled(disabled_owner)) {
    EnableWindow(disabled_owner, TRUE);
    if (GetActiveWindow() == dialog || GetActiveWindow() == nullptr) SetActiveWindow(disabled_owner);
  }
  DestroyWindow(dialog);
  return result;
}

}  // namespace wm

// Only marks the end; the modal loop ends when the current message is done.
// The owner is enabled first, so that it takes the activation back.
BOOL EndDialog(HWND dialog, int result) {
  wm::DialogState* state = wm::DialogOf(dialog);
  if (state == nullptr) return FALSE;
  state->ended = true;
  state->result = result;
  HWND owner = state->disabled_owner;
  state->disabled_owner = nullptr;
  if (owner != nullptr) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}
