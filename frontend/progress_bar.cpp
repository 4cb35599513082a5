#include "frontend/progress_bar.h"

#include <algorithm>

#include "platform/accessibility/program_classes.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

constexpr int kShareIndex = 0;

void Paint(HWND bar) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(bar, &ps);
  if (hdc == nullptr) return;
  RECT client;
  GetClientRect(bar, &client);
  PaintProgressBar(hdc, {client, static_cast<int>(GetWindowLong(bar, kShareIndex))});
  EndPaint(bar, &ps);
}

// Only the stretch between the old and the new end of the filled part is
// painted again: a share that grows by a pixel costs a pixel's column.
void SetShare(HWND bar, WPARAM requested) {
  const int share = static_cast<int>(std::min<WPARAM>(requested, kProgressBarWhole));
  const int old = static_cast<int>(GetWindowLong(bar, kShareIndex));
  if (share == old) return;
  SetWindowLong(bar, kShareIndex, share);
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, bar, OBJID_CLIENT, CHILDID_SELF);
  RECT client;
  GetClientRect(bar, &client);
  const RECT before = FilledPart(client, old);
  const RECT after = FilledPart(client, share);
  if (before.right == after.right) return;
  RECT changed{std::min(before.right, after.right), after.top, std::max(before.right, after.right), after.bottom};
  InvalidateRect(bar, &changed, FALSE);
}

LRESULT ProgressBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC | DLGC_NOFOCUS;
    case WM_ERASEBKGND:
      return 1;  // the bar covers all of itself
    case WM_PAINT:
      Paint(bar);
      return 0;
    case PBM_SETSHARE:
      SetShare(bar, wParam);
      return 0;
    case PBM_GETSHARE:
      return GetWindowLong(bar, kShareIndex);
    default:
      return DefWindowProc(bar, message, wParam, lParam);
  }
}

}  // namespace

BOOL RegisterProgressBar(HINSTANCE instance) {
  WNDCLASS wc;
  wc.lpfnWndProc = ProgressBarProc;
  wc.cbWndExtra = sizeof(LONG);
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kProgressBarClass;
  // Screen readers know it by what it tells them, not by its class's name.
  accessibility::DescribeProgressBarClass(kProgressBarClass, PBM_GETSHARE, kProgressBarWhole);
  return RegisterClass(&wc);
}
