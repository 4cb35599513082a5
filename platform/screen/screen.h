#pragma once
// The seam between the window manager and whatever shows its windows: a real
// desktop (SDL2) or the headless screen of the tests. The window manager
// speaks only this interface. Text crossing it is UTF-8, as the desktop has
// it; file names are bytes, passed on as the file system has them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

using NativeId = uint32_t;  // 0 is no window

// Pixels of one top-level window in device pixels: 32-bit words 0xAARRGGBB
// (cairo's ARGB32), `stride` bytes a row.
struct Frame {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

struct WindowSpec {
  std::string title;  // UTF-8; the screen shows a stray byte as U+FFFD
  int x = 0, y = 0;   // logical pixels, screen coordinates
  int width = 0, height = 0;
  NativeId owner = 0;  // a modal or owned window stays above its owner
};

enum class Cursor { Arrow, Wait, IBeam };

// Keys as the window manager's virtual-key codes (VK_*, 'A'..'Z', '0'..'9').
// `alt` is the left Alt key only: AltGr types characters and is never Alt.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct InputEvent {
  enum class Kind {
    KeyDown,
    KeyUp,
    // `text`: characters typed, UTF-8. Only these become characters: the
    // KeyDown of a printable key brings none, and a key pressed with Alt or
    // Ctrl types no Text.
    Text,
    MouseDown,  // `button` 1 left, 2 middle, 3 right; `clicks` 2 for a double click
    MouseUp,
    MouseMove,
    MouseWheel,    // `wheel` steps, positive away from the user
    CloseRequest,  // the desktop's close button
    FocusGained,
    FocusLost,
    Exposed,      // the desktop lost the window's pixels: present again
    FileDropped,  // `text`: the full path, its bytes as the file system has them; empty
                  // when several files were dropped at once, which the program does not take
  };
  Kind kind = Kind::KeyDown;
  NativeId window = 0;
  unsigned vk = 0;
  Modifiers mods;
  std::string text;
  int x = 0, y = 0;  // logical pixels in the window's client area
  int button = 0;
  int clicks = 1;
  int wheel = 0;
  uint32_t time_ms = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;

  virtual NativeId CreateWindow(const WindowSpec& spec) = 0;
  virtual void DestroyWindow(NativeId window) = 0;
  virtual void ShowWindow(NativeId window, bool shown) = 0;
  virtual void MoveWindow(NativeId window, int x, int y, int width, int height) = 0;
  virtual void SetTitle(NativeId window, std::string_view title) = 0;
  // Raises the window and gives it the keyboard focus of the desktop.
  virtual void Activate(NativeId window) = 0;
  // Before it is first shown: the window is a modal dialog of its owner, which
  // the desktop keeps above the owner and out of its task bar. Once is enough;
  // a second call changes nothing.
  virtual void MakeModal(NativeId window) = 0;
  // The picture the desktop shows for every window of the program, in task
  // bars and window switchers: the same icon drawn at several sizes, the
  // design size first, so that the desktop need not scale one itself.
  virtual void SetProgramIcon(const std::vector<Frame>& sizes) = 0;
  // Shows a frame of the window; the frame is `ScaleFactor()` times its
  // logical size, rounded to whole pixels.
  virtual void Present(NativeId window, const Frame& frame) = 0;

  // Device pixels per logical pixel: 1, or more on a dense display, a whole
  // multiple or a fraction (1.25, 1.5, 1.75 ...).
  virtual double ScaleFactor() const = 0;
  // The area windows may occupy, logical pixels.
  virtual void WorkArea(int* x, int* y, int* width, int* height) const = 0;

  virtual void SetCursor(Cursor cursor) = 0;
  virtual void SetCapture(NativeId window) = 0;  // 0 releases it
  // A signal the user notices: the desktop's bell, or where none sounds, a
  // short flash of the active window.
  virtual void Beep() = 0;

  virtual void SetClipboardText(std::string_view utf8) = 0;
  virtual std::optional<std::string> ClipboardText() = 0;  // UTF-8
  // The primary selection of X11 (and Wayland): what was last selected, which
  // the middle button pastes. UTF-8.
  virtual void SetPrimarySelectionText(std::string_view utf8) = 0;
  virtual std::optional<std::string> PrimarySelectionText() = 0;

  // Appends the input that arrives within `timeout_ms` (0: only what is
  // already there) and returns whether any did. It blocks without spinning.
  virtual bool WaitForInput(int timeout_ms, std::vector<InputEvent>& out) = 0;
  // Ends a WaitForInput under way, or else the next one, at once and with no
  // input. The one call that another thread than the program's may make.
  virtual void Wake() = 0;
};

}  // namespace screen
