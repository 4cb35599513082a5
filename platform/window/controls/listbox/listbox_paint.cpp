#include "platform/window/controls/listbox/listbox_paint.h"

#include <algorithm>

#include "platform/window/controls/control_support.h"
#include "platform/window/controls/listbox/listbox_layout.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

constexpr int kTextMargin = 2;

// A small filled triangle, pointing up or down, centred in `box`.
void DrawArrow(HDC hdc, const RECT& box, bool up, COLORREF color) {
  int size = std::max(2, (box.right - box.left) / 4);
  int cx = (box.left + box.right) / 2;
  int top = (box.top + box.bottom - size) / 2;
  for (int row = 0; row < size; ++row) {
    int half = up ? row : size - 1 - row;
    DrawLine(hdc, POINT{cx - half, top + row}, POINT{cx + half + 1, top + row}, color);
  }
}

void PaintScrollBar(HWND hwnd, HDC hdc, const ListBoxLayout& layout) {
  // The colour of the list beside it: white, or the paper of high contrast.
  FillRect(hdc, layout.track, GetSysColor(COLOR_WINDOW));
  COLORREF arrow = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (const RECT* box : {&layout.up_arrow, &layout.down_arrow, &layout.thumb}) {
    FillRect(hdc, *box, GetSysColor(COLOR_BTNFACE));
    DrawEdge(hdc, *box, Edge::Raised);
  }
  DrawArrow(hdc, layout.up_arrow, true, arrow);
  DrawArrow(hdc, layout.down_arrow, false, arrow);
}

}  // namespace

void PaintListBox(HWND hwnd, HDC hdc, const ListBoxState& state) {
  RECT client;
  GetClientRect(hwnd, &client);
  ListBoxLayout layout = LayOutListBox(hwnd, state);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  FillRect(hdc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  if (HasStyle(hwnd, WS_BORDER)) DrawEdge(hdc, client, Edge::Sunken);

  int saved = SaveDC(hdc);
  IntersectClipRect(hdc, layout.rows);
  int count = static_cast<int>(state.items.size());
  for (int index = state.top, y = layout.rows.top; index < count && y < layout.rows.bottom;
       ++index, y += layout.row_height) {
    RECT row{layout.rows.left, y, layout.rows.right, y + layout.row_height};
    bool selected = index == state.selection;
    if (selected) FillRect(hdc, row, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // A name longer than the row ends in "…": it is cut, and the row says so.
    RECT text{row.left + kTextMargin, row.top, row.right - kTextMargin, row.bottom};
    const std::string& item = state.items[static_cast<size_t>(index)];
    DrawText(hdc, item.c_str(), static_cast<int>(item.size()), &text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // The focus shows on the selected row, or with nothing selected on the
  // first row in view, so that a list tabbed into shows that it has it.
  if (state.focused) {
    int focus = state.selection >= 0 ? state.selection : state.top;
    int y = layout.rows.top + (focus - state.top) * layout.row_height;
    RECT row = count > 0 ? RECT{layout.rows.left, y, layout.rows.right, y + layout.row_height} : layout.rows;
    if (focus >= state.top && y < layout.rows.bottom) DrawFocusRect(hdc, row);
  }
  RestoreDC(hdc, saved);
  if (layout.has_scroll_bar) PaintScrollBar(hwnd, hdc, layout);
}

}  // namespace wm
