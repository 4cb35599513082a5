/*
 * Settles on one scale factor for the program's windows and asks a Wayland compositor for the one
 * its output uses. ChooseScale works only on the values handed to it: the first usable source
 * decides, an unusable one is passed over, and the result is rounded and clamped.
 * WaylandOutputScale opens a connection of its own, on which the registry and output listeners
 * fill an OutputScan, and closes it before returning.
 */
#include "platform/screen/sdl/display_scale.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace screen {
namespace {

constexpr double kDesignDpi = 96;
constexpr int kLargestScale = 8;

// 110 dpi gives 110 / 96 = 1.146, times 4 is 4.58, rounded to 5, so 1.25; a factor of 0.5 is
// raised to 1.
double Quartered(double factor) { return std::clamp(std::round(factor * 4) / 4, 1.0, double(kLargestScale)); }

// A factor as the variable gives it; nothing for an empty, malformed or
// non-positive value, which the toolkits ignore too.
std::optional<double> Factor(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text->c_str(), &end);
  // Trailing characters reject the whole text, so "2x" does not count as 2; written as !(value >
  // 0), the test also catches NaN.
  if (*end != '\0' || !(value > 0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct OutputScan {
  wl_output* output = nullptr;
  int scale = 1;
  bool seen = false;
};

void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void OnMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OnDone(void*, wl_output*) {}
void OnScale(void* data, wl_output*, int32_t factor) {
  auto* scan = static_cast<OutputScan*>(data);
  scan->scale = factor;
  scan->seen = true;
}
void OnName(void*, wl_output*, const char*) {}
void OnDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{OnGeometry, OnMode, OnDone, OnScale, OnName, OnDescription};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* scan = static_cast<OutputScan*>(data);
  // Version 2 brought the scale event.
  if (scan->output != nullptr || std::strcmp(interface, wl_output_interface.name) != 0 || version < 2) return;
  // Binding at version 2 keeps later events, such as name and description, from being sent.
  scan->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
  wl_output_add_listener(scan->output, &kOutputListener, scan);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

}  // namespace

double ChooseScale(const ScaleSources& sources) {
  std::optional<double> gdk = Factor(sources.gdk_scale);
  std::optional<double> gdk_text = Factor(sources.gdk_dpi_scale);
  // Either variable alone is enough, the missing one counting as 1: 2 and 0.75 together give 1.5.
  if (gdk || gdk_text) return Quartered(gdk.value_or(1) * gdk_text.value_or(1));
  if (std::optional<double> qt = Factor(sources.qt_scale_factor)) return Quartered(*qt);
  if (sources.resource_dpi && *sources.resource_dpi > 0) return Quartered(*sources.resource_dpi / kDesignDpi);
  if (sources.output_scale && *sources.output_scale > 0) return Quartered(*sources.output_scale);
  if (sources.display_dpi && *sources.display_dpi > 0) return Quartered(*sources.display_dpi / kDesignDpi);
  return 1;
}

std::optional<int> WaylandOutputScale() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  OutputScan scan;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &scan);
  // The first round trip announces the output, the second its properties.
  wl_display_roundtrip(display);
  if (scan.output != nullptr) wl_display_roundtrip(display);
  if (scan.output != nullptr) wl_output_destroy(scan.output);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  // Tells an output that reported a scale of 1 from one that never reported.
  if (!scan.seen) return std::nullopt;
  return scan.scale;
}

}  // namespace screen
