// The shade line: a groove pressed into the dialog, shadow above light.
#include "platform/customctl/control_looks.h"
#include "platform/window/paint.h"

void PaintRecessedLine(HDC hdc, const RECT& rect) {
  int y = rect.top + (rect.bottom - rect.top) / 2 - 1;
  DrawLine(hdc, {rect.left, y}, {rect.right, y}, GetSysColor(COLOR_BTNSHADOW));
  DrawLine(hdc, {rect.left, y + 1}, {rect.right, y + 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
}
