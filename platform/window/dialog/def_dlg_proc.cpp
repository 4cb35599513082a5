/*
 * Answers the messages of a dialog window. DefDlgProc offers a message to the program's dialog
 * procedure first; what that leaves unhandled goes to DialogDefaults, which covers closing, the
 * default id and the focus, and hands the rest to DefWindowProc. The call in progress is noted in
 * the dialog's state, so that a procedure may pass its message back to DefDlgProc without being
 * called again for it.
 */
#include "platform/window/core/registry.h"
#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

void FocusControl(HWND control) {
  SetFocus(control);
  // Setting the focus can run code that moves it on, so the text is selected only if the control
  // really has it. The range 0 to -1 is the whole text.
  if (GetFocus() == control && (DialogCode(control) & DLGC_HASSETSEL)) SendMessage(control, EM_SETSEL, 0, -1);
}

bool CanTakeFocus(HWND dialog, HWND control) { return IsChild(dialog, control) && IsUsableControl(control); }

// Tries the remembered control, then the first tab stop, then the dialog itself. The last is left
// out while answering WM_SETFOCUS, when the dialog already has the focus.
void RestoreFocus(HWND dialog, bool from_set_focus) {
  DialogState* state = DialogOf(dialog);
  HWND target = state->saved_focus;
  if (!CanTakeFocus(dialog, target)) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (target != nullptr) {
    SetFocus(target);
  } else if (!from_set_focus) {
    SetFocus(dialog);
  }
}

// A nonzero low word of lParam makes wParam the control to go to; otherwise wParam is a direction,
// nonzero for backwards. With the focus outside the dialog the search has no starting control.
void NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND target = nullptr;
  if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) {
    target = reinterpret_cast<HWND>(wParam);
  } else {
    HWND focus = IsChild(dialog, GetFocus()) ? GetFocus() : nullptr;
    target = GetNextDlgTabItem(dialog, focus, wParam != 0);
  }
  if (CanTakeFocus(dialog, target)) FocusControl(target);
}

void SetDefaultId(HWND dialog, int id) {
  DialogOf(dialog)->default_id = id;
  HWND focus = GetFocus();
  // A focused push button keeps the default look even when the id changes, so the focus rule
  // decides here.
  if (IsChild(dialog, focus)) {
    FocusMovedInDialog(focus);
  } else {
    ShowDefaultIdLook(dialog);
  }
}

LRESULT DialogDefaults(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = DialogOf(dialog);
  switch (message) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel != nullptr && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      // Closing is posted as a click on Cancel, so the dialog procedure decides how to end. This
      // happens even without such a button, with a null control; a disabled one blocks closing
      // with a beep.
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID:
      return state->default_id != 0 ? MAKELPARAM(static_cast<WORD>(state->default_id), DC_HASDEFID) : 0;
    case DM_SETDEFID:
      SetDefaultId(dialog, static_cast<int>(wParam));
      return TRUE;
    case WM_NEXTDLGCTL:
      NextControl(dialog, wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (IsChild(dialog, GetFocus())) state->saved_focus = GetFocus();
      } else {
        RestoreFocus(dialog, false);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dialog, true);
      return 0;
    case WM_KILLFOCUS:
      return 0;
    default:
      return DefWindowProc(dialog, message, wParam, lParam);
  }
}

}  // namespace
}  // namespace wm

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace wm;
  DialogState* state = DialogOf(dialog);
  if (state == nullptr) return DefWindowProc(dialog, message, wParam, lParam);
  // If the procedure hands its current message back with the same parameters, it goes straight to
  // the defaults; otherwise the two would call each other without end. The same message with other
  // parameters is offered anew.
  const DialogState::Call* inner = state->innermost_call;
  bool from_own_procedure =
      inner != nullptr && inner->message == message && inner->wParam == wParam && inner->lParam == lParam;
  if (state->proc != nullptr && !from_own_procedure) {
    DialogState::Call call{message, wParam, lParam};
    // The record lives on this stack frame, so the previous one must be put back before returning
    // while the dialog exists.
    state->innermost_call = &call;
    // Cleared for each call, so a procedure that handles a message without setting a result
    // answers 0.
    state->msg_result = 0;
    BOOL handled = state->proc(dialog, message, wParam, lParam);
    state = DialogOf(dialog);
    // The dialog was destroyed during the call and its stored result went with it; only the
    // procedure's own answer is left.
    if (state == nullptr) return handled;
    state->innermost_call = inner;
    // The answer to WM_INITDIALOG is whether to set the default focus.
    if (message == WM_INITDIALOG) return handled;
    if (handled) return state->msg_result;
  } else if (message == WM_INITDIALOG) {
    // Nobody has objected to the default focus, so it is asked for.
    return TRUE;
  }
  return DialogDefaults(dialog, message, wParam, lParam);
}
