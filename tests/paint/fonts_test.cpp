// Fonts: the system font gives the base units the dialogs were laid out for,
// and dialog fonts are found, shared and measured consistently.
#include <gtest/gtest.h>

#include "platform/window/paint.h"
#include "tests/paint/canvas.h"

namespace painttest {
namespace {

// Measures through a context made for this one font and destroys it before returning; the metrics
// are returned by value, so they outlive it.
TEXTMETRIC MetricsOf(HFONT font) {
  HDC dc = paint_device::CreateMeasuringContext(font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  paint_device::DestroyContext(dc);
  return tm;
}

TEST(SystemFont, BaseUnitsAreThoseTheDialogsWereDesignedFor) {
  SIZE base = GetFontBaseUnits(GetSystemFont());
  EXPECT_EQ(base.cx, 8);
  EXPECT_EQ(base.cy, 16);
  // The main dialog, 167 x 117 dialog units.
  EXPECT_NEAR(167 * base.cx / 4, 334, 334 / 10);
  // A vertical dialog unit is an eighth of the base height and a horizontal one a quarter of the
  // base width, so 117 * 16 / 8 gives 234 and 167 * 8 / 4 gives 334.
  EXPECT_NEAR(117 * base.cy / 8, 234, 234 / 10);
}

TEST(SystemFont, IsOneFontWithConsistentMetrics) {
  EXPECT_EQ(GetSystemFont(), GetSystemFont());
  // A null font has to measure like the system font.
  SIZE base = GetFontBaseUnits(nullptr);
  EXPECT_EQ(base.cx, GetFontBaseUnits(GetSystemFont()).cx);
  TEXTMETRIC tm = MetricsOf(GetSystemFont());
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(base.cy, tm.tmHeight);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_GT(tm.tmDescent, 0);
}

TEST(DialogFonts, AnOldFaceNameMapsToTheNearestSansAtItsPointSize) {
  HFONT helv = CreateDialogFont("Helv", 8);
  EXPECT_NE(helv, GetSystemFont());
  EXPECT_EQ(CreateDialogFont("Helv", 8), helv) << "one font per request";
  TEXTMETRIC tm = MetricsOf(helv);
  // 8 points at 96 dpi: 11 pixels to the em, so a line of about 13.
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 14);
  SIZE base = GetFontBaseUnits(helv);
  // Adding one on the right turns the strict comparison into "no wider than"; the height below
  // must be strictly smaller.
  EXPECT_LT(base.cx, GetFontBaseUnits(GetSystemFont()).cx + 1);
  EXPECT_LT(base.cy, GetFontBaseUnits(GetSystemFont()).cy);
  EXPECT_NE(CreateDialogFont("Helv", 10), helv);
}

TEST(DialogFonts, NoFaceOrNoSizeIsTheSystemFont) {
  EXPECT_EQ(CreateDialogFont(nullptr, 8), GetSystemFont());
  EXPECT_EQ(CreateDialogFont("", 8), GetSystemFont());
  EXPECT_EQ(CreateDialogFont("Helv", 0), GetSystemFont());
}

TEST(DialogFonts, AnUnknownFaceStillHoldsTheWholeCodePage) {
  HFONT font = CreateDialogFont("No Such Face Anywhere", 9);
  Canvas canvas(40, 30, 1);
  SelectFont(canvas.dc(), font);
  SetTextColor(canvas.dc(), kInk);
  TextOut(canvas.dc(), 4, 4, "€ü", -1);
  EXPECT_TRUE(canvas.HasInk(RECT{0, 0, 40, 30}));
}

// The address of a local is a non-null value that no font call returned, so it has to be
// recognised as foreign and measured as the system font.
TEST(Fonts, AStaleFontHandleMeansTheSystemFont) {
  int local = 0;
  EXPECT_EQ(GetFontBaseUnits(reinterpret_cast<HFONT>(&local)).cy, GetFontBaseUnits(GetSystemFont()).cy);
}

}  // namespace
}  // namespace painttest
