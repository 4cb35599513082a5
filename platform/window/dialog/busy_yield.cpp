// The window manager's side of long work on the program's one thread: what a
// program of the old platform did with a PeekMessage loop for painting only.
// Like the modal loop, it offers the input it lets through to the dialog
// keyboard handling of its window first.
#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/queue/input.h"
#include "platform/window/queue/message_queue.h"
#include "platform/window/update/invalidation.h"
#include "platform/window/window_manager.h"

namespace {

// The capture the busy program holds for its wait: a button of the input
// window takes the capture while it is held down and gives it up, to nobody,
// on release.
HWND busy_capture = nullptr;

// A desktop that keeps sending events (a pointer moved on and on) must not
// hold the work up; what is left waits for the next yield.
constexpr int kMostReceives = 64;

bool TakeForInputWindow(MSG* msg, HWND input_window) {
  if (input_window != nullptr && wm::TakePosted(msg, wm::Filter{input_window, 0, 0}, true)) return true;
  return wm::TakeInputWhileBusy(msg, input_window);
}

}  // namespace

void YieldWhileBusy(HWND input_window) {
  wm::Desktop& desktop = wm::TheDesktop();
  if (!IsWindow(input_window)) input_window = nullptr;
  if (input_window == nullptr || !wm::IsWithin(input_window, desktop.capture)) busy_capture = desktop.capture;
  const HCURSOR cursor = desktop.cursor;

  MSG msg;
  for (int receives = 0;;) {
    wm::RunHelperCalls();
    if (TakeForInputWindow(&msg, input_window)) {
      if (!IsDialogMessage(input_window, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (!IsWindow(input_window)) input_window = nullptr;
      continue;
    }
    if (HWND to_paint = wm::NextWindowToPaint(nullptr)) {
      SendMessage(to_paint, WM_PAINT, 0, 0);
      ValidateRect(to_paint, nullptr);
      continue;
    }
    // Taking the desktop's events is also what answers its "are you alive"
    // pings. Only what is there already: the program has work to go back to.
    if (receives++ == kMostReceives || !wm::ReceiveScreenInput(0)) break;
  }
  wm::PresentChangedWindows();

  if (desktop.capture == nullptr && IsWindow(busy_capture)) SetCapture(busy_capture);
  if (desktop.cursor != cursor) SetCursor(cursor);
}
