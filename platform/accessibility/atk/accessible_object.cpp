/*
 * Answers what ATK asks about a node, by reading the Node that each VelmarAccessible carries.
 * NewAccessible picks a GObject type from the node's role, copies the node in and links the object
 * to its AtkTree; the callbacks then turn node ids into objects through AtkTree::Find. Nothing
 * here alters a node after that: focus, actions and selection go out as requests to the program.
 * Their effect shows when AtkTree writes a later tree into the same nodes.
 */
#include "platform/accessibility/atk/accessible_object.h"

#include <algorithm>

#include "platform/accessibility/atk/atk_tree.h"

using accessibility::AsVelmar;
using accessibility::Node;
using accessibility::NodeId;

// G_DEFINE_TYPE_WITH_CODE wants an instance and a class struct under each type's own name. The
// subtypes add no fields, so the names are aliases of the base structs and AsVelmar fits an object
// of either kind.
typedef VelmarAccessible VelmarWindow;
typedef VelmarAccessibleClass VelmarWindowClass;
typedef VelmarAccessible VelmarActionable;
typedef VelmarAccessibleClass VelmarActionableClass;
typedef VelmarAccessible VelmarText;
typedef VelmarAccessibleClass VelmarTextClass;
typedef VelmarAccessible VelmarList;
typedef VelmarAccessibleClass VelmarListClass;
typedef VelmarAccessible VelmarValue;
typedef VelmarAccessibleClass VelmarValueClass;

namespace {

// The reference points into the object itself. AtkTree::Change assigns over that Node in place, so
// a string or vector taken from it must not be held across an Apply.
const Node& NodeOf(gpointer object) { return *AsVelmar(object)->node; }
accessibility::AtkTree& TreeOf(gpointer object) { return *AsVelmar(object)->tree; }

// ---- AtkObject

gint NChildren(AtkObject* object) { return static_cast<gint>(NodeOf(object).children.size()); }

// The caller gets a reference of its own and has to release it. An index out of range, or a child
// id without an object, gives nullptr.
AtkObject* RefChild(AtkObject* object, gint index) {
  const Node& node = NodeOf(object);
  if (index < 0 || static_cast<size_t>(index) >= node.children.size()) return nullptr;
  VelmarAccessible* child = TreeOf(object).Find(node.children[static_cast<size_t>(index)]);
  return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

// The place is searched for in the parent's child list, so it follows the latest tree: the second
// of three children gets 1. The application, a node whose parent has no object and a node its
// parent doesn't list get -1.
gint IndexInParent(AtkObject* object) {
  const Node& node = NodeOf(object);
  VelmarAccessible* parent = node.role == accessibility::Role::Application ? nullptr : TreeOf(object).Find(node.parent);
  if (parent == nullptr) return -1;
  const std::vector<NodeId>& siblings = parent->node->children;
  auto it = std::find(siblings.begin(), siblings.end(), node.id);
  return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

// One bit of Node's states and the ATK state it stands for. A bit may have several rows: kEnabled
// yields both ENABLED and SENSITIVE, which ATK keeps apart.
struct StateBit {
  uint32_t state;
  AtkStateType atk;
};
constexpr StateBit kStates[] = {
    {accessibility::kActive, ATK_STATE_ACTIVE},       {accessibility::kModal, ATK_STATE_MODAL},
    {accessibility::kEnabled, ATK_STATE_ENABLED},     {accessibility::kEnabled, ATK_STATE_SENSITIVE},
    {accessibility::kFocusable, ATK_STATE_FOCUSABLE}, {accessibility::kFocused, ATK_STATE_FOCUSED},
    {accessibility::kVisible, ATK_STATE_VISIBLE},     {accessibility::kShowing, ATK_STATE_SHOWING},
    {accessibility::kEditable, ATK_STATE_EDITABLE},   {accessibility::kSingleLine, ATK_STATE_SINGLE_LINE},
    {accessibility::kCheckable, ATK_STATE_CHECKABLE}, {accessibility::kChecked, ATK_STATE_CHECKED},
    {accessibility::kDefault, ATK_STATE_DEFAULT},     {accessibility::kSelectable, ATK_STATE_SELECTABLE},
    {accessibility::kSelected, ATK_STATE_SELECTED},
};

AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  // A removed object may still be held by a client. It reports DEFUNCT and nothing else, whatever
  // its last node says.
  if (AsVelmar(object)->defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  for (const StateBit& bit : kStates)
    if (NodeOf(object).Has(static_cast<accessibility::State>(bit.state))) atk_state_set_add_state(set, bit.atk);
  return set;
}

// Adds one relation to those targets that have an object; other ids are dropped.
void AddRelation(AtkRelationSet* set, AtkObject* object, AtkRelationType type, const std::vector<NodeId>& targets) {
  std::vector<AtkObject*> found;
  for (NodeId id : targets)
    if (VelmarAccessible* target = TreeOf(object).Find(id)) found.push_back(ATK_OBJECT(target));
  // A relation without targets is left out of the set altogether.
  if (found.empty()) return;
  AtkRelation* relation = atk_relation_new(found.data(), static_cast<gint>(found.size()), type);
  atk_relation_set_add(set, relation);
  // The set holds its own reference, so the one from atk_relation_new is given up here.
  g_object_unref(relation);
}

// The two label relations mirror each other. LABELLED_BY comes from the node's own field,
// LABEL_FOR from the reverse index that AtkTree::Apply rebuilds with each tree, so both ends
// agree.
AtkRelationSet* RefRelationSet(AtkObject* object) {
  AtkRelationSet* set = atk_relation_set_new();
  const Node& node = NodeOf(object);
  if (node.labelled_by) AddRelation(set, object, ATK_RELATION_LABELLED_BY, {*node.labelled_by});
  AddRelation(set, object, ATK_RELATION_LABEL_FOR, TreeOf(object).LabelledBy(node.id));
  AddRelation(set, object, ATK_RELATION_MEMBER_OF, node.group);
  return set;
}

// ---- AtkComponent: extents in the desktop's pixels, on the screen or in the window.

const Node* ParentOf(gpointer object, const Node& node) {
  VelmarAccessible* parent = TreeOf(object).Find(node.parent);
  return parent != nullptr ? parent->node : nullptr;
}

// Node extents share one coordinate space, so a relative position is the node's minus that of a
// reference node. A button at x 130 in a window at x 100 is at 30 in window coordinates. Width and
// height don't depend on the coordinate type.
void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  const Node& node = NodeOf(component);
  accessibility::Extents origin;
  if (node.role != accessibility::Role::Application && coords != ATK_XY_SCREEN) {
    // Starting from the node itself means that one without a parent object measures against itself
    // and lands at 0, 0.
    const Node* reference = &node;
    if (coords == ATK_XY_PARENT) {
      if (const Node* parent = ParentOf(component, node)) reference = parent;
    } else {
      // Up to the top-level window, whose parent is the application.
      while (reference->parent.window != 0)
        if (const Node* parent = ParentOf(component, *reference))
          reference = parent;
        else
          break;
    }
    origin = reference->extents;
  }
  *x = node.extents.x - origin.x;
  *y = node.extents.y - origin.y;
  *width = node.extents.width;
  *height = node.extents.height;
}

// TRUE says that the request was handed on, not that the focus has moved. The move is told when a
// later tree carries it.
gboolean GrabFocus(AtkComponent* component) {
  TreeOf(component).Requests()->GrabFocus(NodeOf(component).id);
  return TRUE;
}

// Dialogs and alerts, the roles that get the window type, sit in the window layer, and other roles
// in the widget layer.
AtkLayer GetLayer(AtkComponent* component) {
  accessibility::Role role = NodeOf(component).role;
  return role == accessibility::Role::Dialog || role == accessibility::Role::Alert ? ATK_LAYER_WINDOW
                                                                                   : ATK_LAYER_WIDGET;
}

void InitComponent(AtkComponentIface* iface) {
  iface->get_extents = GetExtents;
  iface->grab_focus = GrabFocus;
  iface->get_layer = GetLayer;
}

// ---- AtkAction: each node has at most one.

gint NActions(AtkAction* action) { return NodeOf(action).action.empty() ? 0 : 1; }
// The string belongs to the node and is lent to the caller, who must not free it. An index other
// than 0, or a node without an action, gives nullptr.
const gchar* ActionName(AtkAction* action, gint index) {
  return index == 0 && NActions(action) == 1 ? NodeOf(action).action.c_str() : nullptr;
}
const gchar* KeyBinding(AtkAction* action, gint index) {
  return index == 0 && NActions(action) == 1 ? NodeOf(action).key_binding.c_str() : nullptr;
}
// A disabled node still lists its action but refuses to run it. As with the focus, TRUE means
// asked for, not done.
gboolean DoAction(AtkAction* action, gint index) {
  if (index != 0 || NActions(action) != 1 || !NodeOf(action).Has(accessibility::kEnabled)) return FALSE;
  TreeOf(action).Requests()->DoAction(NodeOf(action).id);
  return TRUE;
}

void InitAction(AtkActionIface* iface) {
  iface->get_n_actions = NActions;
  iface->get_name = ActionName;
  iface->get_localized_name = ActionName;
  iface->get_keybinding = KeyBinding;
  iface->do_action = DoAction;
}

// ---- AtkSelection: a list's one selected item.

VelmarAccessible* SelectedItem(AtkSelection* selection) {
  for (NodeId id : NodeOf(selection).children) {
    VelmarAccessible* item = TreeOf(selection).Find(id);
    if (item != nullptr && item->node->Has(accessibility::kSelected)) return item;
  }
  return nullptr;
}
gint SelectionCount(AtkSelection* selection) { return SelectedItem(selection) != nullptr ? 1 : 0; }
// Here `index` counts among the selected items, so 0 is the one valid value. IsChildSelected and
// AddSelection count among the list's children instead.
AtkObject* RefSelection(AtkSelection* selection, gint index) {
  VelmarAccessible* item = index == 0 ? SelectedItem(selection) : nullptr;
  return item != nullptr ? ATK_OBJECT(g_object_ref(item)) : nullptr;
}
gboolean IsChildSelected(AtkSelection* selection, gint index) {
  const std::vector<NodeId>& items = NodeOf(selection).children;
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return FALSE;
  VelmarAccessible* item = TreeOf(selection).Find(items[static_cast<size_t>(index)]);
  return item != nullptr && item->node->Has(accessibility::kSelected);
}
// An item is chosen by running its own action in the program. The kSelected bits stay as they are
// until a tree brings them changed.
gboolean AddSelection(AtkSelection* selection, gint index) {
  const std::vector<NodeId>& items = NodeOf(selection).children;
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return FALSE;
  TreeOf(selection).Requests()->DoAction(items[static_cast<size_t>(index)]);
  return TRUE;
}

void InitSelection(AtkSelectionIface* iface) {
  iface->get_selection_count = SelectionCount;
  iface->ref_selection = RefSelection;
  iface->is_child_selected = IsChildSelected;
  iface->add_selection = AddSelection;
}

// ---- AtkValue: the share done, in percent.

void SetDouble(GValue* value, double number) {
  g_value_init(value, G_TYPE_DOUBLE);
  g_value_set_double(value, number);
}
void CurrentValue(AtkValue* value, GValue* out) { SetDouble(out, NodeOf(value).value); }
void MinimumValue(AtkValue*, GValue* out) { SetDouble(out, 0); }
void MaximumValue(AtkValue*, GValue* out) { SetDouble(out, 100); }
// The text is a new string for the caller to free, and callers that want just the number pass null
// for it. The cast drops the fraction: 42.7 is given as 42.7 and "42 %".
void ValueAndText(AtkValue* value, gdouble* number, gchar** text) {
  *number = NodeOf(value).value;
  if (text != nullptr) *text = g_strdup_printf("%d %%", static_cast<int>(NodeOf(value).value));
}
// A new range on each call, owned by the caller.
AtkRange* Range(AtkValue*) { return atk_range_new(0, 100, nullptr); }

void InitValue(AtkValueIface* iface) {
  iface->get_current_value = CurrentValue;
  iface->get_minimum_value = MinimumValue;
  iface->get_maximum_value = MaximumValue;
  iface->get_value_and_text = ValueAndText;
  iface->get_range = Range;
}

// AtkWindow has signals and no methods, so there is nothing to fill in. AtkTree emits those
// signals.
void InitWindow(AtkWindowIface*) {}

}  // namespace

// The component interface sits on the base type, and the subtypes inherit it along with the
// AtkObject methods.
G_DEFINE_TYPE_WITH_CODE(VelmarAccessible, velmar_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitComponent))

static void velmar_accessible_init(VelmarAccessible* self) {
  // GObject runs this inside g_object_new, before NewAccessible can copy a node in. Allocating
  // here means `node` is never null, and Finalize is its counterpart.
  self->node = new Node;
  self->tree = nullptr;
  self->defunct = FALSE;
}

// Runs when the last reference goes, which may be long after AtkTree::Remove if a client holds
// one. Until then the node can be read. The parent's finalize comes last, as it tears down the
// AtkObject part.
static void Finalize(GObject* object) {
  delete AsVelmar(object)->node;
  G_OBJECT_CLASS(velmar_accessible_parent_class)->finalize(object);
}

// GObject copies a parent's class struct into each subtype before the subtype's own class_init, so
// these slots hold for the types below as well.
static void velmar_accessible_class_init(VelmarAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
  object->get_n_children = NChildren;
  object->ref_child = RefChild;
  object->get_index_in_parent = IndexInParent;
  object->ref_state_set = RefStateSet;
  object->ref_relation_set = RefRelationSet;
}

// Defines a type that differs from the base by one interface. Its init functions are empty because
// GObject has already run the base's for the instance and copied its class slots.
#define VELMAR_SUBTYPE(Name, name, interface, init)                                                         \
  G_DEFINE_TYPE_WITH_CODE(Name, name, velmar_accessible_get_type(), G_IMPLEMENT_INTERFACE(interface, init)) \
  static void name##_init(Name*) {}                                                                         \
  static void name##_class_init(Name##Class*) {}

VELMAR_SUBTYPE(VelmarWindow, velmar_window, ATK_TYPE_WINDOW, InitWindow)
VELMAR_SUBTYPE(VelmarActionable, velmar_actionable, ATK_TYPE_ACTION, InitAction)
VELMAR_SUBTYPE(VelmarText, velmar_text, ATK_TYPE_TEXT, accessibility::InitTextInterface)
VELMAR_SUBTYPE(VelmarList, velmar_list, ATK_TYPE_SELECTION, InitSelection)
VELMAR_SUBTYPE(VelmarValue, velmar_value, ATK_TYPE_VALUE, InitValue)

namespace accessibility {

// An unchecked cast: the pointer must be to one of the types above. It works from AtkText* or
// AtkAction* too, since a GObject interface pointer is the instance's own address and AtkObject is
// the struct's first member.
VelmarAccessible* AsVelmar(gpointer object) { return reinterpret_cast<VelmarAccessible*>(object); }

// Asked when an object is created, and by the exporter to register types early. A new role with an
// interface of its own needs a case here; otherwise it gets the base type with the component
// interface alone.
GType AccessibleTypeFor(Role role) {
  switch (role) {
    case Role::Dialog:
    case Role::Alert:
      return velmar_window_get_type();
    case Role::PushButton:
    case Role::RadioButton:
    case Role::ListItem:
      return velmar_actionable_get_type();
    case Role::Text:
    case Role::PasswordText:
      return velmar_text_get_type();
    case Role::List:
      return velmar_list_get_type();
    case Role::ProgressBar:
      return velmar_value_get_type();
    default:
      return velmar_accessible_get_type();
  }
}

// Without a default label, a compiler that checks switches over enums can point out a role missing
// here. A value outside the enum ends as UNKNOWN.
AtkRole AtkRoleOf(Role role) {
  switch (role) {
    case Role::Application:
      return ATK_ROLE_APPLICATION;
    case Role::Dialog:
      return ATK_ROLE_DIALOG;
    case Role::Alert:
      return ATK_ROLE_ALERT;
    case Role::Label:
      return ATK_ROLE_LABEL;
    case Role::Text:
      return ATK_ROLE_TEXT;
    case Role::PasswordText:
      return ATK_ROLE_PASSWORD_TEXT;
    case Role::PushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case Role::RadioButton:
      return ATK_ROLE_RADIO_BUTTON;
    case Role::List:
      return ATK_ROLE_LIST;
    case Role::ListItem:
      return ATK_ROLE_LIST_ITEM;
    case Role::ProgressBar:
      return ATK_ROLE_PROGRESS_BAR;
    case Role::Separator:
      return ATK_ROLE_SEPARATOR;
    case Role::Icon:
      return ATK_ROLE_ICON;
    case Role::Panel:
      return ATK_ROLE_PANEL;
  }
  return ATK_ROLE_UNKNOWN;
}

// The object keeps its own copy of `node`, so the caller's may go away.
VelmarAccessible* NewAccessible(const Node& node, AtkTree* tree) {
  auto* object = AsVelmar(g_object_new(AccessibleTypeFor(node.role), nullptr));
  *object->node = node;
  // Borrowed, not owned: the tree has to outlive its objects, because their callbacks go through
  // it.
  object->tree = tree;
  atk_object_set_role(ATK_OBJECT(object), AtkRoleOf(node.role));
  atk_object_set_name(ATK_OBJECT(object), node.name.c_str());
  return object;
}

}  // namespace accessibility
