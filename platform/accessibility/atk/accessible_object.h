#pragma once
// The ATK objects behind the nodes of the tree: one GObject type for each
// set of interfaces a role needs, each object reading its node as the tree
// has it last. Touched on the bus's thread only.
#include <atk/atk.h>

#include "platform/accessibility/accessible_tree.h"

namespace accessibility {
class AtkTree;
}

struct VelmarAccessible {
  AtkObject parent;
  accessibility::Node* node;
  accessibility::AtkTree* tree;
  gboolean defunct;
};

struct VelmarAccessibleClass {
  AtkObjectClass parent_class;
};

namespace accessibility {

// The type a role's node needs: its interfaces follow from the role.
GType AccessibleTypeFor(Role role);
AtkRole AtkRoleOf(Role role);
// A new object for `node`, owned by the caller.
VelmarAccessible* NewAccessible(const Node& node, AtkTree* tree);
VelmarAccessible* AsVelmar(gpointer object);
// The text interface of text fields (text_interface.cpp).
void InitTextInterface(AtkTextIface* iface);

}  // namespace accessibility
