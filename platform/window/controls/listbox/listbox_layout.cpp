/*
 * Works out where a list box's rows and the parts of its scroll bar lie, from the client area,
 * styles, font and item count. LayOutListBox stores nothing in the state, so callers ask again
 * after a change. LastTop limits scrolling and also places the thumb, while ItemAtY goes the other
 * way, from a y to an item.
 */
#include "platform/window/controls/listbox/listbox_layout.h"

#include <algorithm>

#include "platform/window/controls/control_support.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

constexpr int kBorder = 2;
constexpr int kScrollBarWidth = 16;
constexpr int kSmallestThumb = 8;

}  // namespace

ListBoxLayout LayOutListBox(HWND hwnd, const ListBoxState& state) {
  ListBoxLayout layout;
  RECT inner;
  GetClientRect(hwnd, &inner);
  if (HasStyle(hwnd, WS_BORDER))
    inner = RECT{inner.left + kBorder, inner.top + kBorder, inner.right - kBorder, inner.bottom - kBorder};
  // At least 1, since heights are divided by it.
  layout.row_height = std::max(1, TextMeasure(hwnd).Height());
  layout.visible_rows = std::max(1, (inner.bottom - inner.top) / layout.row_height);
  int count = static_cast<int>(state.items.size());
  // The bar appears only when there is something to scroll.
  layout.has_scroll_bar = HasStyle(hwnd, WS_VSCROLL) && count > layout.visible_rows;
  layout.rows = inner;
  if (!layout.has_scroll_bar) return layout;

  int bar_left = std::max(inner.left, inner.right - kScrollBarWidth);
  layout.rows.right = bar_left;
  // In a very low box the arrows shrink to half its height each, so they never overlap.
  int arrow = std::min(kScrollBarWidth, (inner.bottom - inner.top) / 2);
  layout.up_arrow = RECT{bar_left, inner.top, inner.right, inner.top + arrow};
  layout.down_arrow = RECT{bar_left, inner.bottom - arrow, inner.right, inner.bottom};
  layout.track = RECT{bar_left, layout.up_arrow.bottom, inner.right, layout.down_arrow.top};
  int track_length = layout.track.bottom - layout.track.top;
  // With a track of 100 and 5 of 20 items shown, the thumb is 25 long; at top 3 of a last top of
  // 15 it starts 75 * 3 / 15 = 15 down.
  int thumb_length = std::min(track_length, std::max(kSmallestThumb, track_length * layout.visible_rows / count));
  int last_top = LastTop(layout, state);
  int thumb_top = layout.track.top + (last_top > 0 ? (track_length - thumb_length) * state.top / last_top : 0);
  layout.thumb = RECT{bar_left, thumb_top, inner.right, thumb_top + thumb_length};
  return layout;
}

int WholeRowsHeight(HWND hwnd, int height) {
  const int border = HasStyle(hwnd, WS_BORDER) ? 2 * kBorder : 0;
  const int row_height = std::max(1, TextMeasure(hwnd).Height());
  // A height of 70 with a border of 4 and rows of 16 gives 4 + 4 * 16 = 68.
  return border + std::max(1, (height - border) / row_height) * row_height;
}

int LastTop(const ListBoxLayout& layout, const ListBoxState& state) {
  return std::max(0, static_cast<int>(state.items.size()) - layout.visible_rows);
}

int ItemAtY(const ListBoxLayout& layout, const ListBoxState& state, int y) {
  // Tested apart because division rounds toward zero and would take a y just above for the top
  // row.
  if (y < layout.rows.top) return -1;
  int index = state.top + (y - layout.rows.top) / layout.row_height;
  return index < static_cast<int>(state.items.size()) ? index : -1;
}

}  // namespace wm
