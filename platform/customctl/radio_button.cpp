// "BorRadio": an automatic radio button. Pressing it checks it and clears the
// other radio buttons of its group; the checked one carries the group's tab
// stop, so that Tab lands on the choice made, as with the standard radio button.
#include "platform/customctl/backdrop.h"
#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/customctl/press_tracking.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

constexpr int kCheckIndex = kPressStateIndex + kPressStateBytes;
constexpr int kExtraBytes = kCheckIndex + sizeof(LONG);

bool IsChecked(HWND radio) { return GetWindowLong(radio, kCheckIndex) != 0; }

void SetChecked(HWND radio, bool checked) {
  DWORD style = static_cast<DWORD>(GetWindowLong(radio, GWL_STYLE));
  SetWindowLong(radio, GWL_STYLE, static_cast<LONG>(checked ? style | WS_TABSTOP : style & ~WS_TABSTOP));
  if (IsChecked(radio) == checked) return;
  SetWindowLong(radio, kCheckIndex, checked ? 1 : 0);
  InvalidateRect(radio, nullptr, FALSE);
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, radio, OBJID_CLIENT, CHILDID_SELF);
}

bool IsRadio(HWND hwnd) { return (SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

HWND Next(HWND hwnd) { return GetWindow(hwnd, GW_HWNDNEXT); }
bool StartsGroup(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & WS_GROUP) != 0; }

// Clears every other radio button of the group, hidden and disabled ones
// too: the group runs from the control with WS_GROUP at or before this one
// up to the next control with WS_GROUP.
void CheckWithinGroup(HWND radio) {
  HWND first = radio;
  while (!StartsGroup(first)) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (previous == nullptr) break;
    first = previous;
  }
  for (HWND other = first; other != nullptr && (other == first || !StartsGroup(other)); other = Next(other))
    if (other != radio && IsRadio(other)) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
  SetChecked(radio, true);
}

void Act(HWND radio) {
  CheckWithinGroup(radio);
  if (IsWindow(radio)) NotifyClicked(radio);
}

void Paint(HWND radio) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(radio, &ps);
  if (hdc == nullptr) return;
  PaintBackdrop(radio, hdc);
  RECT client;
  GetClientRect(radio, &client);
  std::string text = WindowText(radio);
  PaintRadioButton(hdc, {client, text.c_str(), IsChecked(radio), IsPressed(radio), GetFocus() == radio,
                         IsWindowEnabled(radio) != FALSE});
  EndPaint(radio, &ps);
}

LRESULT BorRadioProc(HWND radio, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (TrackPress(radio, message, wParam, lParam)) {
    case Press::Completed:
      Act(radio);
      return 0;
    case Press::Handled:
      return 0;
    case Press::NotMine:
      break;
  }
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BM_GETCHECK:
      return IsChecked(radio) ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      SetChecked(radio, wParam == BST_CHECKED);
      return 0;
    case BM_GETSTATE:
      return (IsChecked(radio) ? BST_CHECKED : 0) | (IsPressed(radio) ? BST_PUSHED : 0) |
             (GetFocus() == radio ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPressed(radio, wParam != 0);
      return 0;
    case BM_CLICK:
      Click(radio);
      return 0;
    case WM_ENABLE:
      InvalidateRect(radio, nullptr, FALSE);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProc(radio, message, wParam, lParam);
      InvalidateRect(radio, nullptr, FALSE);
      return result;
    }
    case WM_ERASEBKGND:
      return 1;  // painted with the rest in WM_PAINT
    case WM_PAINT:
      Paint(radio);
      return 0;
    default:
      return DefWindowProc(radio, message, wParam, lParam);
  }
}

}  // namespace

BOOL RegisterBorRadio(HINSTANCE instance) {
  WNDCLASS wc;
  wc.lpfnWndProc = BorRadioProc;
  wc.cbWndExtra = kExtraBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kBorRadioClass;
  return RegisterClass(&wc);
}
