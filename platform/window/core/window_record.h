#pragma once
// What the window manager keeps for one window. Only the window manager's own
// files see this; everyone else holds an HWND, which is looked up afresh on
// every call, so a window destroyed meanwhile is refused, never followed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/window/win_types.h"

namespace paint_device {
struct Surface;
}

namespace wm {

struct WindowClass {
  std::string name;
  WNDCLASS info;  // info.lpszClassName points into name
};

// What a layer above the core keeps with a window and hears of it: the
// dialog manager's state of a dialog window. The core owns it with the
// window and knows nothing of what it holds.
class WindowExtension {
 public:
  virtual ~WindowExtension() = default;
  // One of the window's children took the keyboard focus.
  virtual void ChildFocused(HWND child) = 0;
  // A window long that the extension keeps ahead of the class's extra bytes,
  // as a dialog keeps DWL_MSGRESULT; nullptr for any other index.
  virtual LRESULT* KeptLong(int index) = 0;
};

struct Window {
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND handle = nullptr;
  // Shared so that the class cannot vanish under a window of it.
  std::shared_ptr<const WindowClass> window_class;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  int id = 0;
  HWND parent = nullptr;       // a child's parent
  HWND owner = nullptr;        // a top-level window's owner
  std::vector<HWND> children;  // creation order: the dialog manager's order, and painting order
  RECT rect;                   // a child: in its parent's client area; a top-level window: on the screen
  std::string text;
  HFONT font = nullptr;        // nullptr: the system font
  std::vector<uint8_t> extra;  // the class's window extra bytes
  intptr_t user_data = 0;
  bool destroying = false;

  // Painting: one invalid rectangle in client coordinates.
  bool invalid = false;
  bool erase = false;
  RECT invalid_rect;

  // Top-level windows only.
  screen::NativeId native = 0;
  paint_device::Surface* surface = nullptr;
  bool surface_dirty = false;

  std::unique_ptr<WindowExtension> extension;  // given at creation, if at all
};

bool IsTopLevel(const Window& window);

}  // namespace wm
