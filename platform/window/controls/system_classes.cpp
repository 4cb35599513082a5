/*
 * Registers the window classes of dialogs and built-in controls, giving each name its procedure,
 * cursor and background.
 */
#include "platform/window/controls/system_classes.h"

#include "platform/window/control.h"
#include "platform/window/controls/control_procs.h"
#include "platform/window/core/classes.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

void Register(LPCSTR name, WNDPROC proc, UINT style, LPCSTR cursor, COLORREF background, int extra) {
  WNDCLASS wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hCursor = LoadCursor(nullptr, cursor);
  wc.background = background;
  wc.lpszClassName = name;
  // The result is dropped, so a refused class goes unreported.
  AddClass(wc);
}

LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Controls stand on the dialog's face and erase with its colour; edits and
// lists paint their own wells.
void RegisterSystemClasses() {
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Dialogs ask for no extra window bytes, unlike the controls.
  Register(kDialogClassName, DialogWindowProc, 0, IDC_ARROW, face, 0);
  Register("EDIT", EditProc, CS_DBLCLKS, IDC_IBEAM, CLR_NONE, kControlExtraBytes);
  Register("STATIC", StaticProc, 0, IDC_ARROW, face, kControlExtraBytes);
  Register("BUTTON", ButtonProc, 0, IDC_ARROW, face, kControlExtraBytes);
  // Without CS_DBLCLKS a quick second press arrives as another WM_LBUTTONDOWN. The list needs it
  // for LBN_DBLCLK; buttons go without, so each quick press counts.
  Register("LISTBOX", ListBoxProc, CS_DBLCLKS, IDC_ARROW, CLR_NONE, kControlExtraBytes);
}

}  // namespace wm
