#pragma once
// A connection of the test's own to the X server, for what the X tools do
// not offer: the window manager's ping, a window laid over another, and the
// pixels on the screen. Kept apart from the tests, whose framework clashes
// with the X headers' macros.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class XProbe {
 public:
  explicit XProbe(const std::string& display_name);
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;
  bool ok() const { return display_ != nullptr; }

  // Sends `window` the ping a window manager sends to see whether a program
  // is alive, and waits for the answer; the milliseconds it took, or empty
  // when none came within `timeout_ms`.
  std::optional<int> Ping(unsigned long window, int timeout_ms);
  // Where the window is on the screen.
  std::optional<ScreenRect> Geometry(unsigned long window);
  // The screen's pixels in `rect`, row by row, as 0xRRGGBB.
  std::vector<uint32_t> Pixels(const ScreenRect& rect);
  // A plain window of one colour shown over `rect` until Uncover.
  unsigned long Cover(const ScreenRect& rect, uint32_t rgb);
  void Uncover(unsigned long cover);

 private:
  struct _XDisplay* display_ = nullptr;
  long next_ping_ = 1;
};
