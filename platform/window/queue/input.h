#pragma once
// The screen's input turned into messages. Each event becomes its messages
// only when it is next to be taken, so that a key goes to the window that has
// the focus after everything before it has been handled.
#include "platform/window/queue/message_queue.h"

namespace wm {

// Collects what the screen has within `timeout_ms`; whether anything came.
bool ReceiveScreenInput(int timeout_ms);
bool HasPendingInput();
bool TakeInput(MSG* out, const Filter& filter, bool remove);
// The next input message for `input_window` or one of its descendants while
// the program is busy; input for any other window is dropped on the way, and
// so is every input with `input_window` nullptr.
bool TakeInputWhileBusy(MSG* out, HWND input_window);
void ClearInput();

}  // namespace wm
