#pragma once
// Where a list box's rows and its scroll bar lie: shared by its logic and its
// painting.
#include "platform/window/controls/listbox/listbox_state.h"
#include "platform/window/win_types.h"

namespace wm {

struct ListBoxLayout {
  RECT rows;  // where the items are shown
  int row_height = 1;
  int visible_rows = 1;  // rows that fit whole, at least one
  bool has_scroll_bar = false;
  RECT up_arrow, down_arrow, track, thumb;
};

ListBoxLayout LayOutListBox(HWND hwnd, const ListBoxState& state);
// The height of the box nearest to `height` that holds whole rows only, one
// at least, with its border.
int WholeRowsHeight(HWND hwnd, int height);
// The highest first row that still fills the box.
int LastTop(const ListBoxLayout& layout, const ListBoxState& state);
// The item at a y of the client area, or -1 below the last one.
int ItemAtY(const ListBoxLayout& layout, const ListBoxState& state, int y);

}  // namespace wm
