/*
 * Times frames by leaving marks: ShowWindow and WaitForInput set them, and Present, after the
 * desktop's own Present has returned, prints the elapsed time and clears them.
 */
#include "tests/realwindow/observed_screen.h"

#include <cstdio>

namespace {

double MillisecondsSince(ObservedScreen::Clock::time_point then) {
  return std::chrono::duration<double, std::milli>(ObservedScreen::Clock::now() - then).count();
}

}  // namespace

ObservedScreen::ObservedScreen(std::unique_ptr<screen::Screen> desktop, Clock::time_point started)
    : desktop_(std::move(desktop)), started_(started) {}

void ObservedScreen::ShowWindow(screen::NativeId window, bool shown) {
  if (shown) shown_.insert(window);
  desktop_->ShowWindow(window, shown);
}

void ObservedScreen::Present(screen::NativeId window, const screen::Frame& frame) {
  desktop_->Present(window, frame);
  // erase returns 1 only for the first frame after a show, so later frames print no second ready
  // line.
  if (shown_.erase(window) > 0)
    std::printf("ready window=%u main_to_frame_ms=%.1f\n", window, MillisecondsSince(started_));
  if (typed_) {
    std::printf("frame_after_input_ms=%.2f\n", MillisecondsSince(*typed_));
    typed_.reset();
  }
}

bool ObservedScreen::WaitForInput(int timeout_ms, std::vector<screen::InputEvent>& out) {
  size_t before = out.size();
  bool any = desktop_->WaitForInput(timeout_ms, out);
  // Starts at `before` to skip events the caller already had, and keeps the time of the earliest
  // unanswered input.
  for (size_t i = before; i < out.size() && !typed_; ++i) {
    auto kind = out[i].kind;
    if (kind == screen::InputEvent::Kind::Text || kind == screen::InputEvent::Kind::KeyDown) typed_ = Clock::now();
  }
  return any;
}
