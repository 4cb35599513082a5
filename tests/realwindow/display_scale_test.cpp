// The scale the desktop asks for, from the sources its toolkits read.
#include "platform/screen/sdl/display_scale.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

TEST(DisplayScale, TheFirstSourceThatSaysSomethingDecidesInQuarters) {
  struct Case {
    const char* name;
    ScaleSources sources;
    // A DPI counts against 96 and is rounded to quarters: 120 gives 1.25, 200 (about 2.08) gives 2
    // and 97 (about 1.01) gives 1. The last two rows hold results between 1 and 8.
    double expected;
  } cases[] = {
      {"nothing known", {}, 1},
      {"GDK_SCALE", {"2", std::nullopt, 96.0, 1, 96.0, std::nullopt}, 2},
      {"GDK_SCALE before QT_SCALE_FACTOR", {"3", "2", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 3},
      {"GDK_DPI_SCALE alone", {std::nullopt, "2", 192.0, std::nullopt, std::nullopt, "1.5"}, 1.5},
      {"GDK_SCALE times GDK_DPI_SCALE", {"2", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0.75"}, 1.5},
      {"QT_SCALE_FACTOR 1.75", {std::nullopt, "1.75", 192.0, std::nullopt, std::nullopt, std::nullopt}, 1.75},
      {"a malformed GDK_SCALE is ignored", {"2x", "2", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 2},
      {"an empty GDK_SCALE is ignored", {"", std::nullopt, 192.0, std::nullopt, std::nullopt, std::nullopt}, 2},
      {"a zero factor is ignored", {"0", std::nullopt, std::nullopt, std::nullopt, 192.0, std::nullopt}, 2},
      {"Xft.dpi 192", {std::nullopt, std::nullopt, 192.0, std::nullopt, 96.0, std::nullopt}, 2},
      {"Xft.dpi 144, Plasma's and Xfce's 150 %",
       {std::nullopt, std::nullopt, 144.0, std::nullopt, 288.0, std::nullopt},
       1.5},
      {"Xft.dpi 120", {std::nullopt, std::nullopt, 120.0, std::nullopt, std::nullopt, std::nullopt}, 1.25},
      {"Xft.dpi 96 wins over a dense display",
       {std::nullopt, std::nullopt, 96.0, std::nullopt, 192.0, std::nullopt},
       1},
      {"the Wayland output's scale", {std::nullopt, std::nullopt, std::nullopt, 2, 96.0, std::nullopt}, 2},
      {"the display's DPI last", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 200.0, std::nullopt}, 2},
      {"a display of 97 dpi", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 97.0, std::nullopt}, 1},
      {"below 1 counts as 1", {"0.5", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 1},
      {"an absurd factor is bounded",
       {"1000", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       8},
  };
  for (const Case& c : cases) {
    // Names the failing row in the output, as all rows share one EXPECT_EQ.
    SCOPED_TRACE(c.name);
    // Exact comparison works because quarters are exact in a binary double.
    EXPECT_EQ(ChooseScale(c.sources), c.expected);
  }
}

}  // namespace
}  // namespace screen
