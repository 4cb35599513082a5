// "BorDlg": the dialog class of the templates, the window manager's dialog
// with a textured background.
#include <strings.h>

#include "platform/customctl/backdrop.h"
#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

LRESULT BorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(dialog, &client);
    PaintDialogTexture(reinterpret_cast<HDC>(wParam), client, {0, 0});
    return 1;
  }
  return DefDlgProc(dialog, message, wParam, lParam);
}

}  // namespace

BOOL RegisterBorDialog(HINSTANCE instance) {
  // Everything of the window manager's dialog class but the background.
  WNDCLASS wc;
  if (!GetClassInfo(nullptr, kDialogClassName, &wc)) return FALSE;
  wc.lpfnWndProc = BorDialogProc;
  wc.hInstance = instance;
  wc.lpszClassName = kBorDialogClass;
  return RegisterClass(&wc);
}

void PaintBackdrop(HWND control, HDC hdc) {
  RECT client;
  GetClientRect(control, &client);
  HWND parent = GetParent(control);
  char class_name[16];
  if (parent == nullptr || GetClassName(parent, class_name, sizeof class_name) == 0 ||
      strcasecmp(class_name, kBorDialogClass) != 0) {
    FillRect(hdc, client, GetSysColor(COLOR_BTNFACE));
    return;
  }
  POINT anchor = {0, 0};
  ClientToScreen(control, &anchor);
  ScreenToClient(parent, &anchor);
  PaintDialogTexture(hdc, client, anchor);
}
