/*
 * Maps between an edit field's bytes, the characters it shows and pixel positions. Each function
 * measures the shown text, which for a password is asterisks, in the window's own font. Indexes
 * are byte offsets into the real text, converted to and from the shown text where the two differ;
 * scroll_x is the number of pixels of text hidden to the left.
 */
#include "platform/window/controls/edit/edit_layout.h"

#include <string_view>
#include <vector>

#include "platform/kernel/text_units.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

constexpr int kBorder = 2;  // the sunken edge of WS_BORDER
constexpr int kMargin = 2;

std::string Shown(HWND hwnd, const std::string& text) {
  return HasStyle(hwnd, ES_PASSWORD) ? std::string(text::CharacterCount(text), '*') : text;
}

}  // namespace

std::string EditShownText(HWND hwnd, const EditState& state) { return Shown(hwnd, state.text); }

size_t EditShownIndex(HWND hwnd, const EditState& state, size_t index) {
  index = std::min(index, state.text.size());
  return HasStyle(hwnd, ES_PASSWORD) ? text::CharacterCount(std::string_view(state.text).substr(0, index)) : index;
}

RECT EditTextArea(HWND hwnd) {
  RECT area;
  GetClientRect(hwnd, &area);
  int inset = (HasStyle(hwnd, WS_BORDER) ? kBorder : 0) + kMargin;
  area.left += inset;
  area.right -= inset;
  // A field narrower than its insets gets an empty area, never one of negative width.
  if (area.right < area.left) area.right = area.left;
  if (HasStyle(hwnd, WS_BORDER)) {
    area.top += kBorder;
    area.bottom -= kBorder;
  }
  return area;
}

size_t EditIndexAtX(HWND hwnd, const EditState& state, int x) {
  TextMeasure measure(hwnd);
  int target = x - EditTextArea(hwnd).left + state.scroll_x;
  // The view below points into this string, so it must live as long as the view.
  const std::string shown = EditShownText(hwnd, state);
  std::string_view text = shown;
  std::vector<size_t> boundaries{0};
  while (boundaries.back() < text.size()) boundaries.push_back(text::NextBoundary(text, boundaries.back()));
  // Prefix widths grow with the prefix, so the boundary is found by halving.
  size_t low = 0, high = boundaries.size() - 1;
  while (low < high) {
    // Rounded up so that the search ends: with low 0 and high 1 the middle is 1, while rounding
    // down would give 0 and could leave low where it was.
    size_t middle = (low + high + 1) / 2;
    if (measure.Width(text.substr(0, boundaries[middle])) <= target)
      low = middle;
    else
      high = middle - 1;
  }
  if (low + 1 < boundaries.size()) {
    int left = measure.Width(text.substr(0, boundaries[low]));
    int right = measure.Width(text.substr(0, boundaries[low + 1]));
    // Goes to the nearer side of the character hit: between 20 and 30, a target of 24 stays at 20
    // and 26 moves on to 30. A tie stays left.
    if (target - left > right - target) ++low;
  }
  // The shown text of a password field has one byte a character.
  return HasStyle(hwnd, ES_PASSWORD) ? text::BytesOfCharacters(state.text, low) : boundaries[low];
}

void EditScrollToCaret(HWND hwnd, EditState& state) {
  TextMeasure measure(hwnd);
  RECT area = EditTextArea(hwnd);
  int width = area.right - area.left;
  const std::string shown = EditShownText(hwnd, state);
  int caret = measure.Width(std::string_view(shown).substr(0, EditShownIndex(hwnd, state, state.caret)));
  // The last column is kept for the caret itself. With width 100 and a caret at 120, an unscrolled
  // field moves to 46, which puts the caret at 74.
  if (caret - state.scroll_x > width - 1) {
    // A quarter of the field more, so that typing does not scroll at every key.
    state.scroll_x = caret - width + 1 + width / 4;
  }
  if (caret < state.scroll_x) state.scroll_x = std::max(0, caret - width / 4);
  int total = measure.Width(shown);
  // Takes back empty space on the right after the text has become shorter: 110 pixels of text in a
  // width of 100 scroll by at most 11, so the end lands in column 99.
  if (state.scroll_x > 0 && total - state.scroll_x < width - 1) state.scroll_x = std::max(0, total - width + 1);
}

bool EditTextFits(HWND hwnd, const std::string& text) {
  RECT area = EditTextArea(hwnd);
  // Strictly less, which leaves one column for a caret behind the last character.
  return TextMeasure(hwnd).Width(Shown(hwnd, text)) < area.right - area.left;
}

}  // namespace wm
