// Which push button looks like the default one: the one that has the focus,
// else the one of the dialog's default id. Called as the focus moves, so it
// only looks and sends; it moves no focus itself.
#include "platform/window/core/registry.h"
#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

void ShowDefaultLook(HWND dialog, HWND button) {
  DialogState* state = DialogOf(dialog);
  if (state == nullptr || state->default_look == button) return;
  HWND previous = state->default_look;
  state->default_look = button;
  if (IsWindow(previous)) SendMessage(previous, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (IsWindow(button)) SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

}  // namespace

void ShowDefaultIdLook(HWND dialog) {
  DialogState* state = DialogOf(dialog);
  if (state == nullptr) return;
  HWND button = GetDlgItem(dialog, state->default_id);
  ShowDefaultLook(dialog, IsPushButton(button) ? button : nullptr);
}

void FocusMovedInDialog(HWND focus) {
  Window* window = Find(focus);
  if (window == nullptr || IsTopLevel(*window)) return;
  HWND dialog = window->parent;
  DialogState* state = DialogOf(dialog);
  if (state == nullptr) return;
  state->saved_focus = focus;
  if (IsPushButton(focus)) {
    ShowDefaultLook(dialog, focus);
  } else {
    ShowDefaultIdLook(dialog);
  }
}

void DialogState::ChildFocused(HWND child) { FocusMovedInDialog(child); }

}  // namespace wm
