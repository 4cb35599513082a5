#pragma once
// How the parts of the dialog manager reach each other.
#include "platform/window/dialog/dialog_state.h"
#include "platform/window/win_types.h"

namespace wm {

// Keeps the default-button look with the focus: a push button that has the
// focus looks like the default one, otherwise the dialog's default id does.
void FocusMovedInDialog(HWND focus);
// The default look to the button of the dialog's default id; to none when
// that is no push button.
void ShowDefaultIdLook(HWND dialog);

struct DialogFrame {
  LPCSTR class_name;  // nullptr: the window manager's own dialog class
  LPCSTR caption;
  DWORD style;
  RECT rect;  // pixels on the screen
  HWND owner;
  HINSTANCE instance;
  DLGPROC proc;
  HFONT font;
  SIZE base_units;
};
// Keeps a dialog on the screen, its top-left corner first.
RECT InsideWorkArea(RECT rect);
// The dialog window alone, hidden; nullptr when its class is not registered.
HWND CreateDialogFrame(const DialogFrame& frame);
// A control of the dialog, given the dialog's font.
HWND CreateDialogControl(HWND dialog, LPCSTR class_name, LPCSTR text, int id, const RECT& rect, DWORD style);
// WM_INITDIALOG, then the focus to the first tab stop if the procedure asks.
// false when the dialog did not survive it.
bool InitializeDialog(HWND dialog, LPARAM init_param);
// The owner's top-level window, disabled for the run when it was enabled.
HWND DisableOwnerForModal(HWND owner);
// Runs the modal loop of a created dialog until it ends; destroys it.
int RunModalDialog(HWND dialog, HWND disabled_owner);

// The controls of a dialog that the dialog manager walks: its children that
// are shown and enabled.
bool IsUsableControl(HWND control);
LRESULT DialogCode(HWND control, const MSG* msg = nullptr);
bool IsPushButton(HWND control);

}  // namespace wm
