#pragma once
// How many device pixels a logical pixel of the program takes, found as the
// desktop's toolkits find it: a whole multiple or a fraction such as 1.25,
// 1.5 or 1.75, which the painting draws at the device's own resolution.
#include <optional>
#include <string>

namespace screen {

struct ScaleSources {
  std::optional<std::string> gdk_scale;        // GDK_SCALE
  std::optional<std::string> qt_scale_factor;  // QT_SCALE_FACTOR
  std::optional<double> resource_dpi;          // Xft.dpi of the X resources
  std::optional<int> output_scale;             // the Wayland output's scale
  std::optional<double> display_dpi;           // the display's own report
  std::optional<std::string> gdk_dpi_scale;    // GDK_DPI_SCALE: GTK's text, and so the dialog units
};

// The first of the sources that says something, GDK_SCALE and GDK_DPI_SCALE
// together, then in the order above; 1 when none does. Rounded to a quarter,
// from 1 to 8: a display of 97 dpi is one of 96.
double ChooseScale(const ScaleSources& sources);

// The scale of the first output of the Wayland display named by
// WAYLAND_DISPLAY; nullopt where there is none.
std::optional<int> WaylandOutputScale();

}  // namespace screen
