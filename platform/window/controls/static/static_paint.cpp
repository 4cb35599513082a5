/*
 * Draws a static control as its style asks: an icon at the top left corner, or text in the client
 * area.
 */
#include "platform/window/controls/static/static_paint.h"

#include <string>

#include "platform/window/controls/control_support.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {

void PaintStatic(HWND hwnd, HDC hdc, HICON icon) {
  DWORD style = StyleOf(hwnd);
  if ((style & kStaticKindMask) == SS_ICON) {
    // An icon control without an icon stays blank; its window text is a name, not a label.
    if (icon != nullptr) DrawIcon(hdc, 0, 0, icon);
    return;
  }
  std::string text = WindowText(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  UINT format = DT_WORDBREAK | ((style & kStaticKindMask) == SS_CENTER ? DT_CENTER : DT_LEFT);
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) format |= DT_EDITCONTROL;
  // An ellipsis needs a single line, so word breaking is taken out again.
  if (style & SS_ENDELLIPSIS) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
  if (style & SS_PATHELLIPSIS) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_PATH_ELLIPSIS;
  SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &client, format);
}

}  // namespace wm
