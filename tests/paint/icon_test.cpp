// Icons: each pixel of the template a crisp square of its palette colour at
// the scale, and the transparent ones leave the background as it was.
#include <gtest/gtest.h>

#include <array>

#include "platform/window/window_manager.h"
#include "tests/paint/canvas.h"

namespace painttest {
namespace {

// One row of pixels a line.
// clang-format off
const char* const kRows[] = {
    "c..9",
    ".fe.",
    "0..",  // shorter than the icon is wide: the rest is transparent
};
// clang-format on
const IconTemplate kIcon{4, 3, kRows};
const NumberedIcon kIcons[] = {{7, &kIcon}};
const ResourceTable kResources{{}, kIcons};

HICON TestIcon() {
  static HINSTANCE module = RegisterModuleResources(&kResources);
  return LoadIcon(module, MAKEINTRESOURCE(7));
}

class IconTest : public ::testing::TestWithParam<int> {};

TEST_P(IconTest, DrawsPaletteColoursAndLeavesTransparentPixelsAlone) {
  Canvas canvas(20, 20, GetParam());
  ASSERT_NE(TestIcon(), nullptr);
  ASSERT_TRUE(DrawIcon(canvas.dc(), 5, 6, TestIcon()));
  struct Expect {
    int x, y;
    int palette;  // -1: transparent
  } expected[] = {{0, 0, 12}, {1, 0, -1}, {2, 0, -1}, {3, 0, 9},  {0, 1, -1}, {1, 1, 15},
                  {2, 1, 14}, {3, 1, -1}, {0, 2, 0},  {1, 2, -1}, {3, 2, -1}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y);
    EXPECT_EQ(canvas.Pixel(5 + e.x, 6 + e.y), e.palette < 0 ? kPaper : StandardPaletteColor(e.palette));
  }
  RECT ink = canvas.InkBounds(RECT{0, 0, 20, 20});
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.top, 6);
  EXPECT_EQ(ink.right, 9);
  EXPECT_EQ(ink.bottom, 9);
}

INSTANTIATE_TEST_SUITE_P(Scales, IconTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

TEST(Icons, AnUnknownIconDrawsNothing) {
  Canvas canvas(10, 10, 1);
  EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, nullptr));
  EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, reinterpret_cast<HICON>(static_cast<uintptr_t>(9999))));
  EXPECT_FALSE(canvas.HasInk(RECT{0, 0, 10, 10}));
}

}  // namespace
}  // namespace painttest
