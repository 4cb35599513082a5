// Fills, frames, lines and 3D edges land on whole logical pixels at every
// scale: each logical pixel is one colour, and nothing bleeds past an edge.
#include <gtest/gtest.h>

#include "tests/paint/canvas.h"

namespace painttest {
namespace {

// The parameter is the scale. The canvas is sized and addressed in logical pixels, so the same
// coordinates and expectations serve all scales, and each test starts on a canvas of its own.
class ShapesTest : public ::testing::TestWithParam<int> {
 protected:
  Canvas canvas{40, 30, GetParam()};
};

// Every logical pixel of the rect is `inside`, its one-pixel surround paper.
void ExpectSolid(const Canvas& canvas, const RECT& r, COLORREF inside) {
  // Both loops start one pixel before the rect and include its right and bottom, which are
  // exclusive edges, so the surround is checked too. For 3, 4, 11, 9 they visit x 2 to 11 and y 3
  // to 9. A failed ASSERT leaves this helper at the first wrong pixel but does not stop the
  // calling test.
  for (int y = r.top - 1; y <= r.bottom; ++y) {
    for (int x = r.left - 1; x <= r.right; ++x) {
      bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_EQ(canvas.Pixel(x, y), in ? inside : kPaper) << "at " << x << "," << y;
    }
  }
}

TEST_P(ShapesTest, FillRectCoversExactlyItsPixels) {
  FillRect(canvas.dc(), RECT{3, 4, 11, 9}, kInk);
  ExpectSolid(canvas, RECT{3, 4, 11, 9}, kInk);
}

TEST_P(ShapesTest, EmptyAndInvertedRectsDrawNothing) {
  // Zero width first, then both axes inverted: neither may be normalised into a visible rect.
  FillRect(canvas.dc(), RECT{5, 5, 5, 9}, kInk);
  FillRect(canvas.dc(), RECT{9, 9, 4, 4}, kInk);
  FrameRect(canvas.dc(), RECT{9, 9, 4, 4}, kInk);
  EXPECT_FALSE(canvas.HasInk(RECT{0, 0, 40, 30}));
}

TEST_P(ShapesTest, FrameRectIsOnePixelInsideTheRect) {
  const RECT r{2, 3, 12, 10};
  FrameRect(canvas.dc(), r, kInk);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      // Right and bottom are exclusive, so the last border column is 11 and the last border row 9
      // for this rect.
      bool border = x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
      ASSERT_EQ(canvas.Pixel(x, y), border ? kInk : kPaper) << "at " << x << "," << y;
    }
  }
  EXPECT_FALSE(canvas.HasInk(RECT{0, 0, 40, r.top}));
  EXPECT_FALSE(canvas.HasInk(RECT{r.right, 0, 40, 30}));
}

TEST_P(ShapesTest, StraightLinesExcludeTheirEndPoint) {
  DrawLine(canvas.dc(), POINT{2, 5}, POINT{9, 5}, kInk);
  // Which end is left out depends on the order of the points, not on the direction: from 12 up to
  // 3 the line inks rows 12 to 4 and leaves row 3 as paper.
  DrawLine(canvas.dc(), POINT{20, 12}, POINT{20, 3}, kInk);  // drawn upwards
  ExpectSolid(canvas, RECT{2, 5, 9, 6}, kInk);
  for (int y = 4; y <= 12; ++y) EXPECT_EQ(canvas.Pixel(20, y), kInk) << y;
  EXPECT_EQ(canvas.Pixel(20, 3), kPaper);
  EXPECT_EQ(canvas.Pixel(20, 13), kPaper);
}

TEST_P(ShapesTest, SlantedLineSteps) {
  DrawLine(canvas.dc(), POINT{1, 1}, POINT{6, 6}, kInk);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(canvas.Pixel(i, i), kInk) << i;
  EXPECT_EQ(canvas.Pixel(6, 6), kPaper);
  // A pixel beside the diagonal stays paper, so the line is one pixel per step, neither thickened
  // nor smoothed.
  EXPECT_EQ(canvas.Pixel(2, 1), kPaper);
}

TEST_P(ShapesTest, SetPixelSetsOne) {
  SetPixel(canvas.dc(), 7, 8, kInk);
  ExpectSolid(canvas, RECT{7, 8, 8, 9}, kInk);
}

// One row per edge style, holding system colour indexes rather than colours. The marker for an
// untouched ring is negative because 0 is itself a valid index.
struct EdgeCase {
  Edge edge;
  const char* name;
  // Outer ring top-left and bottom-right, inner ring the same; -1: untouched.
  int outer_top_left, outer_bottom_right, inner_top_left, inner_bottom_right;
};

const EdgeCase kEdges[] = {
    {Edge::Raised, "Raised", COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_BTNFACE, COLOR_BTNSHADOW},
    {Edge::Sunken, "Sunken", COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_BTNFACE},
    {Edge::RaisedThin, "RaisedThin", COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, -1, -1},
    {Edge::SunkenThin, "SunkenThin", COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, -1, -1},
    {Edge::Etched, "Etched", COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
};

// Turns an index from the table into the colour to look for; an untouched ring must still show the
// paper.
COLORREF Expected(int index) { return index < 0 ? kPaper : GetSysColor(index); }

TEST_P(ShapesTest, EdgesPutEachRingOnItsOwnPixels) {
  const RECT r{4, 4, 20, 16};
  for (const EdgeCase& c : kEdges) {
    SCOPED_TRACE(c.name);
    // All styles share one canvas, so it is wiped first; otherwise the inner ring of an earlier
    // style would show through where a thin edge draws none.
    FillRect(canvas.dc(), RECT{0, 0, 40, 30}, kPaper);
    DrawEdge(canvas.dc(), r, c.edge);
    // Along the middle of each side, away from the corners.
    EXPECT_EQ(canvas.Pixel(12, r.top), Expected(c.outer_top_left));
    // The probes sit at x 12 and y 10, the middle of the rect's 4 to 20 and 4 to 16.
    EXPECT_EQ(canvas.Pixel(r.left, 10), Expected(c.outer_top_left));
    EXPECT_EQ(canvas.Pixel(12, r.bottom - 1), Expected(c.outer_bottom_right));
    EXPECT_EQ(canvas.Pixel(r.right - 1, 10), Expected(c.outer_bottom_right));
    // The inner ring lies one pixel further in on all four sides.
    EXPECT_EQ(canvas.Pixel(12, r.top + 1), Expected(c.inner_top_left));
    EXPECT_EQ(canvas.Pixel(r.left + 1, 10), Expected(c.inner_top_left));
    EXPECT_EQ(canvas.Pixel(12, r.bottom - 2), Expected(c.inner_bottom_right));
    EXPECT_EQ(canvas.Pixel(r.right - 2, 10), Expected(c.inner_bottom_right));
    // The bottom-right colour owns the far corners; the middle is untouched.
    EXPECT_EQ(canvas.Pixel(r.right - 1, r.top), Expected(c.outer_bottom_right));
    EXPECT_EQ(canvas.Pixel(r.left, r.bottom - 1), Expected(c.outer_bottom_right));
    EXPECT_EQ(canvas.Pixel(12, 10), kPaper);
    EXPECT_FALSE(canvas.HasInk(RECT{0, 0, 40, r.top}));
    EXPECT_FALSE(canvas.HasInk(RECT{r.right, 0, 40, 30}));
  }
}

// With two rows there is no middle, and the rings overlap. They agree in the etched style: the
// outer top and inner bottom are both shadow, the outer bottom and inner top both highlight.
TEST_P(ShapesTest, EtchedLineTwoPixelsHighIsShadowOverHighlight) {
  DrawEdge(canvas.dc(), RECT{2, 10, 30, 12}, Edge::Etched);
  EXPECT_EQ(canvas.Pixel(15, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(canvas.Pixel(15, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_FALSE(canvas.HasInk(RECT{0, 12, 40, 30}));
}

TEST_P(ShapesTest, FocusRectIsDottedAndMeetsAtTheCorners) {
  const RECT r{3, 3, 14, 10};  // an odd width and an even height
  DrawFocusRect(canvas.dc(), r);
  COLORREF dot = GetSysColor(COLOR_WINDOWTEXT);
  for (int x = r.left; x < r.right; ++x) {
    EXPECT_EQ(canvas.Pixel(x, r.top), (x - r.left) % 2 == 0 ? dot : kPaper) << x;
    // A pixel is a dot when its distance across plus its distance down from the top-left corner is
    // even, so the bottom row takes its phase from the height instead of starting afresh. At 4, 9
    // that is 1 + 6, which is odd, so it stays paper.
    EXPECT_EQ(canvas.Pixel(x, r.bottom - 1), (x - r.left + r.bottom - 1 - r.top) % 2 == 0 ? dot : kPaper) << x;
  }
  for (int y = r.top; y < r.bottom; ++y) EXPECT_EQ(canvas.Pixel(r.left, y), (y - r.top) % 2 == 0 ? dot : kPaper) << y;
  EXPECT_FALSE(canvas.HasInk(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}));
}

TEST_P(ShapesTest, EllipsesStayInsideTheirRect) {
  const RECT r{5, 5, 17, 17};
  FillEllipse(canvas.dc(), r, kInk);
  FrameEllipse(canvas.dc(), r, RGB(0, 0, 0));
  EXPECT_EQ(canvas.Pixel(11, 11), kInk);
  RECT ink = canvas.InkBounds(RECT{0, 0, 40, 30});
  // The bounds are inequalities because a curve may round to slightly less than its rect, but
  // never to more.
  EXPECT_GE(ink.left, r.left);
  EXPECT_GE(ink.top, r.top);
  EXPECT_LE(ink.right, r.right);
  EXPECT_LE(ink.bottom, r.bottom);
  EXPECT_EQ(canvas.Pixel(r.left, r.top), kPaper);  // a circle, not a square
}

INSTANTIATE_TEST_SUITE_P(Scales, ShapesTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

}  // namespace
}  // namespace painttest
