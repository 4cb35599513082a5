// The skeleton of a control's window procedure.
#include "platform/window/control.h"

#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

// Ties each window to one Control through a pointer in the window's extra bytes. AttachControl
// fills that slot, ControlMessage looks the control up for each later message, and WM_NCDESTROY
// empties it. While the slot is empty, messages get the window manager's defaults.
constexpr int kControlSlot = 0;

Control* ControlOf(HWND hwnd) { return reinterpret_cast<Control*>(GetWindowPtr(hwnd, kControlSlot)); }

void Paint(HWND hwnd, Control& control) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc == nullptr) return;
  control.Paint(hwnd, hdc);
  EndPaint(hwnd, &ps);
}

}  // namespace

void Control::FocusChanged(HWND, bool) {}

LRESULT Control::Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A window has the one control made at its creation: a WM_CREATE sent to it
// again makes none.
LRESULT AttachControl(HWND hwnd, std::unique_ptr<Control> control) {
  // Ownership passes to the window only if the slot is empty; otherwise the unique_ptr deletes the
  // new control on return.
  if (ControlOf(hwnd) == nullptr) SetWindowPtr(hwnd, kControlSlot, reinterpret_cast<intptr_t>(control.release()));
  return 0;
}

LRESULT ControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Control* control = ControlOf(hwnd);
  if (control == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      // Cleared before the delete, so a message sent from the destructor finds no half-destroyed
      // control.
      SetWindowPtr(hwnd, kControlSlot, 0);
      delete control;
      return 0;
    case WM_PAINT:
      Paint(hwnd, *control);
      return 0;
    case WM_ERASEBKGND:
      if (control->background() == Control::Background::Own) return 1;
      break;
    case WM_ENABLE:
      RedrawControl(hwnd);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Redraw first: FocusChanged may call out and destroy the control.
      RedrawControl(hwnd);
      control->FocusChanged(hwnd, message == WM_SETFOCUS);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = control->Message(hwnd, message, wParam, lParam);
      // Only after Message has stored the new text, and through the window alone, as the control
      // may be gone.
      RedrawControl(hwnd);
      return result;
    }
    default:
      break;
  }
  return control->Message(hwnd, message, wParam, lParam);
}

void RedrawControl(HWND control) { InvalidateRect(control, nullptr, TRUE); }

void NotifyParent(HWND control, WORD code) {
  // Id 5 with code 2 travels as wParam 0x00020005.
  SendMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
              reinterpret_cast<LPARAM>(control));
}
