#pragma once
#include <algorithm>
#include <optional>
#include <string>

namespace wm {

// A one-line edit field's text and selection; the selection runs between the
// anchor and the caret, either way round.
struct EditState {
  std::string text;
  size_t anchor = 0;
  size_t caret = 0;
  int scroll_x = 0;  // pixels of the text scrolled out at the left
  size_t limit = 30000;
  bool focused = false;
  bool mouse_selecting = false;

  // One step back, as EM_UNDO takes it: the text and selection before the
  // last edit. A run of typing, or of deleting, is one edit; undoing again
  // redoes.
  struct Snapshot {
    std::string text;
    size_t anchor = 0, caret = 0;
  };
  enum class EditKind { None, Typing, Deleting, Other };
  std::optional<Snapshot> undo;
  EditKind last_edit = EditKind::None;

  size_t SelectionStart() const { return std::min(anchor, caret); }
  size_t SelectionEnd() const { return std::max(anchor, caret); }
  bool HasSelection() const { return anchor != caret; }
};

}  // namespace wm
