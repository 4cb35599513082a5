/*
 * Chooses a palette from theme names and desktop switches.
 */
#include "platform/accessibility/desktop_contrast.h"

#include <strings.h>

#include <cstdlib>
#include <string>

namespace accessibility {

std::optional<Palette> PaletteOfTheme(std::string_view theme) {
  std::string name(theme.substr(0, theme.find(':')));
  // "HighContrast:dark" splits into "HighContrast" and "dark" and gives the inverse palette. The
  // variant is compared with its case, the name without.
  std::string_view variant = theme.find(':') == std::string_view::npos ? "" : theme.substr(theme.find(':') + 1);
  bool dark = variant == "dark";
  if (strcasecmp(name.c_str(), "HighContrastInverse") == 0) return Palette::HighContrastInverse;
  if (strcasecmp(name.c_str(), "HighContrast") == 0) return dark ? Palette::HighContrastInverse : Palette::HighContrast;
  return std::nullopt;
}

std::optional<Palette> PaletteOfEnvironment() {
  const char* theme = std::getenv("GTK_THEME");
  if (theme == nullptr || *theme == '\0') return std::nullopt;
  // A theme that is set but not known gives Standard instead of nothing, so it still overrides the
  // desktop's settings.
  return PaletteOfTheme(theme).value_or(Palette::Standard);
}

Palette PaletteOfSettings(const ContrastSettings& settings) {
  std::optional<Palette> themed = settings.theme ? PaletteOfTheme(*settings.theme) : std::nullopt;
  if (themed) return *themed;
  // A setting that is missing compares unequal here and so counts as off.
  if (settings.contrast == 1u || settings.high_contrast == true) return Palette::HighContrast;
  return Palette::Standard;
}

}  // namespace accessibility
