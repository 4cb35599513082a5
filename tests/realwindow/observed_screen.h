#pragma once
// A screen that passes everything to the desktop's and reports on standard
// output when a window's first frame reached it, and how long after a key or
// a typed character the next frame followed.
#include <chrono>
#include <memory>
#include <set>

#include "platform/screen/screen.h"

class ObservedScreen : public screen::Screen {
 public:
  using Clock = std::chrono::steady_clock;
  ObservedScreen(std::unique_ptr<screen::Screen> desktop, Clock::time_point started);

  screen::NativeId CreateWindow(const screen::WindowSpec& spec) override { return desktop_->CreateWindow(spec); }
  void DestroyWindow(screen::NativeId window) override { desktop_->DestroyWindow(window); }
  void ShowWindow(screen::NativeId window, bool shown) override;
  void MoveWindow(screen::NativeId window, int x, int y, int width, int height) override {
    desktop_->MoveWindow(window, x, y, width, height);
  }
  void SetTitle(screen::NativeId window, std::string_view title) override { desktop_->SetTitle(window, title); }
  void Activate(screen::NativeId window) override { desktop_->Activate(window); }
  void MakeModal(screen::NativeId window) override { desktop_->MakeModal(window); }
  void SetProgramIcon(const std::vector<screen::Frame>& sizes) override { desktop_->SetProgramIcon(sizes); }
  void Present(screen::NativeId window, const screen::Frame& frame) override;
  double ScaleFactor() const override { return desktop_->ScaleFactor(); }
  void WorkArea(int* x, int* y, int* width, int* height) const override { desktop_->WorkArea(x, y, width, height); }
  void SetCursor(screen::Cursor cursor) override { desktop_->SetCursor(cursor); }
  void SetCapture(screen::NativeId window) override { desktop_->SetCapture(window); }
  void Beep() override { desktop_->Beep(); }
  void SetClipboardText(std::string_view utf8) override { desktop_->SetClipboardText(utf8); }
  std::optional<std::string> ClipboardText() override { return desktop_->ClipboardText(); }
  void SetPrimarySelectionText(std::string_view utf8) override { desktop_->SetPrimarySelectionText(utf8); }
  std::optional<std::string> PrimarySelectionText() override { return desktop_->PrimarySelectionText(); }
  bool WaitForInput(int timeout_ms, std::vector<screen::InputEvent>& out) override;
  void Wake() override { desktop_->Wake(); }

 private:
  std::unique_ptr<screen::Screen> desktop_;
  Clock::time_point started_;
  std::set<screen::NativeId> shown_;        // shown, first frame not yet presented
  std::optional<Clock::time_point> typed_;  // a key or text waiting for its frame
};
