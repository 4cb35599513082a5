#pragma once
// What the desktop's screen readers are told of the program's windows: plain
// records, made on the program's thread from the window manager's state and
// handed whole to the thread that serves the accessibility bus, which tells
// the bus what changed from one tree to the next. Texts are valid UTF-8.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accessibility {

enum class Role : uint8_t {
  Application,
  Dialog,
  Alert,
  Label,
  Text,
  PasswordText,
  PushButton,
  RadioButton,
  List,
  ListItem,
  ProgressBar,
  Separator,
  Icon,
  Panel,
};

// States, as bits of Node::states.
enum State : uint32_t {
  kActive = 1u << 0,
  kModal = 1u << 1,
  kEnabled = 1u << 2,  // sensitive and enabled
  kFocusable = 1u << 3,
  kFocused = 1u << 4,
  kVisible = 1u << 5,
  kShowing = 1u << 6,
  kEditable = 1u << 7,
  kSingleLine = 1u << 8,
  kCheckable = 1u << 9,
  kChecked = 1u << 10,
  kDefault = 1u << 11,
  kSelectable = 1u << 12,
  kSelected = 1u << 13,
};

// A window, or an item of a list window; the application is window 0.
struct NodeId {
  uintptr_t window = 0;
  int item = -1;
  auto operator<=>(const NodeId&) const = default;
};

struct Extents {
  int x = 0, y = 0, width = 0, height = 0;  // the desktop's pixels, screen coordinates
  bool operator==(const Extents&) const = default;
};

struct Node {
  NodeId id;
  NodeId parent;
  Role role = Role::Panel;
  std::string name;
  uint32_t states = 0;
  Extents extents;
  std::vector<NodeId> children;
  std::optional<NodeId> labelled_by;
  std::vector<NodeId> group;  // a radio button's group, itself included
  std::string action;         // "press", "select"; empty for none
  std::string key_binding;    // "<Alt>o" for a mnemonic
  // Text fields: what they show (a password field only its marks), with the
  // caret and the selection in characters.
  std::string text;
  int caret = 0;
  int selection_start = 0, selection_end = 0;
  // Progress bars: the share done in percent.
  double value = 0;

  bool Has(State state) const { return (states & state) != 0; }
};

struct Tree {
  std::vector<Node> nodes;  // the application first, then each parent before its children
  const Node* Find(NodeId id) const;
};

}  // namespace accessibility
