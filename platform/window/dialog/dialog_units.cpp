/*
 * Scales dialog units to pixels by a font's base units, taken from the dialog's own state in
 * MapDialogRect.
 */
#include "platform/window/dialog/dialog_units.h"

#include "platform/window/dialog/dialog_internal.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

// a * b / c rounded half away from zero, as the old platform's MulDiv.
int MulDiv(int a, int b, int c) {
  // Widened first, so that the product cannot overflow an int. For 7 * 6 / 4 this gives (42 + 2) /
  // 4 = 11, and for -7 it gives (-42 - 2) / 4 = -11, as division truncates toward zero.
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

RECT DialogUnitsToPixels(const RECT& units, SIZE base) {
  return RECT{MulDiv(units.left, base.cx, 4), MulDiv(units.top, base.cy, 8), MulDiv(units.right, base.cx, 4),
              MulDiv(units.bottom, base.cy, 8)};
}

}  // namespace wm

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  wm::DialogState* state = wm::DialogOf(dialog);
  if (state == nullptr || rect == nullptr) return FALSE;
  *rect = wm::DialogUnitsToPixels(*rect, state->base_units);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  SIZE base = GetFontBaseUnits(GetSystemFont());
  // Width in the low word, height in the high word.
  return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}
