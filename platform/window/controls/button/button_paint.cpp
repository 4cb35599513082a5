/*
 * Draws a button in one of three shapes: group box, radio button, or push button for every other
 * type. PaintButton picks the shape from the style's type bits and hands the client rectangle to
 * one painter. The painter takes the caption from the window and, except for a group box, the
 * check, focus and press from the ButtonState, which it only reads.
 */
#include "platform/window/controls/button/button_paint.h"

#include <algorithm>
#include <string>

#include "platform/window/controls/control_support.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

constexpr int kRadioDiameter = 12;
constexpr int kRadioGap = 4;

COLORREF TextColor(HWND hwnd) { return GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT); }

void PaintPushButton(HWND hwnd, HDC hdc, const ButtonState& state, RECT face) {
  FillRect(hdc, face, GetSysColor(COLOR_BTNFACE));
  // The default button wears a dark outline around its face.
  if ((StyleOf(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    FrameRect(hdc, face, GetSysColor(COLOR_3DDKSHADOW));
    // The edge and label are laid out inside the outline, so a default button's face is one pixel
    // smaller on each side.
    face = InsetRect(face, 1);
  }
  DrawEdge(hdc, face, state.press.pressed() ? Edge::SunkenThin : Edge::Raised);
  RECT label = InsetRect(face, 2);
  // The label moves one pixel right and down with the sunken edge. The focus rectangle below is
  // measured from the face, so it stays put.
  if (state.press.pressed()) label = RECT{label.left + 1, label.top + 1, label.right + 1, label.bottom + 1};
  std::string text = WindowText(hwnd);
  SetTextColor(hdc, TextColor(hwnd));
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (state.focused) DrawFocusRect(hdc, InsetRect(face, 3));
}

void PaintRadioButton(HWND hwnd, HDC hdc, const ButtonState& state, RECT client) {
  // A client area lower than 12 pixels shrinks the circle to its height. At 20 pixels high the
  // diameter stays 12 and the top lies 4 pixels down.
  int diameter = std::min<int>(kRadioDiameter, client.bottom - client.top);
  int top = client.top + (client.bottom - client.top - diameter) / 2;
  RECT circle{client.left, top, client.left + diameter, top + diameter};
  FillEllipse(hdc, circle, GetSysColor(state.press.pressed() || !IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_WINDOW));
  FrameEllipse(hdc, circle, GetSysColor(COLOR_BTNSHADOW));
  // The dot scales with the circle: a diameter of 12 is inset by 4 on each side, which leaves a
  // dot 4 across.
  if (state.checked) FillEllipse(hdc, InsetRect(circle, diameter / 3), TextColor(hwnd));

  std::string text = WindowText(hwnd);
  RECT label{circle.right + kRadioGap, client.top, client.right, client.bottom};
  SetTextColor(hdc, TextColor(hwnd));
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (state.focused && !text.empty()) {
    // DT_CALCRECT draws nothing and overwrites the rectangle it is given, so it gets a copy and
    // the label keeps its bounds.
    RECT measured = label;
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    int height = measured.bottom - measured.top;
    int text_top = client.top + (client.bottom - client.top - height) / 2;
    // The focus rectangle hugs the text, not the whole label, and a long caption cannot push it
    // past the client's right edge.
    DrawFocusRect(hdc, RECT{label.left - 1, text_top, std::min(measured.right + 1, client.right), text_top + height});
  }
}

void PaintGroupBox(HWND hwnd, HDC hdc, RECT client) {
  std::string text = WindowText(hwnd);
  TEXTMETRIC metrics;
  GetTextMetrics(hdc, &metrics);
  int height = metrics.tmHeight;
  // The top edge runs through the middle of the caption's line: with text 13 pixels high it starts
  // 6 pixels down.
  RECT frame{client.left, client.top + height / 2, client.right, client.bottom};
  DrawEdge(hdc, frame, Edge::Etched);
  if (text.empty()) return;
  RECT label{client.left + 8, client.top, client.right - 8, client.top + height};
  RECT measured = label;
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  // Erases the stretch of frame behind the caption, with 2 pixels to spare on each side. It has to
  // come after the edge and before the text.
  FillRect(hdc, RECT{label.left - 2, label.top, std::min(measured.right + 2, label.right), label.bottom},
           GetSysColor(COLOR_BTNFACE));
  SetTextColor(hdc, TextColor(hwnd));
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_SINGLELINE);
}

}  // namespace

void PaintButton(HWND hwnd, HDC hdc, const ButtonState& state) {
  RECT client;
  GetClientRect(hwnd, &client);
  switch (StyleOf(hwnd) & BS_TYPEMASK) {
    case BS_GROUPBOX:
      PaintGroupBox(hwnd, hdc, client);
      return;
    case BS_AUTORADIOBUTTON:
      PaintRadioButton(hwnd, hdc, state, client);
      return;
    default:
      PaintPushButton(hwnd, hdc, state, client);
      return;
  }
}

}  // namespace wm
