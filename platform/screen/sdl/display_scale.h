#pragma once
// How many device pixels a logical pixel of the program takes, found as the
// desktop's toolkits find it. Whole multiples only: a fractional scale would
// blur every one-pixel edge and every glyph.
#include <optional>
#include <string>

namespace screen {

struct ScaleSources {
  std::optional<std::string> gdk_scale;        // GDK_SCALE
  std::optional<std::string> qt_scale_factor;  // QT_SCALE_FACTOR
  std::optional<double> resource_dpi;          // Xft.dpi of the X resources
  std::optional<int> output_scale;             // the Wayland output's scale
  std::optional<double> display_dpi;           // the display's own report
};

// The first of the sources that says something, in that order; 1 when none
// does. A factor is rounded down to a whole one, at least 1.
int ChooseScale(const ScaleSources& sources);

// The scale of the first output of the Wayland display named by
// WAYLAND_DISPLAY; nullopt where there is none.
std::optional<int> WaylandOutputScale();

}  // namespace screen
