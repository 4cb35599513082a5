/*
 * Keeps one object per node id and turns the difference between two trees into ATK signals. Apply
 * drives it: it tells and removes what is gone, remembers each list's selection and view, changes
 * or creates objects in tree order, then tells view, selection and finally focus. The objects'
 * nodes are the shared state: they hold the last tree told and also answer the bus's questions.
 * Each step therefore has to read the old values before Change writes the new ones. The map holds
 * one reference to each object, which Remove gives up.
 */
#include "platform/accessibility/atk/atk_tree.h"

#include <algorithm>
#include <set>
#include <string>

namespace accessibility {
namespace {

// A state bit whose change Change reports, and the ATK state to name. kEnabled has two rows, so
// turning a button off sends both ENABLED and SENSITIVE.
struct StateSignal {
  uint32_t state;
  AtkStateType atk;
};
// Focus is told apart, after every other change (AtkTree::Apply).
constexpr StateSignal kToldStates[] = {
    {kActive, ATK_STATE_ACTIVE},     {kModal, ATK_STATE_MODAL},         {kEnabled, ATK_STATE_ENABLED},
    {kEnabled, ATK_STATE_SENSITIVE}, {kShowing, ATK_STATE_SHOWING},     {kVisible, ATK_STATE_VISIBLE},
    {kChecked, ATK_STATE_CHECKED},   {kDefault, ATK_STATE_DEFAULT},     {kSelected, ATK_STATE_SELECTED},
    {kEditable, ATK_STATE_EDITABLE}, {kFocusable, ATK_STATE_FOCUSABLE},
};

bool IsWindow(const Node& node) { return node.role == Role::Dialog || node.role == Role::Alert; }

// Decodes to one element per character, so that positions count characters and not bytes, as ATK's
// offsets do. The text must be valid UTF-8.
std::u32string Characters(const std::string& text) {
  std::u32string out;
  for (const gchar* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p))
    out += static_cast<char32_t>(g_utf8_get_char(p));
  return out;
}

// Takes characters `from` up to but not including `to`.
std::string Utf8(const std::u32string& text, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    // g_unichar_to_utf8 writes at most six bytes and no terminator, so its return value gives the
    // length.
    gchar buffer[6];
    out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(text[i], buffer)));
  }
  return out;
}

// What was taken out and what was put in, as one stretch between the part
// both texts begin with and the part they end with.
void TellTextChange(AtkObject* object, const std::string& before, const std::string& after) {
  // From "hello world" to "hello new world" the shared start is 6 characters and the shared end 5,
  // which leaves 0 removed and 4 inserted, "new ", at position 6.
  std::u32string old_text = Characters(before), new_text = Characters(after);
  size_t prefix = 0;
  while (prefix < old_text.size() && prefix < new_text.size() && old_text[prefix] == new_text[prefix]) ++prefix;
  size_t suffix = 0;
  // The end may not reach into the start already counted. From "aa" to "aaa" the start is 2, so
  // the end must stay 0 and one character is inserted at 2; counted twice, the unsigned `removed`
  // would wrap around.
  while (suffix < old_text.size() - prefix && suffix < new_text.size() - prefix &&
         old_text[old_text.size() - 1 - suffix] == new_text[new_text.size() - 1 - suffix])
    ++suffix;
  size_t removed = old_text.size() - prefix - suffix, inserted = new_text.size() - prefix - suffix;
  auto position = static_cast<gint>(prefix);
  // The removal goes first and both use the same position, so a listener can replay them in order:
  // "cat" to "cut" takes "a" out at 1, then puts "u" in at 1. The node already holds the new text,
  // so the old characters travel with the signal.
  if (removed > 0)
    g_signal_emit_by_name(object, "text-remove", position, static_cast<gint>(removed),
                          Utf8(old_text, prefix, prefix + removed).c_str());
  if (inserted > 0)
    g_signal_emit_by_name(object, "text-insert", position, static_cast<gint>(inserted),
                          Utf8(new_text, prefix, prefix + inserted).c_str());
}

// Ids without an object are passed over. No value means that nothing is selected.
std::optional<NodeId> SelectedChild(const AtkTree& tree, const Node& list) {
  for (NodeId id : list.children)
    if (VelmarAccessible* item = tree.Find(id); item != nullptr && item->node->Has(kSelected)) return id;
  return std::nullopt;
}

// The first item in view; with it the list's whole view moves.
std::optional<NodeId> FirstShownChild(const AtkTree& tree, const Node& list) {
  for (NodeId id : list.children)
    if (VelmarAccessible* item = tree.Find(id); item != nullptr && item->node->Has(kShowing)) return id;
  return std::nullopt;
}

}  // namespace

// root_ is set here and not again, so each tree given to Apply has to list the application under
// this same id.
AtkTree::AtkTree(ProgramRequests* requests, const Node& application) : requests_(requests) {
  root_ = NewAccessible(application, this);
  objects_[application.id] = root_;
}

VelmarAccessible* AtkTree::Find(NodeId id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : it->second;
}

std::vector<NodeId> AtkTree::LabelledBy(NodeId label) const {
  auto it = labels_.find(label);
  return it == labels_.end() ? std::vector<NodeId>{} : it->second;
}

// Makes the object and files it under its id, but tells the bus nothing about it; Apply decides on
// that.
VelmarAccessible* AtkTree::Adopt(const Node& node) {
  // With the focus bit cleared in the copy, the last pass of Apply sees a difference and tells it.
  Node born = node;
  born.states &= ~kFocused;  // told with the other moves of the focus
  VelmarAccessible* object = NewAccessible(born, this);
  if (VelmarAccessible* parent = Find(node.parent)) atk_object_set_parent(ATK_OBJECT(object), ATK_OBJECT(parent));
  // The map takes over the reference that NewAccessible returned.
  objects_[node.id] = object;
  return object;
}

void AtkTree::Remove(NodeId id) {
  VelmarAccessible* object = Find(id);
  if (object == nullptr) return;
  // Off the map and marked first, so that whoever asks back during the signal finds no such id and
  // reads DEFUNCT. The reference is dropped last because the object has to live through the
  // signal.
  objects_.erase(id);
  object->defunct = TRUE;
  atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(object);
}

// Lays `now` over the object's node and tells each difference; the focus stays.
void AtkTree::Change(VelmarAccessible* object, const Node& now) {
  // The old node is copied for comparing and the new one written before any signal goes out, so a
  // listener that asks back reads the new values.
  Node before = *object->node;
  *object->node = now;
  // The bit keeps its old value until the focus pass of Apply, which finds the moves by comparing
  // it with the tree.
  object->node->states = (now.states & ~kFocused) | (before.states & kFocused);
  AtkObject* atk = ATK_OBJECT(object);
  if (before.role != now.role) atk_object_set_role(atk, AtkRoleOf(now.role));
  if (before.name != now.name) atk_object_set_name(atk, now.name.c_str());
  for (const StateSignal& told : kToldStates)
    if ((before.states & told.state) != (now.states & told.state))
      atk_object_notify_state_change(atk, told.atk, (now.states & told.state) != 0);
  if (IsWindow(now) && (before.states & kActive) != (now.states & kActive))
    g_signal_emit_by_name(atk, now.Has(kActive) ? "activate" : "deactivate");
  if (before.text != now.text) TellTextChange(atk, before.text, now.text);
  // After the text signals, so that the new offset falls in text the listener already knows.
  if (before.caret != now.caret) g_signal_emit_by_name(atk, "text-caret-moved", static_cast<gint>(now.caret));
  if (before.selection_start != now.selection_start || before.selection_end != now.selection_end)
    g_signal_emit_by_name(atk, "text-selection-changed");
  if (before.value != now.value) {
    g_object_notify(G_OBJECT(atk), "accessible-value");
    gchar* text = g_strdup_printf("%d %%", static_cast<int>(now.value));
    g_signal_emit_by_name(atk, "value-changed", now.value, text);
    g_free(text);
  }
}

void AtkTree::Apply(const Tree& tree) {
  // Rebuilt whole from this tree and before the first signal, so relations asked for meanwhile are
  // the new ones.
  labels_.clear();
  std::set<NodeId> present;
  for (const Node& node : tree.nodes) {
    present.insert(node.id);
    if (node.labelled_by) labels_[*node.labelled_by].push_back(node.id);
  }
  // What is gone: told once, by the parent that lost it, with its old place.
  std::vector<NodeId> gone;
  // Collected first, because Remove erases from objects_ and must not do so while this loop walks
  // it.
  for (const auto& [id, object] : objects_)
    if (!present.contains(id)) gone.push_back(id);
  for (NodeId id : gone) {
    VelmarAccessible* object = Find(id);
    VelmarAccessible* parent = Find(object->node->parent);
    // A parent that is going as well keeps quiet about its children. When a dialog with two
    // buttons closes, the application tells of one removal, and the buttons are told as defunct by
    // Remove.
    if (parent != nullptr && present.contains(object->node->parent)) {
      // Change hasn't run yet, so this is the old child list. If the first two of three children
      // go, they are told with 0 and 1, their places before either left.
      const std::vector<NodeId>& siblings = parent->node->children;
      auto index = static_cast<guint>(std::find(siblings.begin(), siblings.end(), id) - siblings.begin());
      if (IsWindow(*object->node)) g_signal_emit_by_name(object, "destroy");
      g_signal_emit_by_name(parent, "children-changed::remove", index, object);
    }
  }
  // A pass of its own, since the loop above still looks up parents and reads nodes of objects that
  // are going.
  for (NodeId id : gone) Remove(id);

  // Taken now because Change will overwrite the items' states. A list that is new in this tree has
  // no entry and gets no change signals below.
  std::map<NodeId, std::optional<NodeId>> selected_before, shown_before;
  for (const Node& node : tree.nodes)
    if (VelmarAccessible* list = Find(node.id); list != nullptr && node.role == Role::List) {
      selected_before[node.id] = SelectedChild(*this, *list->node);
      shown_before[node.id] = FirstShownChild(*this, *list->node);
    }

  // Parents come before their children, so a new child finds its parent told.
  std::set<NodeId> born;
  for (const Node& node : tree.nodes) {
    VelmarAccessible* object = Find(node.id);
    if (object != nullptr) {
      Change(object, node);
      continue;
    }
    object = Adopt(node);
    born.insert(node.id);
    VelmarAccessible* parent = Find(node.parent);
    // A child of a parent born in this same pass isn't told by itself: the signal for the topmost
    // new node stands for what is below it.
    if (parent == nullptr || born.contains(node.parent)) continue;
    // The parent was changed earlier in this loop, so its child list is the new one and the index
    // is the new place.
    const std::vector<NodeId>& siblings = parent->node->children;
    auto index = static_cast<guint>(std::find(siblings.begin(), siblings.end(), node.id) - siblings.begin());
    g_signal_emit_by_name(parent, "children-changed::add", index, object);
    if (IsWindow(node)) g_signal_emit_by_name(object, "create");
    // Change never compares a new object, so a window that opens active has to be announced here.
    if (IsWindow(node) && node.Has(kActive)) {
      atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_ACTIVE, TRUE);
      g_signal_emit_by_name(object, "activate");
    }
  }

  // Each id here is in the new tree and had an object before, so Find can't return null.
  for (const auto& [id, before] : shown_before)
    if (VelmarAccessible* list = Find(id); FirstShownChild(*this, *list->node) != before)
      g_signal_emit_by_name(list, "visible-data-changed");

  for (const auto& [id, before] : selected_before) {
    VelmarAccessible* list = Find(id);
    std::optional<NodeId> now = SelectedChild(*this, *list->node);
    if (now == before) continue;
    g_signal_emit_by_name(list, "selection-changed");
    // The list's focus bit is still the one from before this tree, as the focus pass comes later.
    // A list that gains the focus in the same tree sends no active descendant here.
    if (VelmarAccessible* item = now ? Find(*now) : nullptr; item != nullptr && list->node->Has(kFocused))
      g_signal_emit_by_name(list, "active-descendant-changed", item);
  }

  // The focus last, and where it left before where it came.
  for (bool gaining : {false, true})
    for (const Node& node : tree.nodes) {
      // By now each node of the tree has an object, hence no null check.
      VelmarAccessible* object = Find(node.id);
      bool had = object->node->Has(kFocused);
      // When the focus goes from one field to another, the first round tells the loser and passes
      // over the winner, and the second does the reverse. The loser isn't told twice, since its
      // bit already matches.
      if (had == node.Has(kFocused) || node.Has(kFocused) != gaining) continue;
      // The bits are known to differ here, so flipping makes the object's match the tree's.
      object->node->states ^= kFocused;
      atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_FOCUSED, gaining);
    }
}

// Repeats signals from the nodes as they stand and changes none of them. The window comes before
// the focus, as in Apply.
void AtkTree::TellFocusAgain() {
  for (const auto& [id, object] : objects_)
    if (IsWindow(*object->node) && object->node->Has(kActive)) g_signal_emit_by_name(object, "activate");
  for (const auto& [id, object] : objects_)
    if (object->node->Has(kFocused)) atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_FOCUSED, TRUE);
}

}  // namespace accessibility
