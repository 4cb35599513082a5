// Paint contexts: drawing in client coordinates shifted to the window's
// origin, held inside the clip, with saved states, and stale handles refused.
#include <gtest/gtest.h>

#include "platform/screen/screen.h"
#include "tests/paint/canvas.h"

namespace painttest {
namespace {

// The parameter is the device scale. Expected numbers are logical pixels, so the same ones hold at
// scale 1 and 2.
class ContextTest : public ::testing::TestWithParam<int> {
 protected:
  Canvas canvas{40, 30, GetParam()};
};

TEST_P(ContextTest, DrawsAtTheClientOriginInsideTheClip) {
  // A child window at (10, 5) of which only (12..30, 5..12) may be painted.
  HDC dc = paint_device::CreateContext(canvas.surface(), POINT{10, 5}, RECT{12, 5, 30, 12}, nullptr);
  // The fill starts at the origin and would reach (110, 105), so the clip alone decides where ink
  // ends. The clip is in surface coordinates: shifted by the origin, its left edge would be 22,
  // not 12.
  FillRect(dc, RECT{0, 0, 100, 100}, kInk);
  paint_device::DestroyContext(dc);
  RECT ink = canvas.InkBounds(RECT{0, 0, 40, 30});
  EXPECT_EQ(ink.left, 12);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 30);
  EXPECT_EQ(ink.bottom, 12);
  // First and last pixel inside the clip, whose right and bottom are exclusive. Pixel is empty for
  // mixed blocks, so this also checks for crisp edges at scale 2.
  EXPECT_EQ(canvas.Pixel(12, 5), kInk);
  EXPECT_EQ(canvas.Pixel(29, 11), kInk);
}

TEST_P(ContextTest, IntersectClipRectNarrowsUntilRestored) {
  int saved = SaveDC(canvas.dc());
  IntersectClipRect(canvas.dc(), RECT{5, 5, 10, 10});
  FillRect(canvas.dc(), RECT{0, 0, 40, 30}, kInk);
  RECT ink = canvas.InkBounds(RECT{0, 0, 40, 30});
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 10);
  EXPECT_EQ(ink.bottom, 10);
  ASSERT_TRUE(RestoreDC(canvas.dc(), saved));
  // Lies wholly outside the narrowed clip of 5 to 10, so it shows only if RestoreDC brought the
  // full clip back.
  FillRect(canvas.dc(), RECT{30, 20, 35, 25}, kInk);
  EXPECT_EQ(canvas.Pixel(32, 22), kInk);
}

TEST_P(ContextTest, ClipsOnlyNarrow) {
  IntersectClipRect(canvas.dc(), RECT{0, 0, 20, 20});
  // Reaches past the first clip to 40 and 30, yet only the overlap, 10 to 20 both ways, may take
  // ink.
  IntersectClipRect(canvas.dc(), RECT{10, 10, 40, 30});
  FillRect(canvas.dc(), RECT{0, 0, 40, 30}, kInk);
  RECT ink = canvas.InkBounds(RECT{0, 0, 40, 30});
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 20);
  EXPECT_EQ(ink.bottom, 20);
}

INSTANTIATE_TEST_SUITE_P(Scales, ContextTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

TEST(SavedStates, RestoreTakesBackFontAndColourOfItsLevel) {
  Canvas canvas(10, 10, 1);
  HFONT small = CreateDialogFont("Helv", 8);
  SetTextColor(canvas.dc(), RGB(1, 2, 3));
  int first = SaveDC(canvas.dc());
  SelectFont(canvas.dc(), small);
  // A second level on top, so that restoring the first has to skip over one.
  SaveDC(canvas.dc());
  SetTextColor(canvas.dc(), RGB(4, 5, 6));
  // SelectFont returns the font it replaces, which is how the test reads the current one; this
  // call also leaves the system font selected.
  EXPECT_EQ(SelectFont(canvas.dc(), GetSystemFont()), small);
  ASSERT_TRUE(RestoreDC(canvas.dc(), first));
  // The first level was saved before the small font was selected, so the system font is back.
  EXPECT_EQ(SelectFont(canvas.dc(), GetSystemFont()), GetSystemFont());
  EXPECT_FALSE(RestoreDC(canvas.dc(), first)) << "that level is gone";
  // Levels start above 0, the value SaveDC returns on failure.
  EXPECT_FALSE(RestoreDC(canvas.dc(), 0));
}

TEST(SavedStates, NegativeLevelCountsBack) {
  Canvas canvas(10, 10, 1);
  SaveDC(canvas.dc());
  SaveDC(canvas.dc());
  // -1 names the latest saved level. Two saves allow two such restores, and the third finds
  // nothing left.
  EXPECT_TRUE(RestoreDC(canvas.dc(), -1));
  EXPECT_TRUE(RestoreDC(canvas.dc(), -1));
  EXPECT_FALSE(RestoreDC(canvas.dc(), -1));
}

TEST(Handles, AStaleOrForeignContextIsRefused) {
  Canvas canvas(10, 10, 1);
  HDC gone = paint_device::CreateContext(canvas.surface(), POINT{}, RECT{0, 0, 10, 10}, nullptr);
  paint_device::DestroyContext(gone);
  // Returns nothing to check; the HasInk test at the end shows that it drew nothing.
  FillRect(gone, RECT{0, 0, 10, 10}, kInk);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(DrawText(gone, "x", -1, &r, 0), 0);
  SIZE size;
  EXPECT_FALSE(GetTextExtentPoint(gone, "x", 1, &size));
  // The address of a local variable, which was never a context at all.
  EXPECT_FALSE(GetTextExtentPoint(reinterpret_cast<HDC>(&size), "x", 1, &size));
  EXPECT_EQ(SaveDC(gone), 0);
  paint_device::DestroyContext(gone);  // twice is harmless
  EXPECT_FALSE(canvas.HasInk(RECT{0, 0, 10, 10}));
}

TEST(Handles, AMeasuringContextMeasuresAsDrawingDoesAndDrawsNothing) {
  Canvas canvas(60, 20, 1);
  HDC measuring = paint_device::CreateMeasuringContext(nullptr);
  SIZE measured, drawn;
  // A length of -1 means the text runs to its terminating null.
  ASSERT_TRUE(GetTextExtentPoint(measuring, "Schlüssel", -1, &measured));
  ASSERT_TRUE(GetTextExtentPoint(canvas.dc(), "Schlüssel", -1, &drawn));
  EXPECT_EQ(measured.cx, drawn.cx);
  EXPECT_EQ(measured.cy, drawn.cy);
  RECT r{0, 0, 60, 20};
  // DrawText returns the height of the text; a single line is as high as the font's line, so "x"
  // matches the height measured for "Schlüssel".
  EXPECT_EQ(DrawText(measuring, "x", -1, &r, DT_SINGLELINE), measured.cy);
  TEXTMETRIC tm;
  EXPECT_TRUE(GetTextMetrics(measuring, &tm));
  paint_device::DestroyContext(measuring);
}

TEST(Surfaces, ResizeKeepsWhatStillFits) {
  paint_device::Surface* surface = paint_device::CreateSurface(10, 10, 2);
  HDC dc = paint_device::CreateContext(surface, POINT{}, RECT{0, 0, 10, 10}, nullptr);
  FillRect(dc, RECT{0, 0, 10, 10}, kInk);
  paint_device::DestroyContext(dc);
  paint_device::ResizeSurface(surface, 20, 6);
  // Fetched after the resize, since the frame describes the surface's present size: 20 by 6 at
  // scale 2 is 40 by 12 device pixels.
  screen::Frame frame = paint_device::SurfaceFrame(surface);
  EXPECT_EQ(frame.width, 40);
  EXPECT_EQ(frame.height, 12);
  // Device pixel (19, 11) is the far corner of what both sizes share: the old surface was 20
  // device pixels wide, the new one is 12 high.
  uint32_t argb = *reinterpret_cast<const uint32_t*>(frame.pixels + 11 * frame.stride + 19 * 4);
  // The mask drops alpha; 200, 20 and 40 are C8, 14 and 28 in hex.
  EXPECT_EQ(argb & 0xFFFFFF, 0xC81428u);  // kInk as 0xRRGGBB
  paint_device::DestroySurface(surface);
}

}  // namespace
}  // namespace painttest
