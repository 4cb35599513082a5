// The dialog background: the button face with a sparse lattice of lighter
// dots, quiet enough to read text on, as the old custom dialogs had.
#include "platform/customctl/control_looks.h"
#include "platform/window/paint.h"

namespace {

constexpr int kPitch = 4;
constexpr COLORREF kDot = RGB(216, 216, 216);

// The first value from `from` on that leaves `remainder` when divided by `step`.
int FirstFrom(int from, int step, int remainder) { return from + ((remainder - from) % step + step) % step; }

}  // namespace

void PaintDialogTexture(HDC hdc, const RECT& rect, POINT anchor) {
  FillRect(hdc, rect, GetSysColor(COLOR_BTNFACE));
  // Text on a high-contrast face stands on nothing but the face.
  if (GetPalette() != Palette::Standard) return;
  // In dialog coordinates: a dot on every other row, every fourth column,
  // each row shifted by half a pitch against the one before, which reads as a weave.
  constexpr int kRowStep = kPitch / 2;
  for (int y = FirstFrom(rect.top + anchor.y, kRowStep, 0); y < rect.bottom + anchor.y; y += kRowStep) {
    int shift = (y / kRowStep) % 2 == 0 ? 0 : kPitch / 2;
    for (int x = FirstFrom(rect.left + anchor.x, kPitch, shift); x < rect.right + anchor.x; x += kPitch)
      SetPixel(hdc, x - anchor.x, y - anchor.y, kDot);
  }
}
