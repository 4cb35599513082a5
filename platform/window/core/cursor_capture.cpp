/*
 * Keeps the desktop's current cursor and mouse capture and passes both on to the screen. Cursor
 * handles are encoded numbers that LoadCursor makes and SetCursor decodes. Capture is recorded for
 * the exact window, while the screen is told only the native id of the top-level window around it.
 */
#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

namespace {

// A cursor handle is the screen's cursor kind plus one, so none is null.
HCURSOR HandleOf(screen::Cursor cursor) { return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(cursor) + 1); }

// Any value but the wait and I-beam handles decodes to the arrow.
screen::Cursor KindOf(HCURSOR cursor) {
  auto value = reinterpret_cast<uintptr_t>(cursor);
  if (value == static_cast<uintptr_t>(screen::Cursor::Wait) + 1) return screen::Cursor::Wait;
  if (value == static_cast<uintptr_t>(screen::Cursor::IBeam) + 1) return screen::Cursor::IBeam;
  return screen::Cursor::Arrow;
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  // The program's resources hold no cursors.
  if (instance != nullptr || !IS_INTRESOURCE(name)) return nullptr;
  if (name == IDC_ARROW) return HandleOf(screen::Cursor::Arrow);
  if (name == IDC_WAIT) return HandleOf(screen::Cursor::Wait);
  if (name == IDC_IBEAM) return HandleOf(screen::Cursor::IBeam);
  return nullptr;
}

// The screen has no hidden cursor; a null cursor shows the arrow.
HCURSOR SetCursor(HCURSOR cursor) {
  wm::Desktop& desktop = wm::TheDesktop();
  HCURSOR previous = desktop.cursor;
  desktop.cursor = cursor;
  // Setting the same handle again does not reach the screen.
  if (desktop.screen != nullptr && cursor != previous) desktop.screen->SetCursor(KindOf(cursor));
  return previous;
}

HWND SetCapture(HWND hwnd) {
  wm::Desktop& desktop = wm::TheDesktop();
  HWND previous = desktop.capture;
  wm::Window* top = wm::Find(wm::TopLevelOf(hwnd));
  // A handle that is not a live window, null included, leaves the capture as it was; only
  // ReleaseCapture gives it up.
  if (top == nullptr) return previous;
  desktop.capture = hwnd;
  if (desktop.screen != nullptr) desktop.screen->SetCapture(top->native);
  return previous;
}

// The window that loses the capture is sent no message.
BOOL ReleaseCapture() {
  wm::Desktop& desktop = wm::TheDesktop();
  desktop.capture = nullptr;
  if (desktop.screen != nullptr) desktop.screen->SetCapture(0);
  return TRUE;
}

HWND GetCapture() { return wm::TheDesktop().capture; }
