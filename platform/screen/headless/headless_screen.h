#pragma once
// A screen that keeps its windows in memory, for tests: they push input as a
// user would give it and read back what the windows show. Input pushed for
// window 0 goes to the window that has the desktop's focus when it arrives.
// A test that leaves a loop waiting for input that never comes is stopped
// after five seconds of nothing but empty waits.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace screen {

class HeadlessScreen : public Screen {
 public:
  struct WindowState {
    WindowSpec spec;
    bool shown = false;
    bool modal = false;
    int frames = 0;               // how often it was presented
    std::vector<uint8_t> pixels;  // the last frame presented
    int frame_width = 0, frame_height = 0, frame_stride = 0;
  };

  // ---- Screen
  NativeId CreateWindow(const WindowSpec& spec) override;
  void DestroyWindow(NativeId window) override;
  void ShowWindow(NativeId window, bool shown) override;
  void MoveWindow(NativeId window, int x, int y, int width, int height) override;
  void SetTitle(NativeId window, std::string_view title) override;
  void Activate(NativeId window) override;
  void MakeModal(NativeId window) override;
  void SetProgramIcon(const std::vector<Frame>& sizes) override { icon_width_ = sizes.empty() ? 0 : sizes[0].width; }
  void Present(NativeId window, const Frame& frame) override;
  double ScaleFactor() const override { return scale_; }
  void WorkArea(int* x, int* y, int* width, int* height) const override;
  void SetCursor(Cursor cursor) override { cursor_ = cursor; }
  void SetCapture(NativeId window) override { capture_ = window; }
  void Beep() override { ++beeps_; }
  void SetClipboardText(std::string_view utf8) override { clipboard_ = std::string(utf8); }
  std::optional<std::string> ClipboardText() override { return clipboard_; }
  void SetPrimarySelectionText(std::string_view utf8) override { primary_ = std::string(utf8); }
  std::optional<std::string> PrimarySelectionText() override { return primary_; }
  bool WaitForInput(int timeout_ms, std::vector<InputEvent>& out) override;
  void Wake() override;

  // ---- Input, delivered in the order pushed
  void Push(InputEvent event);
  void PushKey(unsigned vk, Modifiers mods = {}, NativeId window = 0);  // down, then up
  void PushText(std::string_view utf8, NativeId window = 0);
  // Pointer input at a point of the screen goes to the topmost shown window there.
  void PushClickAt(int screen_x, int screen_y, Modifiers mods = {});
  void PushDoubleClickAt(int screen_x, int screen_y);
  void PushMiddleClickAt(int screen_x, int screen_y);
  void PushMouseAt(InputEvent::Kind kind, int screen_x, int screen_y, Modifiers mods = {});
  void PushWheelAt(int screen_x, int screen_y, int steps);
  void PushCloseRequest(NativeId window = 0);
  void PushFileDrop(std::string_view path, int x, int y, NativeId window = 0);
  // Runs, once each in the order given, when a loop waits with nothing left
  // to do (no input, no painting): how a test acts while a modal loop runs.
  void WhenIdle(std::function<void()> step);
  bool HasPendingInput() const { return !input_.empty() || !idle_steps_.empty(); }

  // A wait with nothing to deliver really waits its time, for measuring an
  // idle loop; otherwise it returns at once.
  void SetRealWaits(bool real) { real_waits_ = real; }

  // ---- What the windows show
  const WindowState* Window(NativeId window) const;
  NativeId FindShownWindow(std::string_view title) const;  // 0 when none
  NativeId FocusWindow() const { return focus_; }
  uint32_t PixelAt(NativeId window, int device_x, int device_y) const;  // 0xAARRGGBB
  bool WritePng(NativeId window, const std::string& path) const;
  int BeepCount() const { return beeps_; }
  int ProgramIconWidth() const { return icon_width_; }  // 0 before one was set
  Cursor CurrentCursor() const { return cursor_; }
  NativeId CaptureWindow() const { return capture_; }
  const std::optional<std::string>& Clipboard() const { return clipboard_; }
  const std::optional<std::string>& PrimarySelection() const { return primary_; }
  void SetScaleFactor(double scale) { scale_ = scale; }
  void SetWorkArea(int x, int y, int width, int height);

 private:
  NativeId WindowAt(int screen_x, int screen_y, int* x, int* y) const;
  void Raise(NativeId window);
  void Enqueue(InputEvent event, bool at_screen_point);
  void NoteStarvation();

  std::map<NativeId, WindowState> windows_;
  std::vector<NativeId> stack_;  // bottom to top
  NativeId next_id_ = 1;
  NativeId focus_ = 0;
  NativeId capture_ = 0;
  struct Pending {
    InputEvent event;
    bool at_screen_point;  // x, y are screen coordinates, resolved on delivery
  };
  std::optional<InputEvent> Resolve(Pending pending) const;

  std::deque<Pending> input_;
  std::deque<std::function<void()>> idle_steps_;
  std::optional<std::string> clipboard_;
  std::optional<std::string> primary_;
  Cursor cursor_ = Cursor::Arrow;
  int beeps_ = 0;
  int icon_width_ = 0;
  double scale_ = 1;
  int work_x_ = 0, work_y_ = 0, work_width_ = 1024, work_height_ = 768;
  bool real_waits_ = false;
  std::mutex wake_lock_;  // another thread's Wake ends a real wait
  std::condition_variable wake_;
  bool woken_ = false;
  int64_t starving_since_ms_ = -1;
  int starved_waits_ = 0;
  uint32_t clock_ms_ = 0;
};

}  // namespace screen
