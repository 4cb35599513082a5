// The dialog manager's keyboard: Tab, the arrow keys, Enter, Escape and mnemonics.
#include <algorithm>
#include <string>

#include "platform/kernel/text_units.h"
#include "platform/window/core/registry.h"
#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/dialog/dialog_navigation.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

HWND FocusIn(HWND dialog) {
  HWND focus = GetFocus();
  return IsChild(dialog, focus) ? focus : nullptr;
}

// Tells the dialog what a click on the control would. control may be nullptr: Escape sends
// IDCANCEL even where no such button exists.
void Command(HWND dialog, int id, HWND control) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// TRUE in lParam marks wParam as a control handle; HandleKey's Tab sends 0 there, and wParam is
// then the direction.
void FocusWithin(HWND dialog, HWND control) {
  SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

bool TakesFocus(HWND control) {
  return IsUsableControl(control) && !(DialogCode(control) & (DLGC_STATIC | DLGC_NOFOCUS));
}

// Within the group; a radio button landed on is checked as well.
void MoveInGroup(HWND dialog, bool previous) {
  HWND from = FocusIn(dialog);
  if (from == nullptr) return;
  HWND target = NextInGroup(dialog, from, previous, TakesFocus);
  // NextInGroup gives `from` back when no other control accepts, and nullptr when `from` is not a
  // direct child of the dialog.
  if (target == nullptr || target == from) return;
  FocusWithin(dialog, target);
  // Asked only after the focus has moved, so that a button checked by then is not clicked as well.
  if ((DialogCode(target) & DLGC_RADIOBUTTON) && SendMessage(target, BM_GETCHECK, 0, 0) == BST_UNCHECKED)
    SendMessage(target, BM_CLICK, 0, 0);
}

void PressDefault(HWND dialog, HWND focus, LRESULT focus_code) {
  // A focused default push button is pressed itself; otherwise the dialog is asked for its default
  // id.
  if (focus != nullptr && (focus_code & DLGC_DEFPUSHBUTTON)) {
    Command(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
  // The low word is an id only if the high word holds DC_HASDEFID; an answer of 0 therefore means
  // IDOK.
  int id = HIWORD(static_cast<uintptr_t>(answer)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(answer)) : IDOK;
  HWND button = GetDlgItem(dialog, id);
  // A disabled default button turns Enter into a beep. A missing one does not stop the command,
  // which then carries a null control.
  if (button != nullptr && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  Command(dialog, id, button);
}

// True means the key is used up; false lets IsDialogMessage translate and dispatch it as usual.
bool HandleKey(HWND dialog, const MSG& msg) {
  HWND focus = FocusIn(dialog);
  // The message goes along with the question, so a control can claim this one key, even Enter or
  // Escape.
  LRESULT code = DialogCode(msg.hwnd, &msg);
  if (code & DLGC_WANTMESSAGE) return false;
  switch (msg.wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS) return false;
      MoveInGroup(dialog, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
      return true;
    case VK_RETURN:
      PressDefault(dialog, focus, code);
      return true;
    case VK_ESCAPE:
      Command(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
      return true;
    default:
      return false;
  }
}

bool HandleMnemonic(HWND dialog, const MSG& msg) {
  // Only WM_CHAR can be claimed by the control. WM_SYSCHAR, typed with Alt, goes on to the search
  // even from a field that wants characters.
  if (msg.message == WM_CHAR && (DialogCode(msg.hwnd, &msg) & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))) return false;
  auto typed = static_cast<char32_t>(msg.wParam);
  if (typed < 0x20) return false;
  Window* window = Find(dialog);
  if (window == nullptr || window->children.empty()) return false;
  // A copy, since the controls are sent messages during the walk.
  const std::vector<HWND> children = window->children;
  auto focus = std::find(children.begin(), children.end(), FocusIn(dialog));
  size_t start = focus != children.end() ? static_cast<size_t>(focus - children.begin()) : 0;
  // Begins at the focused control and wraps: with five children and the focus at index 3 the order
  // is 3, 4, 0, 1, 2. The first match ends the search.
  for (size_t step = 0; step < children.size(); ++step) {
    HWND control = children[(start + step) % children.size()];
    if (!IsUsableControl(control)) continue;
    LRESULT code = DialogCode(control);
    if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
    // With SS_NOPREFIX an "&" in the label is plain text and names no mnemonic.
    if ((code & DLGC_STATIC) && (GetWindowLong(control, GWL_STYLE) & SS_NOPREFIX)) continue;
    if (!text::MatchesMnemonic(WindowText(control), typed)) continue;
    if (code & DLGC_STATIC) {
      // A label hands the focus to the control it names, the next tab stop.
      if (HWND next = GetNextDlgTabItem(dialog, control, FALSE)) FocusWithin(dialog, next);
    } else {
      if (code & DLGC_RADIOBUTTON) FocusWithin(dialog, control);
      SendMessage(control, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

}  // namespace
}  // namespace wm

// TRUE means the message has been dealt with completely, either as a navigation key or by the
// dispatch below, so the caller must not dispatch it again. FALSE leaves a message for some other
// window to the caller, as RunModalDialog's loop expects.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  using namespace wm;
  if (msg == nullptr || Find(dialog) == nullptr) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
      // A key used here skips TranslateMessage, so no WM_CHAR follows from it.
      if (HandleKey(dialog, *msg)) return TRUE;
      break;
    case WM_CHAR:
    case WM_SYSCHAR:
      if (HandleMnemonic(dialog, *msg)) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}
