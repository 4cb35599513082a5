#include "platform/window/core/registry.h"
#include "platform/window/paint.h"
#include "platform/window/queue/input.h"
#include "platform/window/queue/message_queue.h"
#include "platform/window/update/invalidation.h"
#include "platform/window/window_manager.h"

namespace {

// How long PeekMessage waits for input when nothing is queued: short enough
// that a polling program stays responsive, long enough that it sleeps.
constexpr int kPollWaitMs = 50;
// GetMessage waits in slices, so that the queue is looked at regularly.
constexpr int kBlockingWaitMs = 500;

// The old platform's order: posted messages, then input, then the quit
// request, then painting.
bool TakeNext(MSG* msg, const wm::Filter& filter, bool remove) {
  wm::RunHelperCalls();
  if (wm::TakePosted(msg, filter, remove)) return true;
  if (!wm::HasPendingInput()) wm::ReceiveScreenInput(0);
  if (wm::TakeInput(msg, filter, remove)) return true;
  if (wm::TakeQuit(msg, filter, remove)) return true;
  if (HWND hwnd = filter.TakesMessage(WM_PAINT) ? wm::NextWindowToPaint(filter.hwnd) : nullptr) {
    *msg = MSG{hwnd, WM_PAINT, 0, 0, wm::CurrentTime(), {}};
    return true;
  }
  return false;
}

}  // namespace

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (msg == nullptr) return FALSE;
  wm::Filter filter{hwnd, filter_min, filter_max};
  bool removing = (remove & PM_REMOVE) != 0;
  if (TakeNext(msg, filter, removing)) return TRUE;
  wm::PresentChangedWindows();
  if (!removing) return FALSE;
  return wm::ReceiveScreenInput(kPollWaitMs) && TakeNext(msg, filter, true) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (msg == nullptr) return FALSE;
  wm::Filter filter{hwnd, filter_min, filter_max};
  while (!TakeNext(msg, filter, true)) {
    wm::PresentChangedWindows();
    wm::ReceiveScreenInput(kBlockingWaitMs);
  }
  return msg->message != WM_QUIT ? TRUE : FALSE;
}

// Printable characters come from the screen's text input; only the keys
// whose characters are control codes are translated here.
BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || wm::Find(msg->hwnd) == nullptr) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (msg->wParam) {
      case VK_BACK:
      case VK_TAB:
      case VK_RETURN:
      case VK_ESCAPE:
        if (ctrl) return FALSE;
        PostMessage(msg->hwnd, WM_CHAR, msg->wParam, msg->lParam);
        return TRUE;
      default:
        return FALSE;
    }
  }
  if (msg->message == WM_SYSKEYDOWN) {
    WPARAM vk = msg->wParam;
    bool letter = vk >= 'A' && vk <= 'Z';
    bool digit = vk >= '0' && vk <= '9';
    if (!letter && !digit) return FALSE;
    WPARAM ch = (letter && GetKeyState(VK_SHIFT) >= 0) ? vk - 'A' + 'a' : vk;
    PostMessage(msg->hwnd, WM_SYSCHAR, ch, msg->lParam);
    return TRUE;
  }
  return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr || wm::Find(msg->hwnd) == nullptr) return 0;
  LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window that answers WM_PAINT without painting would get it forever.
  if (msg->message == WM_PAINT) ValidateRect(msg->hwnd, nullptr);
  return result;
}

HACCEL LoadAccelerators(HINSTANCE, LPCSTR) { return nullptr; }

int TranslateAccelerator(HWND, HACCEL, MSG*) { return 0; }
