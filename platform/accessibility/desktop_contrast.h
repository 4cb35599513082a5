#pragma once
// The desktop's high-contrast setting, as GTK's programs take it: the theme
// a program is started with (GTK_THEME) first, then the desktop's settings.
#include <optional>
#include <string_view>

#include "platform/window/paint.h"

namespace accessibility {

// "HighContrast" and "HighContrastInverse", GTK's and GNOME's themes, any
// case and with GTK_THEME's ":dark" for the inverse; nothing for another theme.
std::optional<Palette> PaletteOfTheme(std::string_view theme);

// GTK_THEME's palette; nothing when it is not set, so that the desktop's settings count.
std::optional<Palette> PaletteOfEnvironment();

// What the desktop's settings say together: the freedesktop contrast (1 is
// high), GNOME's own high-contrast switch, or a high-contrast theme.
struct ContrastSettings {
  std::optional<unsigned> contrast;       // org.freedesktop.appearance contrast
  std::optional<bool> high_contrast;      // org.gnome.desktop.a11y.interface high-contrast
  std::optional<std::string_view> theme;  // org.gnome.desktop.interface gtk-theme
};
Palette PaletteOfSettings(const ContrastSettings& settings);

}  // namespace accessibility
