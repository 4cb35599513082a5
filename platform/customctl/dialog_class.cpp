// "BorDlg": the dialog class of the templates, the window manager's dialog
// with a textured background.
#include <strings.h>

#include <iterator>

#include "platform/customctl/backdrop.h"
#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

// The window manager's statics and buttons erase with the plain face, which
// would cut holes into the texture; in a BorDlg they erase with the texture.
// Every window of a class has the class's procedure, so one copy a class is enough.
struct Adopted {
  LPCSTR class_name;
  WNDPROC original;
};
Adopted adopted[] = {{"STATIC", nullptr}, {"BUTTON", nullptr}};

template <size_t kIndex>
LRESULT OnTextureProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    PaintBackdrop(control, reinterpret_cast<HDC>(wParam));
    return 1;
  }
  return CallWindowProc(adopted[kIndex].original, control, message, wParam, lParam);
}

constexpr WNDPROC kOnTextureProcs[] = {OnTextureProc<0>, OnTextureProc<1>};
static_assert(std::size(kOnTextureProcs) == std::size(adopted));

void AdoptControls(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char class_name[16];
    if (GetClassName(child, class_name, sizeof class_name) == 0) continue;
    for (size_t i = 0; i < std::size(adopted); ++i) {
      if (strcasecmp(class_name, adopted[i].class_name) != 0) continue;
      adopted[i].original =
          reinterpret_cast<WNDPROC>(SetWindowPtr(child, GWL_WNDPROC, reinterpret_cast<intptr_t>(kOnTextureProcs[i])));
    }
  }
}

LRESULT BorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      AdoptControls(dialog);  // the controls exist by now, and none has been painted
      break;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(dialog, &client);
      PaintDialogTexture(reinterpret_cast<HDC>(wParam), client, {0, 0});
      return 1;
    }
    default:
      break;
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
