// The text of a one-line field in characters, as ATK counts: what it shows,
// a password field only its marks. The caret and the selection are set by
// the program's thread, on request.
#include <algorithm>
#include <string>

#include "platform/accessibility/atk/accessible_object.h"
#include "platform/accessibility/atk/atk_tree.h"

namespace accessibility {
namespace {

const Node& NodeOf(AtkText* text) { return *AsVelmar(text)->node; }

// Characters, not bytes: "é" takes two bytes and counts as one.
gint Count(AtkText* text) { return static_cast<gint>(g_utf8_strlen(NodeOf(text).text.c_str(), -1)); }

// Characters `start` up to `end` (-1: the end) as a new string.
gchar* Slice(AtkText* text, gint start, gint end) {
  const std::string& all = NodeOf(text).text;
  gint count = Count(text);
  // `start` is settled first because it is the lower bound for `end`, and std::clamp needs its
  // bounds in order. In "hello", 3 to 1 becomes 3 to 3, an empty string.
  start = std::clamp(start, 0, count);
  end = end < 0 ? count : std::clamp(end, start, count);
  // Character offsets become byte positions here. The caller frees the copy.
  const gchar* from = g_utf8_offset_to_pointer(all.c_str(), start);
  const gchar* to = g_utf8_offset_to_pointer(all.c_str(), end);
  return g_strndup(from, static_cast<gsize>(to - from));
}

gchar* GetText(AtkText* text, gint start, gint end) { return Slice(text, start, end); }

gunichar CharacterAt(AtkText* text, gint offset) {
  // Outside the text the answer is 0, which InWord takes as not in a word. WordAt relies on that
  // when it starts at the very end.
  if (offset < 0 || offset >= Count(text)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(NodeOf(text).text.c_str(), offset));
}

bool InWord(AtkText* text, gint offset) {
  gunichar ch = CharacterAt(text, offset);
  return ch != 0 && !g_unichar_isspace(ch);
}

// The word around `offset` with the spaces after it (its start-to-start
// stretch): a password field shows no words, so its marks are one.
void WordAt(AtkText* text, gint offset, gint* start, gint* end) {
  gint count = Count(text);
  if (NodeOf(text).role == Role::PasswordText) {
    *start = 0;
    *end = count;
    return;
  }
  // Steps back to a character that begins a word, or to 0. In "one two", offset 5 goes back to 4
  // and gives 4 to 7; offset 3, the space, goes back to 0 and gives 0 to 4. Leading spaces form a
  // stretch of their own.
  gint from = std::clamp(offset, 0, count);
  while (from > 0 && !(InWord(text, from) && !InWord(text, from - 1))) --from;
  gint to = from;
  while (to < count && InWord(text, to)) ++to;
  while (to < count && !InWord(text, to)) ++to;
  *start = from;
  *end = to;
}

// Writes the stretch's bounds to `start` and `end`, which must not be null, and returns its text
// for the caller to free. TextBefore and TextAfter use it mainly for the bounds.
gchar* StringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  gint count = Count(text);
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = std::clamp(offset, 0, count);
    *end = std::min(*start + 1, count);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    WordAt(text, offset, start, end);
  } else {  // one line: every sentence, line and paragraph is the whole text
    *start = 0;
    *end = count;
  }
  return Slice(text, *start, *end);
}

// Maps the older boundary types to granularities, so that both kinds of query share StringAt. Word
// start and word end give the same stretch.
AtkTextGranularity GranularityOf(AtkTextBoundary boundary) {
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR:
      return ATK_TEXT_GRANULARITY_CHAR;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END:
      return ATK_TEXT_GRANULARITY_WORD;
    default:
      return ATK_TEXT_GRANULARITY_LINE;
  }
}

gchar* TextAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return StringAt(text, offset, GranularityOf(boundary), start, end);
}

gchar* TextBefore(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  // Finds the stretch around `offset` for its bounds and frees the string. In "one two", offset 5
  // gives 4 to 7, and the character before it, 3, then gives "one ", 0 to 4.
  g_free(StringAt(text, offset, GranularityOf(boundary), start, end));
  // Nothing lies before the first stretch: the answer is an empty string at 0, not null.
  if (*start == 0) {
    *end = 0;
    return g_strdup("");
  }
  g_free(StringAt(text, *start - 1, GranularityOf(boundary), start, end));
  return Slice(text, *start, *end);
}

gchar* TextAfter(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  g_free(StringAt(text, offset, GranularityOf(boundary), start, end));
  // `end` is the first character past the stretch, so it either starts the next one or is the end
  // of the text. For a line or sentence it is the end at once, and the answer is empty.
  if (*end >= Count(text)) {
    *start = *end = Count(text);
    return g_strdup("");
  }
  g_free(StringAt(text, *end, GranularityOf(boundary), start, end));
  return Slice(text, *start, *end);
}

gint CaretOffset(AtkText* text) { return NodeOf(text).caret; }

// A caret is an empty selection, so both ends are `offset`. TRUE means that the program was asked;
// CaretOffset keeps the old value until a new tree arrives.
gboolean SetCaretOffset(AtkText* text, gint offset) {
  AsVelmar(text)->tree->Requests()->SetTextSelection(NodeOf(text).id, offset, offset);
  return TRUE;
}

gint NSelections(AtkText* text) { return NodeOf(text).selection_start != NodeOf(text).selection_end ? 1 : 0; }

gchar* GetSelection(AtkText* text, gint index, gint* start, gint* end) {
  *start = *end = 0;
  // The bounds were set to 0 beforehand, so they are defined even when there is no selection to
  // return.
  if (index != 0 || NSelections(text) == 0) return nullptr;
  *start = NodeOf(text).selection_start;
  *end = NodeOf(text).selection_end;
  return Slice(text, *start, *end);
}

gboolean SetSelection(AtkText* text, gint index, gint start, gint end) {
  if (index != 0) return FALSE;
  AsVelmar(text)->tree->Requests()->SetTextSelection(NodeOf(text).id, start, end);
  return TRUE;
}

// The field has one selection, so adding one sets that one.
gboolean AddSelection(AtkText* text, gint start, gint end) { return SetSelection(text, 0, start, end); }

// Drops the selection by asking for an empty one at the caret, which leaves the caret where it is.
gboolean RemoveSelection(AtkText* text, gint index) {
  return index == 0 && SetSelection(text, 0, NodeOf(text).caret, NodeOf(text).caret);
}

}  // namespace

// Run by GObject when the text type's class is set up, through the VELMAR_SUBTYPE line for
// VelmarText.
void InitTextInterface(AtkTextIface* iface) {
  iface->get_text = GetText;
  iface->get_character_count = Count;
  iface->get_character_at_offset = CharacterAt;
  iface->get_string_at_offset = StringAt;
  iface->get_text_at_offset = TextAt;
  iface->get_text_before_offset = TextBefore;
  iface->get_text_after_offset = TextAfter;
  iface->get_caret_offset = CaretOffset;
  iface->set_caret_offset = SetCaretOffset;
  iface->get_n_selections = NSelections;
  iface->get_selection = GetSelection;
  iface->set_selection = SetSelection;
  iface->add_selection = AddSelection;
  iface->remove_selection = RemoveSelection;
}

}  // namespace accessibility
