#pragma once
// Where an edit field's text lies: shared by its logic (caret, clicks,
// scrolling) and its painting.
#include <string>

#include "platform/window/controls/edit/edit_state.h"
#include "platform/window/win_types.h"

namespace wm {

// The text as the field shows it: an asterisk a character for ES_PASSWORD.
std::string EditShownText(HWND hwnd, const EditState& state);
// Where the boundary `index` of the text lies in the shown text.
size_t EditShownIndex(HWND hwnd, const EditState& state, size_t index);
// The client area less the border and the margins.
RECT EditTextArea(HWND hwnd);
// The character boundary nearest to x.
size_t EditIndexAtX(HWND hwnd, const EditState& state, int x);
// Scrolls so that the caret is inside the text area.
void EditScrollToCaret(HWND hwnd, EditState& state);
// Whether the whole text fits the text area (for a field without ES_AUTOHSCROLL).
bool EditTextFits(HWND hwnd, const std::string& text);

}  // namespace wm
