/*
 * Gives the default answer to messages that a window procedure passes on. Text and font are kept
 * in the window record; closing runs as a chain, from Alt+F4 to WM_SYSCOMMAND to WM_CLOSE to
 * DestroyWindow. Cursor and wheel messages climb to the parent. Messages without a case here
 * return 0.
 */
#include "platform/window/core/registry.h"
#include "platform/window/core/text_copy.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

LRESULT SetText(HWND hwnd, LPARAM lParam) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return FALSE;
  // A null pointer sets an empty text.
  window->text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
  if (wm::IsTopLevel(*window) && window->native != 0) wm::TheDesktop().screen->SetTitle(window->native, window->text);
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_WINDOW, CHILDID_SELF);
  return TRUE;
}

LRESULT EraseBackground(HWND hwnd, WPARAM wParam) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  COLORREF background = window->window_class->info.background;
  // A class without a background colour gets 0, which tells the sender that nothing was erased.
  if (background == CLR_NONE) return 0;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(reinterpret_cast<HDC>(wParam), client, background);
  return 1;
}

// The parent decides first, so that a dialog can set one cursor for all its
// controls; otherwise the window under the pointer shows its class cursor.
LRESULT ChooseCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return FALSE;
  if (!wm::IsTopLevel(*window) && SendMessage(window->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  // The parent's handler may have destroyed this window, so the record is looked up again.
  window = wm::Find(hwnd);
  // `wParam` names the window under the pointer. A parent asked on behalf of its child stops here
  // with FALSE, which lets the child use its own class cursor.
  if (window == nullptr || reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
  HCURSOR cursor = window->window_class->info.hCursor;
  if (cursor == nullptr) return FALSE;
  SetCursor(cursor);
  return TRUE;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT:
      return SetText(hwnd, lParam);
    case WM_GETTEXT:
      return wm::CopyTextOut(window->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
    case WM_SETFONT:
      window->font = reinterpret_cast<HFONT>(wParam);
      // The low word of `lParam` is the redraw flag; without it the new font shows only at the
      // next paint.
      if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(window->font);
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are not part of it: 0xF063 masked gives 0xF060, SC_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Posted rather than sent, so the key's handler returns before the window can be destroyed.
      // It goes to the top-level window even when a control has the focus.
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_LPARAM))
        PostMessage(wm::TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCHAR:
      // An Alt+letter that nothing took, as the old platform's menu bar answered.
      MessageBeep(0);
      return 0;
    case WM_ERASEBKGND:
      return EraseBackground(hwnd, wParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps) != nullptr) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      return ChooseCursor(hwnd, wParam, lParam);
    case WM_ACTIVATE:
      // A focus already inside the window is kept; otherwise the window itself takes it, and a
      // dialog can pass it on.
      if (LOWORD(wParam) != WA_INACTIVE && !wm::IsWithin(hwnd, GetFocus())) SetFocus(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      // Climbs one parent at a time until a procedure handles the wheel or the top-level window
      // drops it.
      if (!wm::IsTopLevel(*window)) return SendMessage(window->parent, message, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}
