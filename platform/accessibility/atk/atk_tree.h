#pragma once
// The tree as the bus knows it, on the bus's thread: each new tree from the
// program is laid over the last, and what changed is told as ATK's signals,
// which the bridge turns into the bus's events.
#include <map>
#include <vector>

#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/atk/accessible_object.h"
#include "platform/accessibility/exporter.h"

namespace accessibility {

class AtkTree {
 public:
  AtkTree(ProgramRequests* requests, const Node& application);

  AtkObject* Root() const { return ATK_OBJECT(root_); }
  // nullptr for a node that is gone.
  VelmarAccessible* Find(NodeId id) const;
  ProgramRequests* Requests() const { return requests_; }
  // The fields that `label` names.
  std::vector<NodeId> LabelledBy(NodeId label) const;

  void Apply(const Tree& tree);
  // The active window and the focus told again, for a screen reader that
  // began to listen after they were told.
  void TellFocusAgain();

 private:
  VelmarAccessible* Adopt(const Node& node);
  void Change(VelmarAccessible* object, const Node& now);
  void Remove(NodeId id);

  ProgramRequests* requests_;
  VelmarAccessible* root_;
  std::map<NodeId, VelmarAccessible*> objects_;
  std::map<NodeId, std::vector<NodeId>> labels_;  // a label and the fields it names
};

}  // namespace accessibility
