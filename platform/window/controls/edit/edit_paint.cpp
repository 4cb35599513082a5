/*
 * Paints an edit field back to front: background, border, text with its selection, then the caret.
 * Positions come from the layout functions that clicks and scrolling also use, so what is drawn
 * matches where a click lands. The state is only read; scrolling must already have been settled.
 */
#include "platform/window/controls/edit/edit_paint.h"

#include <string_view>

#include "platform/window/controls/control_support.h"
#include "platform/window/controls/edit/edit_layout.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

void DrawRun(HDC hdc, int x, int y, std::string_view run) {
  if (!run.empty()) TextOut(hdc, x, y, run.data(), static_cast<int>(run.size()));
}

int Width(HDC hdc, std::string_view text) {
  if (text.empty()) return 0;
  SIZE size;
  GetTextExtentPoint(hdc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

void PaintEdit(HWND hwnd, HDC hdc, const EditState& state) {
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  FillRect(hdc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  if (HasStyle(hwnd, WS_BORDER)) DrawEdge(hdc, client, Edge::Sunken);

  RECT area = EditTextArea(hwnd);
  TEXTMETRIC metrics;
  GetTextMetrics(hdc, &metrics);
  int height = metrics.tmHeight;
  int y = area.top + (area.bottom - area.top - height) / 2;
  // Scrolled text starts left of the area, so x can be negative; the clip set below cuts off the
  // hidden part.
  int x = area.left - state.scroll_x;
  const std::string shown = EditShownText(hwnd, state);
  std::string_view text = shown;
  // The selection is held in bytes of the real text and has to be converted before it can cut the
  // shown text, where a password has one asterisk a character.
  size_t start = EditShownIndex(hwnd, state, state.SelectionStart());
  size_t end = EditShownIndex(hwnd, state, state.SelectionEnd());
  // Without the focus the selection is kept in the state but not drawn.
  bool show_selection = state.focused && start != end;

  int saved = SaveDC(hdc);
  IntersectClipRect(hdc, area);
  COLORREF text_color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  SetTextColor(hdc, text_color);
  if (!show_selection) {
    DrawRun(hdc, x, y, text);
  } else {
    std::string_view before = text.substr(0, start);
    std::string_view selected = text.substr(start, end - start);
    // Each run starts where the widths of the runs before it end, so the highlight fills exactly
    // the space between the unselected parts.
    int selected_x = x + Width(hdc, before);
    int after_x = selected_x + Width(hdc, selected);
    DrawRun(hdc, x, y, before);
    FillRect(hdc, RECT{selected_x, y, after_x, y + height}, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawRun(hdc, selected_x, y, selected);
    SetTextColor(hdc, text_color);
    DrawRun(hdc, after_x, y, text.substr(end));
  }
  if (state.focused) {
    // Measured from the start of the text, so the caret's place does not depend on whether a
    // selection was drawn.
    int caret_x = x + Width(hdc, text.substr(0, EditShownIndex(hwnd, state, state.caret)));
    DrawLine(hdc, POINT{caret_x, y}, POINT{caret_x, y + height}, GetSysColor(COLOR_WINDOWTEXT));
  }
  // Undoes the clip and the text colour, so the caller gets its context back as it was at SaveDC.
  RestoreDC(hdc, saved);
}

}  // namespace wm
