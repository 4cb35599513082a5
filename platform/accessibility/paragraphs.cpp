/*
 * Merges label lines that stand under one another into one node. JoinParagraphs walks the children
 * in their given order, lets the first line of a run collect the texts and extents of the lines
 * after it, and then removes those from both the child list and the tree.
 */
#include "platform/accessibility/paragraphs.h"

#include <algorithm>
#include <set>
#include <string>

namespace accessibility {
namespace {

Node* FindNode(Tree& tree, NodeId id) {
  for (Node& node : tree.nodes)
    if (node.id == id) return &node;
  return nullptr;
}

bool Joinable(const Node& node, const std::set<NodeId>& naming) {
  return node.role == Role::Label && !node.name.empty() && !naming.contains(node.id);
}

// The next line begins where the line above ends, or within it (the old
// lines overlap by a pixel or two); a gap of a line or more ends the paragraph.
bool Continues(const Extents& above, const Extents& below) {
  // Under a line at y 100 with height 16, one at 116 still continues the paragraph, one at 117
  // does not.
  return below.x == above.x && below.y > above.y && below.y <= above.y + above.height;
}

// Exactly one space stands at the seam, whatever the lines had there; a blank next line adds
// nothing.
std::string Joined(std::string first, const std::string& next) {
  while (!first.empty() && first.back() == ' ') first.pop_back();
  size_t start = next.find_first_not_of(' ');
  return start == std::string::npos ? first : first + " " + next.substr(start);
}

void Extend(Extents& whole, const Extents& part) {
  int right = std::max(whole.x + whole.width, part.x + part.width);
  int bottom = std::max(whole.y + whole.height, part.y + part.height);
  whole.x = std::min(whole.x, part.x);
  whole.y = std::min(whole.y, part.y);
  whole.width = right - whole.x;
  whole.height = bottom - whole.y;
}

}  // namespace

void JoinParagraphs(Tree& tree, std::vector<NodeId>& children) {
  std::set<NodeId> naming;
  for (const Node& node : tree.nodes)
    if (node.labelled_by) naming.insert(*node.labelled_by);
  std::set<NodeId> joined;
  Node* head = nullptr;
  // The extents of the latest line, not of the whole run: the next line is measured against the
  // line right above it.
  Extents last_line;
  for (NodeId id : children) {
    // Used without a check, so each child must be a node of `tree`.
    Node* node = FindNode(tree, id);
    bool joinable = Joinable(*node, naming);
    if (head != nullptr && joinable && Continues(last_line, node->extents)) {
      head->name = Joined(head->name, node->name);
      Extend(head->extents, node->extents);
      last_line = node->extents;
      joined.insert(id);
      continue;
    }
    head = joinable ? node : nullptr;
    last_line = node->extents;
  }
  if (joined.empty()) return;
  // Erasing waits until the walk is over, since `head` and `node` point into tree.nodes.
  std::erase_if(children, [&](NodeId id) { return joined.contains(id); });
  std::erase_if(tree.nodes, [&](const Node& node) { return joined.contains(node.id); });
}

}  // namespace accessibility
