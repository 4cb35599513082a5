// The list box: items (sorted or in the order given), one selection, keys,
// mouse, wheel and its own scroll bar.
#include <algorithm>
#include <cstring>

#include "platform/kernel/text_units.h"
#include "platform/window/controls/control_procs.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/controls/field_control.h"
#include "platform/window/controls/listbox/listbox_layout.h"
#include "platform/window/controls/listbox/listbox_paint.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

// Rows scrolled for one full notch of the wheel, a turn of WHEEL_DELTA.
constexpr int kWheelRows = 3;

int Count(const ListBoxState& state) { return static_cast<int>(state.items.size()); }

// The index is read as signed, so a -1 that came in through WPARAM is refused, as is one equal to
// the count.
bool ValidIndex(const ListBoxState& state, WPARAM index) {
  return static_cast<intptr_t>(index) >= 0 && static_cast<intptr_t>(index) < Count(state);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Scrolling comes through here, which keeps `top` between 0 and LastTop: with 10 items and 4 whole
// rows, asking for 9 gives 6. When the clamped value is the present one, nothing is redrawn or
// announced.
void SetTop(HWND hwnd, ListBoxState& state, int top) {
  top = std::clamp(top, 0, LastTop(LayOutListBox(hwnd, state), state));
  if (top == state.top) return;
  state.top = top;
  Redraw(hwnd);
  // Other items are in view now: a screen reader's view follows them.
  NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// Scrolls no further than needed. With top 2 and 4 rows, items 2 to 5 are in view, so item 7 gives
// top 4 and becomes the last row. An index of -1 leaves the view alone.
void ShowItem(HWND hwnd, ListBoxState& state, int index) {
  if (index < 0) return;
  ListBoxLayout layout = LayOutListBox(hwnd, state);
  if (index < state.top)
    SetTop(hwnd, state, index);
  else if (index >= state.top + layout.visible_rows)
    SetTop(hwnd, state, index - layout.visible_rows + 1);
}

// The item is scrolled into view even if it is selected already. The parent is told last, when the
// state is complete, and its handler may destroy the list, so callers check the window before
// going on.
void Select(HWND hwnd, ListBoxState& state, int index, bool notify) {
  ShowItem(hwnd, state, index);
  if (index == state.selection) return;
  state.selection = index;
  Redraw(hwnd);
  // Accessibility child ids count from 1, so item 0 is child 1, and clearing the selection gives
  // 0, the list itself.
  NotifyWinEvent(EVENT_OBJECT_SELECTION, hwnd, OBJID_CLIENT, index + 1);
  if (notify && HasStyle(hwnd, LBS_NOTIFY)) NotifyParent(hwnd, LBN_SELCHANGE);
}

// Sorted lists follow the user's language, case counting last, as the old
// platform's sorted lists did; an equal item goes after those already there.
int Insert(HWND hwnd, ListBoxState& state, LPCSTR text, intptr_t at, bool sorted) {
  std::string item = text != nullptr ? text : "";
  int index = Count(state);
  if (sorted) {
    // The binary search relies on the items standing in this order already. Adding a second "B" to
    // "B", "D" gives index 1.
    auto it =
        std::upper_bound(state.items.begin(), state.items.end(), item,
                         [](const std::string& a, const std::string& b) { return text::CompareForSorting(a, b) < 0; });
    index = static_cast<int>(it - state.items.begin());
  } else if (at >= 0) {
    // An index equal to the count appends, and so does a negative one, which leaves `index` at the
    // count.
    if (at > Count(state)) return static_cast<int>(LB_ERR);
    index = static_cast<int>(at);
  }
  state.items.insert(state.items.begin() + index, std::move(item));
  // The selection stays with its item: with item 2 selected, an insert at 2 makes it 3. With
  // nothing selected, -1 is below any index and stays.
  if (state.selection >= index) ++state.selection;
  Redraw(hwnd);
  NotifyWinEvent(EVENT_OBJECT_CREATE, hwnd, OBJID_CLIENT, index + 1);
  return index;
}

// Returns the number of items left, or LB_ERR for a bad index. Deleting the selected item leaves
// nothing selected and sends the parent no LBN_SELCHANGE.
int Delete(HWND hwnd, ListBoxState& state, WPARAM index) {
  if (!ValidIndex(state, index)) return static_cast<int>(LB_ERR);
  int at = static_cast<int>(index);
  state.items.erase(state.items.begin() + at);
  if (state.selection == at)
    state.selection = -1;
  else if (state.selection > at)
    --state.selection;
  // The old top is clamped again because LastTop may have fallen: 10 items in 4 rows at top 6
  // become 9 items at top 5. SetTop redraws only if the top moved, hence the Redraw after it.
  SetTop(hwnd, state, state.top);
  Redraw(hwnd);
  NotifyWinEvent(EVENT_OBJECT_DESTROY, hwnd, OBJID_CLIENT, at + 1);
  return Count(state);
}

// The next item after the selection whose first character is `typed`, case
// ignored, round the end and back.
void JumpToLetter(HWND hwnd, ListBoxState& state, char32_t typed) {
  int count = Count(state);
  for (int step = 1; step <= count; ++step) {
    // With 3 items and item 2 selected, the first step gives (2 + 1 + 3) % 3 = 0; with none
    // selected, (-1 + 1 + 3) % 3 = 0 as well. The last step comes back to the selected item
    // itself.
    int index = (std::max(state.selection, -1) + step + count) % count;
    const std::string& item = state.items[static_cast<size_t>(index)];
    size_t length = 0;
    if (!item.empty() && text::FoldCase(text::DecodeAt(item, 0, &length)) == text::FoldCase(typed)) {
      Select(hwnd, state, index, true);
      return;
    }
  }
}

void KeyDown(HWND hwnd, ListBoxState& state, WPARAM vk) {
  int count = Count(state);
  if (count == 0) return;
  // A page is one row less than is shown, so a row of the old view stays in sight, but at least
  // one, so that a box of a single row still moves.
  int page = std::max(1, LayOutListBox(hwnd, state).visible_rows - 1);
  int current = state.selection;
  int target = current;
  switch (vk) {
    case VK_UP:
      // With nothing selected, both arrows start at the first item.
      target = current < 0 ? 0 : current - 1;
      break;
    case VK_DOWN:
      target = current < 0 ? 0 : current + 1;
      break;
    case VK_PRIOR:
      target = current - page;
      break;
    case VK_NEXT:
      target = current + page;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = count - 1;
      break;
    default:
      // Leaving here matters: with nothing selected, the clamp below would turn -1 into 0 and any
      // key would select the first item.
      return;
  }
  Select(hwnd, state, std::clamp(target, 0, count - 1), true);
}

// Serves WM_VSCROLL and the mouse on the drawn bar alike. Only the view moves, not the selection,
// and `position` counts only for SB_THUMBTRACK.
void Scroll(HWND hwnd, ListBoxState& state, WORD code, int position) {
  int page = std::max(1, LayOutListBox(hwnd, state).visible_rows - 1);
  switch (code) {
    case SB_LINEUP:
      SetTop(hwnd, state, state.top - 1);
      return;
    case SB_LINEDOWN:
      SetTop(hwnd, state, state.top + 1);
      return;
    case SB_PAGEUP:
      SetTop(hwnd, state, state.top - page);
      return;
    case SB_PAGEDOWN:
      SetTop(hwnd, state, state.top + page);
      return;
    case SB_THUMBTRACK:
      SetTop(hwnd, state, position);
      return;
    default:
      return;
  }
}

// A press on the scroll bar; whether it was on it.
bool PressScrollBar(HWND hwnd, ListBoxState& state, POINT pt) {
  ListBoxLayout layout = LayOutListBox(hwnd, state);
  // The bar's rectangles are filled in only when there is a bar, so that is tested first.
  if (!layout.has_scroll_bar || pt.x < layout.track.left) return false;
  if (RectContains(layout.up_arrow, pt))
    Scroll(hwnd, state, SB_LINEUP, 0);
  else if (RectContains(layout.down_arrow, pt))
    Scroll(hwnd, state, SB_LINEDOWN, 0);
  else if (pt.y < layout.thumb.top)
    Scroll(hwnd, state, SB_PAGEUP, 0);
  else if (pt.y >= layout.thumb.bottom)
    Scroll(hwnd, state, SB_PAGEDOWN, 0);
  else {
    state.dragging_thumb = true;
    // The grip is remembered so that the thumb doesn't jump to the pointer: a press at y 45 on a
    // thumb starting at 40 keeps 5.
    state.thumb_grab = pt.y - layout.thumb.top;
    SetCapture(hwnd);
  }
  return true;
}

// Turns the thumb's place back into a first row, rounded to the nearest. With 60 pixels of travel
// and a last top of 6, an offset of 25 gives (150 + 30) / 60 = 3. SetTop clamps a pull beyond the
// track's ends.
void DragThumb(HWND hwnd, ListBoxState& state, POINT pt) {
  ListBoxLayout layout = LayOutListBox(hwnd, state);
  int travel = (layout.track.bottom - layout.track.top) - (layout.thumb.bottom - layout.thumb.top);
  // A thumb as long as its track has nowhere to go, and the division below would be by zero.
  if (travel <= 0) return;
  int offset = pt.y - state.thumb_grab - layout.track.top;
  int last_top = LastTop(layout, state);
  Scroll(hwnd, state, SB_THUMBTRACK, (offset * last_top + travel / 2) / travel);
}

void MouseDown(HWND hwnd, ListBoxState& state, LPARAM lParam, bool double_click) {
  SetFocus(hwnd);
  // Taking the focus tells the parent, which may destroy the list in answer, so the window is
  // checked before the state is used.
  if (!IsWindow(hwnd)) return;
  POINT pt = MousePoint(lParam);
  if (PressScrollBar(hwnd, state, pt)) return;
  int index = ItemAtY(LayOutListBox(hwnd, state), state, pt.y);
  // A press below the last item keeps the selection and starts no drag.
  if (index < 0) return;
  Select(hwnd, state, index, true);
  if (!IsWindow(hwnd)) return;
  // The parent may close the dialog on LBN_DBLCLK, so nothing follows it, and no drag begins.
  if (double_click) {
    if (HasStyle(hwnd, LBS_NOTIFY)) NotifyParent(hwnd, LBN_DBLCLK);
    return;
  }
  state.mouse_selecting = true;
  SetCapture(hwnd);
}

void MouseMove(HWND hwnd, ListBoxState& state, LPARAM lParam) {
  POINT pt = MousePoint(lParam);
  if (state.dragging_thumb) {
    DragThumb(hwnd, state, pt);
    return;
  }
  // With no items the clamp below would have an upper bound of -1, under its lower one.
  if (!state.mouse_selecting || state.items.empty()) return;
  // With rows starting at y 2, 16 pixels high, 4 in view and top 3, y 40 gives 3 + 38 / 16 = 5,
  // while y 70 is past the edge at 66 and gives 7, the next row to scroll in.
  ListBoxLayout layout = LayOutListBox(hwnd, state);
  // Dragging past an edge scrolls a row at a time.
  int index = pt.y < layout.rows.top ? state.top - 1
              : pt.y >= layout.rows.top + layout.visible_rows * layout.row_height
                  ? state.top + layout.visible_rows
                  : state.top + (pt.y - layout.rows.top) / layout.row_height;
  Select(hwnd, state, std::clamp(index, 0, Count(state) - 1), true);
}

// Ends either kind of drag, also when the focus goes. The capture is released only if a drag was
// on and this window still holds it, so another window's capture is left alone.
void MouseUp(HWND hwnd, ListBoxState& state) {
  bool held = state.mouse_selecting || state.dragging_thumb;
  state.mouse_selecting = false;
  state.dragging_thumb = false;
  if (held && GetCapture() == hwnd) ReleaseCapture();
}

void Wheel(HWND hwnd, ListBoxState& state, WPARAM wParam) {
  // The high word is signed: 120 moves the view up three rows, -120 down three.
  int delta = static_cast<short>(HIWORD(wParam));
  SetTop(hwnd, state, state.top - delta * kWheelRows / WHEEL_DELTA);
}

// As the old platform's list boxes are unless LBS_NOINTEGRALHEIGHT: no
// taller than their whole rows, so that none shows cut off at the bottom.
// The rows' height follows the font, so the box is fitted again to a new one.
void KeepWholeRows(HWND hwnd) {
  if (HasStyle(hwnd, LBS_NOINTEGRALHEIGHT)) return;
  RECT box;
  GetWindowRect(hwnd, &box);
  const int height = WholeRowsHeight(hwnd, box.bottom - box.top);
  // This also ends the recursion: MoveWindow brings a WM_SIZE that leads back here, and a height
  // already fitted comes out unchanged.
  if (height == box.bottom - box.top) return;
  POINT corner{box.left, box.top};
  // GetWindowRect gives screen coordinates, but MoveWindow wants a child's place in its parent's
  // client area.
  if (HWND parent = GetParent(hwnd)) ScreenToClient(parent, &corner);
  MoveWindow(hwnd, corner.x, corner.y, box.right - box.left, height, TRUE);
}

// The buffer must have room for the length that LB_GETTEXTLEN gives plus one, as the terminating
// null is copied but not counted in the result.
LRESULT CopyItem(const ListBoxState& state, WPARAM index, LPARAM buffer) {
  if (!ValidIndex(state, index) || buffer == 0) return LB_ERR;
  const std::string& item = state.items[index];
  std::memcpy(reinterpret_cast<char*>(buffer), item.c_str(), item.size() + 1);
  return static_cast<LRESULT>(item.size());
}

// The base class does the painting and the focus; this one routes the other messages to the
// functions above, which work on `state_`.
class ListBox final : public FieldControl<ListBoxState, PaintListBox, LBN_SETFOCUS, LBN_KILLFOCUS> {
 public:
  explicit ListBox(HWND) {}

 private:
  void LetGoOfMouse(HWND hwnd) override { MouseUp(hwnd, state_); }
  LRESULT Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
};

LRESULT ListBox::Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Asks the dialog to leave arrow keys and characters to the list instead of using them to
      // move between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      KeyDown(hwnd, state_, wParam);
      return 0;
    case WM_CHAR:
      // Codes below 0x20 are control characters such as Enter and Escape, not letters to look for.
      if (wParam >= 0x20 && !state_.items.empty()) JumpToLetter(hwnd, state_, static_cast<char32_t>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MouseDown(hwnd, state_, lParam, message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, state_, lParam);
      return 0;
    case WM_LBUTTONUP:
      MouseUp(hwnd, state_);
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(hwnd, state_, wParam);
      return 0;
    case WM_VSCROLL:
      Scroll(hwnd, state_, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_SIZE:
      KeepWholeRows(hwnd);
      // A taller box shows more rows, so the old top may now lie beyond LastTop.
      SetTop(hwnd, state_, state_.top);
      return 0;
    case WM_SETFONT:
      // The default handling goes first, so that the rows are measured with the new font.
      DefWindowProc(hwnd, message, wParam, lParam);
      KeepWholeRows(hwnd);
      return 0;
    case LB_ADDSTRING:
      // The -1 appends the item unless LBS_SORT picks its place. LB_INSERTSTRING below puts it
      // where asked even in a sorted list.
      return Insert(hwnd, state_, reinterpret_cast<LPCSTR>(lParam), -1, HasStyle(hwnd, LBS_SORT));
    case LB_INSERTSTRING:
      return Insert(hwnd, state_, reinterpret_cast<LPCSTR>(lParam), static_cast<intptr_t>(wParam), false);
    case LB_DELETESTRING:
      return Delete(hwnd, state_, wParam);
    case LB_RESETCONTENT:
      state_.items.clear();
      state_.selection = -1;
      state_.top = 0;
      Redraw(hwnd);
      NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
      return 0;
    case LB_SETCURSEL:
      // Clearing the selection answers LB_ERR even though it succeeds, as LB_SETCURSEL is defined
      // to.
      if (static_cast<intptr_t>(wParam) == -1) {
        Select(hwnd, state_, -1, false);
        return LB_ERR;
      }
      if (!ValidIndex(state_, wParam)) return LB_ERR;
      Select(hwnd, state_, static_cast<int>(wParam), false);
      return state_.selection;
    case LB_GETCURSEL:
      // With nothing selected this is -1, the value of LB_ERR.
      return state_.selection;
    case LB_GETTEXT:
      return CopyItem(state_, wParam, lParam);
    case LB_GETTEXTLEN:
      return ValidIndex(state_, wParam) ? static_cast<LRESULT>(state_.items[wParam].size()) : LB_ERR;
    case LB_GETCOUNT:
      return Count(state_);
    case LB_GETTOPINDEX:
      return state_.top;
    case LB_SETTOPINDEX:
      if (!ValidIndex(state_, wParam)) return LB_ERR;
      SetTop(hwnd, state_, static_cast<int>(wParam));
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<ListBox>(hwnd, message, wParam, lParam);
}

}  // namespace wm
