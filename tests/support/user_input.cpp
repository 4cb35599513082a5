/*
 * Turns a point in a window's client area into a screen position and queues mouse input there,
 * while keys and text are passed on without a place. The control variants find the middle first
 * and then take the same path as the point variants. The position is worked out when the input is
 * queued, so a window must be shown and placed beforehand.
 */
#include "tests/support/user_input.h"

#include "tests/support/desktop.h"

namespace testsupport {
namespace {

POINT OnScreen(HWND hwnd, int x, int y) {
  POINT pt{x, y};
  ClientToScreen(hwnd, &pt);
  return pt;
}

// A client area starts at 0,0, so right and bottom are its size: 75 by 23 gives 37,11.
POINT Middle(HWND control) {
  RECT client;
  GetClientRect(control, &client);
  return POINT{client.right / 2, client.bottom / 2};
}

}  // namespace

void PressKey(unsigned vk, screen::Modifiers mods) { Screen().PushKey(vk, mods); }

void TypeText(std::string_view utf8) { Screen().PushText(utf8); }

void ClickAt(HWND hwnd, int x, int y, screen::Modifiers mods) {
  POINT pt = OnScreen(hwnd, x, y);
  Screen().PushClickAt(pt.x, pt.y, mods);
}

void ClickControl(HWND control) {
  POINT middle = Middle(control);
  ClickAt(control, middle.x, middle.y);
}

void DoubleClickAt(HWND hwnd, int x, int y) {
  POINT pt = OnScreen(hwnd, x, y);
  Screen().PushDoubleClickAt(pt.x, pt.y);
}

void DoubleClickControl(HWND control) {
  POINT middle = Middle(control);
  DoubleClickAt(control, middle.x, middle.y);
}

void MiddleClickAt(HWND hwnd, int x, int y) {
  POINT pt = OnScreen(hwnd, x, y);
  Screen().PushMiddleClickAt(pt.x, pt.y);
}

void DragAcross(HWND hwnd, int from_x, int to_x, int y) {
  using Kind = screen::InputEvent::Kind;
  POINT from = OnScreen(hwnd, from_x, y);
  POINT to = OnScreen(hwnd, to_x, y);
  Screen().PushMouseAt(Kind::MouseDown, from.x, from.y);
  Screen().PushMouseAt(Kind::MouseMove, to.x, to.y);
  Screen().PushMouseAt(Kind::MouseUp, to.x, to.y);
}

void WheelAt(HWND hwnd, int x, int y, int steps) {
  POINT pt = OnScreen(hwnd, x, y);
  Screen().PushWheelAt(pt.x, pt.y, steps);
}

}  // namespace testsupport
