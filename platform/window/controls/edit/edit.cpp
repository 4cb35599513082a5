// The one-line edit field: its text, selection, keys, mouse and clipboard.
// The text is UTF-8, or a file name's bytes; the caret, the selection and
// every edit move by whole characters, never into one.
#include <string>
#include <vector>

#include "platform/kernel/text_units.h"
#include "platform/window/controls/control_procs.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/controls/edit/edit_layout.h"
#include "platform/window/controls/edit/edit_paint.h"
#include "platform/window/controls/field_control.h"
#include "platform/window/core/text_copy.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

// EM_LIMITTEXT with 0: as much as a one-line field can hold.
constexpr size_t kLargestLimit = 0x7FFFFFFE;

// Every change moves the caret or the selection, or both.
void Changed(HWND hwnd, EditState& state) {
  EditScrollToCaret(hwnd, state);
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, hwnd, OBJID_CARET, CHILDID_SELF);
}

void TextChanged(HWND hwnd) {
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  NotifyParent(hwnd, EN_CHANGE);
}

using EditKind = EditState::EditKind;

bool IsPassword(HWND hwnd) { return HasStyle(hwnd, ES_PASSWORD); }

// What the user selects becomes the desktop's primary selection, for the
// middle button of any program; a password field's text never leaves it.
void OfferSelection(HWND hwnd, const EditState& state) {
  if (!state.HasSelection() || IsPassword(hwnd)) return;
  SetPrimarySelectionText(
      state.text.substr(state.SelectionStart(), state.SelectionEnd() - state.SelectionStart()).c_str());
}

void MoveCaret(HWND hwnd, EditState& state, size_t caret, bool extend) {
  state.caret = caret;
  if (!extend) state.anchor = caret;
  state.last_edit = EditKind::None;
  Changed(hwnd, state);
}

void Select(HWND hwnd, EditState& state, size_t anchor, size_t caret) {
  state.anchor = text::BoundaryAtOrBefore(state.text, anchor);
  state.caret = text::BoundaryAtOrBefore(state.text, caret);
  state.last_edit = EditKind::None;
  Changed(hwnd, state);
}

// Words are runs of letters and digits, of any script: every byte of a
// character beyond ASCII counts as a letter, so a move by words always ends
// on a character's boundary. Spaces, dots, slashes and the like divide them.
bool InWord(char byte) {
  auto c = static_cast<unsigned char>(byte);
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The start of the next word after `from`, or the end.
size_t NextWordStart(const std::string& text, size_t from) {
  while (from < text.size() && InWord(text[from])) ++from;
  while (from < text.size() && !InWord(text[from])) ++from;
  return from;
}

// The start of the word before `from`, or 0.
size_t PreviousWordStart(const std::string& text, size_t from) {
  while (from > 0 && !InWord(text[from - 1])) --from;
  while (from > 0 && InWord(text[from - 1])) --from;
  return from;
}

// A password field shows no words, so it tells none either: a move by words
// goes to its start or end.
size_t WordMove(HWND hwnd, const EditState& state, bool forward) {
  if (IsPassword(hwnd)) return forward ? state.text.size() : 0;
  return forward ? NextWordStart(state.text, state.caret) : PreviousWordStart(state.text, state.caret);
}

// How much of `insert`, in whole characters, a field that does not scroll
// can show: the text grows with every character, so the answer is found by
// halving.
size_t LongestFittingInsert(HWND hwnd, const EditState& state, size_t start, size_t removed,
                            const std::string& insert) {
  auto fits = [&](size_t count) {
    std::string result = state.text;
    result.replace(start, removed, insert, 0, count);
    return EditTextFits(hwnd, result);
  };
  std::vector<size_t> boundaries{0};
  while (boundaries.back() < insert.size()) boundaries.push_back(text::NextBoundary(insert, boundaries.back()));
  size_t low = 0, high = boundaries.size() - 1;
  while (low < high) {
    size_t middle = (low + high + 1) / 2;
    if (fits(boundaries[middle]))
      low = middle;
    else
      high = middle - 1;
  }
  return boundaries[low];
}

enum class Source {
  Program,  // WM_SETTEXT-like: takes any length
  Limited,  // EM_REPLACESEL: cut to the limit, at a character boundary
  User,     // typing, pasting: what does not fit whole is refused with a beep
};

// Replaces the selection. Held to the limit in bytes (and, in a field that
// does not scroll, to its width); what does not fit is answered with
// EN_MAXTEXT. The user's input is never cut: a name cut short would name
// another file.
void ReplaceSelection(HWND hwnd, EditState& state, std::string insert, Source source, EditKind kind = EditKind::Other) {
  size_t start = state.SelectionStart();
  size_t removed = state.SelectionEnd() - start;
  size_t kept = state.text.size() - removed;
  size_t fitting = insert.size();
  if (source != Source::Program) {
    size_t room = state.limit > kept ? state.limit - kept : 0;
    if (fitting > room) fitting = text::BoundaryAtOrBefore(insert, room);
    if (!HasStyle(hwnd, ES_AUTOHSCROLL))
      fitting = std::min(fitting, LongestFittingInsert(hwnd, state, start, removed, insert.substr(0, fitting)));
  }
  if (fitting < insert.size()) {
    NotifyParent(hwnd, EN_MAXTEXT);
    if (source == Source::User) {
      MessageBeep(0);
      return;
    }
    insert.resize(fitting);
  }
  bool changes = removed > 0 || !insert.empty();
  if (changes) {
    if (kind == EditKind::Other || kind != state.last_edit)
      state.undo = EditState::Snapshot{state.text, state.anchor, state.caret};
    state.last_edit = kind;
  }
  state.text.replace(start, removed, insert);
  state.anchor = state.caret = start + insert.size();
  Changed(hwnd, state);
  if (changes && IsWindow(hwnd)) TextChanged(hwnd);
}

// A password field's text never leaves it.
void Copy(HWND hwnd, const EditState& state) {
  if (!state.HasSelection()) return;
  if (HasStyle(hwnd, ES_PASSWORD)) {
    MessageBeep(0);
    return;
  }
  SetClipboardText(state.text.substr(state.SelectionStart(), state.SelectionEnd() - state.SelectionStart()).c_str());
}

// One line only: a pasted text ends at its first line break, and other
// control characters are left out.
void PasteText(HWND hwnd, EditState& state, const std::string& pasted) {
  std::string line;
  for (char ch : pasted) {
    if (ch == '\r' || ch == '\n') break;
    if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) line += ch;
  }
  if (!line.empty()) ReplaceSelection(hwnd, state, std::move(line), Source::User);
}

void Paste(HWND hwnd, EditState& state) { PasteText(hwnd, state, GetClipboardText()); }

// The middle button pastes the desktop's primary selection where it is
// pressed; nothing goes into a password field that way.
void PastePrimary(HWND hwnd, EditState& state, LPARAM lParam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return;
  if (IsPassword(hwnd)) {
    MessageBeep(0);
    return;
  }
  MoveCaret(hwnd, state, EditIndexAtX(hwnd, state, MousePoint(lParam).x), false);
  PasteText(hwnd, state, GetPrimarySelectionText());
}

BOOL Undo(HWND hwnd, EditState& state) {
  if (!state.undo) return FALSE;
  EditState::Snapshot before{state.text, state.anchor, state.caret};
  state.text = std::move(state.undo->text);
  state.anchor = state.undo->anchor;
  state.caret = state.undo->caret;
  state.undo = std::move(before);
  state.last_edit = EditKind::None;
  Changed(hwnd, state);
  if (IsWindow(hwnd)) TextChanged(hwnd);
  return TRUE;
}

void Cut(HWND hwnd, EditState& state) {
  if (!state.HasSelection() || HasStyle(hwnd, ES_PASSWORD)) {
    if (state.HasSelection()) MessageBeep(0);
    return;
  }
  Copy(hwnd, state);
  ReplaceSelection(hwnd, state, "", Source::Program);
}

// With `words`, up to the next word's start or back to this word's.
void DeleteForward(HWND hwnd, EditState& state, bool words) {
  if (!state.HasSelection())
    state.anchor = words ? WordMove(hwnd, state, true) : text::NextBoundary(state.text, state.caret);
  if (state.HasSelection()) ReplaceSelection(hwnd, state, "", Source::Program, EditKind::Deleting);
}

void DeleteBackward(HWND hwnd, EditState& state, bool words) {
  if (!state.HasSelection())
    state.anchor = words ? WordMove(hwnd, state, false) : text::PreviousBoundary(state.text, state.caret);
  if (state.HasSelection()) ReplaceSelection(hwnd, state, "", Source::Program, EditKind::Deleting);
}

void MoveCaretByKey(HWND hwnd, EditState& state, size_t caret, bool shift) {
  MoveCaret(hwnd, state, caret, shift);
  if (shift) OfferSelection(hwnd, state);
}

void KeyDown(HWND hwnd, EditState& state, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  size_t length = state.text.size();
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      MoveCaretByKey(
          hwnd, state,
          ctrl && vk == VK_LEFT ? WordMove(hwnd, state, false) : text::PreviousBoundary(state.text, state.caret),
          shift);
      return;
    case VK_RIGHT:
    case VK_DOWN:
      MoveCaretByKey(hwnd, state,
                     ctrl && vk == VK_RIGHT ? WordMove(hwnd, state, true) : text::NextBoundary(state.text, state.caret),
                     shift);
      return;
    case VK_HOME:
      MoveCaretByKey(hwnd, state, 0, shift);
      return;
    case VK_END:
      MoveCaretByKey(hwnd, state, length, shift);
      return;
    case VK_DELETE:
      if (shift)
        Cut(hwnd, state);
      else
        DeleteForward(hwnd, state, ctrl);
      return;
    case VK_BACK:
      // Backspace itself comes as a character; with Ctrl it comes as none.
      if (ctrl) DeleteBackward(hwnd, state, true);
      return;
    case VK_INSERT:
      if (ctrl)
        Copy(hwnd, state);
      else if (shift)
        Paste(hwnd, state);
      return;
    default:
      break;
  }
  if (!ctrl) return;
  switch (vk) {
    case 'A':
      Select(hwnd, state, 0, length);
      OfferSelection(hwnd, state);
      return;
    case 'Z':
      Undo(hwnd, state);
      return;
    case 'C':
      Copy(hwnd, state);
      return;
    case 'X':
      Cut(hwnd, state);
      return;
    case 'V':
      Paste(hwnd, state);
      return;
    default:
      return;
  }
}

void Char(HWND hwnd, EditState& state, WPARAM wParam) {
  auto ch = static_cast<char32_t>(wParam);
  if (ch == '\b') {
    DeleteBackward(hwnd, state, false);
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;
  std::string typed;
  text::AppendUtf8(typed, ch);
  ReplaceSelection(hwnd, state, std::move(typed), Source::User, EditKind::Typing);
}

void MouseDown(HWND hwnd, EditState& state, LPARAM lParam, WPARAM keys) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return;
  MoveCaret(hwnd, state, EditIndexAtX(hwnd, state, MousePoint(lParam).x), (keys & MK_SHIFT) != 0);
  state.mouse_selecting = true;
  SetCapture(hwnd);
}

void MouseMove(HWND hwnd, EditState& state, LPARAM lParam) {
  if (!state.mouse_selecting) return;
  MoveCaret(hwnd, state, EditIndexAtX(hwnd, state, MousePoint(lParam).x), true);
}

void MouseUp(HWND hwnd, EditState& state) {
  if (!state.mouse_selecting) return;
  state.mouse_selecting = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  OfferSelection(hwnd, state);
}

LRESULT GetSelection(const EditState& state, WPARAM wParam, LPARAM lParam) {
  auto start = static_cast<DWORD>(state.SelectionStart());
  auto end = static_cast<DWORD>(state.SelectionEnd());
  if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
  if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
  return MAKELPARAM(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF)));
}

// wParam the start, lParam the end; a start of -1 only removes the selection
// and an end of -1 is the end of the text.
void SetSelection(HWND hwnd, EditState& state, WPARAM wParam, LPARAM lParam) {
  auto start = static_cast<intptr_t>(wParam);
  if (start == -1) {
    Select(hwnd, state, state.caret, state.caret);
    return;
  }
  size_t length = state.text.size();
  size_t from = start < 0 ? 0 : static_cast<size_t>(start);
  size_t to = lParam < 0 ? length : static_cast<size_t>(lParam);
  Select(hwnd, state, from, to);
}

LRESULT SetText(HWND hwnd, EditState& state, LPARAM lParam) {
  state.text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
  state.anchor = state.caret = 0;
  state.scroll_x = 0;
  state.undo.reset();
  state.last_edit = EditKind::None;
  Changed(hwnd, state);
  TextChanged(hwnd);
  return TRUE;
}

// The text as the window had it when it was made, before the field took it over.
std::string CreationText(HWND hwnd) {
  std::string text(static_cast<size_t>(DefWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
  text.resize(static_cast<size_t>(DefWindowProc(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

class Edit final : public FieldControl<EditState, PaintEdit, EN_SETFOCUS, EN_KILLFOCUS> {
 public:
  explicit Edit(HWND hwnd) { state_.text = CreationText(hwnd); }

 private:
  void LetGoOfMouse(HWND hwnd) override { MouseUp(hwnd, state_); }
  LRESULT Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
};

LRESULT Edit::Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETTEXT:
      return SetText(hwnd, state_, lParam);
    case WM_GETTEXT:
      return CopyTextOut(state_.text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(state_.text.size());
    case WM_KEYDOWN:
      KeyDown(hwnd, state_, wParam);
      return 0;
    case WM_CHAR:
      Char(hwnd, state_, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      MouseDown(hwnd, state_, lParam, wParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      Select(hwnd, state_, 0, state_.text.size());
      OfferSelection(hwnd, state_);
      return 0;
    case WM_MBUTTONDOWN:
      PastePrimary(hwnd, state_, lParam);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, state_, lParam);
      return 0;
    case WM_LBUTTONUP:
      MouseUp(hwnd, state_);
      return 0;
    case WM_CUT:
      Cut(hwnd, state_);
      return 0;
    case WM_COPY:
      Copy(hwnd, state_);
      return 0;
    case WM_PASTE:
      Paste(hwnd, state_);
      return 0;
    case WM_CLEAR:
      if (state_.HasSelection()) ReplaceSelection(hwnd, state_, "", Source::Program);
      return 0;
    case EM_GETSEL:
      return GetSelection(state_, wParam, lParam);
    case EM_SETSEL:
      SetSelection(hwnd, state_, wParam, lParam);
      return 0;
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, state_, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "", Source::Limited);
      return 0;
    case EM_UNDO:
      return Undo(hwnd, state_);
    case EM_CANUNDO:
      return state_.undo.has_value();
    case EM_EMPTYUNDOBUFFER:
      state_.undo.reset();
      state_.last_edit = EditKind::None;
      return 0;
    case EM_LIMITTEXT:
      state_.limit = wParam != 0 ? static_cast<size_t>(wParam) : kLargestLimit;
      return 0;
    case WM_SIZE:
      Changed(hwnd, state_);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<Edit>(hwnd, message, wParam, lParam);
}

}  // namespace wm
