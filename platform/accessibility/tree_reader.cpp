/*
 * Builds a flat list of nodes linked by ids, with the application at the front, then each visible
 * top-level window followed by its visible controls. Read finds the window stack from any one live
 * window, describes each window's direct children, joins paragraphs and only then decides whether
 * the window is an alert. The caret memory is the state carried from one reading to the next, so
 * the same reader has to be kept.
 */
#include "platform/accessibility/tree_reader.h"

#include <algorithm>

#include "platform/accessibility/paragraphs.h"
#include "platform/window/window_manager.h"

namespace accessibility {
namespace {

HWND TopLevelOf(HWND hwnd) {
  while (hwnd != nullptr && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0) hwnd = GetParent(hwnd);
  return hwnd;
}

// Bottom of the stack first.
std::vector<HWND> TopLevelStack(const std::vector<HWND>& known) {
  HWND any = GetActiveWindow();
  for (HWND hwnd : known)
    if (any == nullptr && IsWindow(hwnd)) any = TopLevelOf(hwnd);
  if (any == nullptr) return {};
  // Climbs to the topmost window first, because the walk below only goes down. A stack with A
  // above B above C is returned as C, B, A.
  HWND top = any;
  while (HWND above = GetWindow(top, GW_HWNDPREV)) top = above;
  std::vector<HWND> stack;
  for (HWND hwnd = top; hwnd != nullptr; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) stack.push_back(hwnd);
  std::reverse(stack.begin(), stack.end());
  return stack;
}

}  // namespace

const Node* Tree::Find(NodeId id) const {
  for (const Node& node : nodes)
    if (node.id == id) return &node;
  return nullptr;
}

Tree TreeReader::Read(const std::vector<HWND>& known) {
  Tree tree;
  Node application;
  application.role = Role::Application;
  application.name = application_name_;
  application.states = kVisible | kShowing | kEnabled;
  tree.nodes.push_back(application);
  for (HWND window : TopLevelStack(known)) {
    if (!IsWindowVisible(window)) continue;
    // Positions are kept instead of references, since adding nodes may move those already in the
    // list.
    size_t at = tree.nodes.size();
    tree.nodes.push_back(DescribeTopLevel(window));
    tree.nodes.front().children.push_back(tree.nodes[at].id);
    std::vector<NodeId> children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(child)) continue;
      // DescribeControl may append several nodes; the first is taken as the control's own, and
      // only that one becomes the window's child.
      size_t first = tree.nodes.size();
      DescribeControl(child, carets_, tree.nodes);
      // An icon that is none of the standard ones is the program's own.
      Node& described = tree.nodes[first];
      if (described.role == Role::Icon && described.name.empty()) described.name = application_name_;
      children.push_back(tree.nodes[first].id);
    }
    JoinParagraphs(tree, children);
    std::vector<const Node*> described;
    described.reserve(children.size());
    // These pointers hold only while no node is added, so they are taken after JoinParagraphs has
    // had the tree.
    for (NodeId id : children) described.push_back(tree.Find(id));
    if (LooksLikeAlert(described)) tree.nodes[at].role = Role::Alert;
    tree.nodes[at].children = std::move(children);
  }
  return tree;
}

}  // namespace accessibility
