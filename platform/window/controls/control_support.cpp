/*
 * Helpers for reading a window's style and mouse messages, and for measuring text. A TextMeasure
 * owns a measuring context, made with the font the window reports, from construction to
 * destruction.
 */
#include "platform/window/controls/control_support.h"

#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// With several bits, all of them must be set; a partial match is false.
bool HasStyle(HWND hwnd, DWORD bits) { return (StyleOf(hwnd) & bits) == bits; }

POINT MousePoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

TextMeasure::TextMeasure(HWND hwnd)
    : hdc_(paint_device::CreateMeasuringContext(reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0)))) {}

TextMeasure::~TextMeasure() { paint_device::DestroyContext(hdc_); }

int TextMeasure::Width(std::string_view text) const {
  if (text.empty()) return 0;
  SIZE size;
  GetTextExtentPoint(hdc_, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int TextMeasure::Height() const {
  TEXTMETRIC tm;
  GetTextMetrics(hdc_, &tm);
  return tm.tmHeight;
}

}  // namespace wm
