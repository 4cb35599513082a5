#include "platform/window/paint.h"
#include "platform/window/paint/palette.h"

namespace {

Palette palette = Palette::Standard;

// The grey 3D scheme of the old platform's default colours, so controls look
// at home beside the dialogs they were designed with.
COLORREF StandardColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT:
      return RGB(0, 0, 128);
    case COLOR_BTNFACE:
      return RGB(192, 192, 192);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    case COLOR_3DDKSHADOW:
      return RGB(64, 64, 64);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    default:
      return RGB(0, 0, 0);
  }
}

// Text and edges in one colour on the other; every 3D edge a plain line,
// its light side drawn in ink as its shadow is: a light side in the face's
// colour would leave each field and button open at the bottom and right.
// Disabled text keeps a contrast of 7:1 against the face.
COLORREF HighContrastColor(int index, COLORREF ink, COLORREF paper, COLORREF gray) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNFACE:
      return paper;
    case COLOR_HIGHLIGHT:
      return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_GRAYTEXT:
      return gray;
    default:
      return ink;
  }
}

}  // namespace

COLORREF GetSysColor(int index) {
  switch (palette) {
    case Palette::HighContrast:
      return HighContrastColor(index, RGB(0, 0, 0), RGB(255, 255, 255), RGB(80, 80, 80));
    case Palette::HighContrastInverse:
      return HighContrastColor(index, RGB(255, 255, 255), RGB(0, 0, 0), RGB(176, 176, 176));
    case Palette::Standard:
      break;
  }
  return StandardColor(index);
}

void wm::UsePalette(Palette next) { palette = next; }

Palette GetPalette() { return palette; }
