#pragma once
// The record a response function receives: the message as it arrived, and
// the result that the window procedure hands back.
#include "platform/window/win_types.h"

struct TMessage {
  HWND Receiver = nullptr;
  UINT Message = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};
using RTMessage = TMessage&;
