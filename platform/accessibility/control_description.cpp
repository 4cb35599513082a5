/*
 * Turns live windows into accessibility nodes by asking the window manager for class, style,
 * rectangle and focus, and the controls themselves through their messages. DescribeControl starts
 * from the node Base gives, picks a Kind from the class name and lets DescribeByKind set the role
 * and fill in the rest; a list box then gets its items appended behind it. DescribeTopLevel makes
 * the dialog's node, while LooksLikeAlert judges finished child nodes without asking a window.
 * What must last from one look to the next is the CaretMemory that the caller passes in.
 */
#include "platform/accessibility/control_description.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/accessibility/labels.h"
#include "platform/accessibility/program_classes.h"
#include "platform/kernel/text_units.h"
#include "platform/screen/screen.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace accessibility {
namespace {

enum class Kind { Edit, Static, Button, ListBox, CustomButton, CustomRadio, CustomShade, ProgressBar, Other };

struct ClassKind {
  const char* name;
  Kind kind;
};
constexpr ClassKind kKinds[] = {
    {"EDIT", Kind::Edit},
    {"STATIC", Kind::Static},
    {"BUTTON", Kind::Button},
    {"LISTBOX", Kind::ListBox},
    {"BorBtn", Kind::CustomButton},
    {"BorRadio", Kind::CustomRadio},
    {"BorShade", Kind::CustomShade},
};

// A class name that cannot be read gives Other. The fixed table is searched before the program's
// own classes, so a progress bar registered under one of the table's names would still get the
// table's kind.
Kind KindOf(HWND hwnd) {
  char name[64];
  int length = GetClassName(hwnd, name, sizeof name);
  if (length == 0) return Kind::Other;
  for (const ClassKind& entry : kKinds)
    if (strcasecmp(name, entry.name) == 0) return entry.kind;
  return FindProgressBarClass(std::string_view(name, static_cast<size_t>(length))) ? Kind::ProgressBar : Kind::Other;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The desktop counts in device pixels, the window manager in logical ones.
int ScaleFactor() { return GetScreen() != nullptr ? GetScreen()->ScaleFactor() : 1; }

// Turns two corners into an origin and a size, both scaled: at scale 2 a window from (10, 20) to
// (110, 50) gets x 20, y 40, width 200 and height 60.
Extents ExtentsOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int scale = ScaleFactor();
  return {r.left * scale, r.top * scale, (r.right - r.left) * scale, (r.bottom - r.top) * scale};
}

// kVisible and kShowing are set without asking, so the window passed in must be a shown one. The
// role is a starting value that DescribeByKind may replace.
Node Base(HWND hwnd, NodeId parent, Role role) {
  Node node;
  node.id = IdOf(hwnd);
  node.parent = parent;
  node.role = role;
  node.states = kVisible | kShowing;
  if (IsWindowEnabled(hwnd)) node.states |= kEnabled;
  if (GetFocus() == hwnd) node.states |= kFocused;
  node.extents = ExtentsOf(hwnd);
  return node;
}

void NameByLabel(HWND control, Node& node) {
  HWND label = FindLabel(control);
  if (label == nullptr) return;
  node.labelled_by = IdOf(label);
  node.name = text::Displayable(NameFromLabel(WindowText(label)));
}

// The field's selection is taken in bytes, the node's in characters. If the second character takes
// two bytes, byte offset 3 becomes character 2; an offset past the end counts the whole text.
int CharactersBefore(const std::string& text, DWORD bytes) {
  return static_cast<int>(text::CharacterCount(std::string_view(text).substr(0, std::min<size_t>(bytes, text.size()))));
}

// A password field tells how many characters it holds and where in them the
// caret is, never which they are; what it read is wiped at once.
void DescribeEdit(HWND field, CaretMemory& carets, Node& node) {
  bool password = (StyleOf(field) & ES_PASSWORD) != 0;
  node.role = password ? Role::PasswordText : Role::Text;
  node.states |= kFocusable | kEditable | kSingleLine;
  NameByLabel(field, node);
  // Read for a password field too: byte offsets can be turned into characters only against the
  // text itself.
  std::string raw = WindowText(field);
  DWORD start = 0, end = 0;
  SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  node.selection_start = CharactersBefore(raw, start);
  node.selection_end = CharactersBefore(raw, end);
  // CaretMemory compares these numbers with those of the last look, so it must be given characters
  // each time, never the byte offsets.
  node.caret = carets.CaretOf(field, node.selection_start, node.selection_end);
  // One star for each character keeps the selection and caret offsets valid in the text that is
  // shown instead.
  node.text = password ? std::string(text::CharacterCount(raw), '*') : text::Displayable(raw);
  // Comes last, since the selection and the number of stars are both worked out from the raw text.
  explicit_bzero(raw.data(), raw.size());
}

// The answer holds a marker in its high word and the id in its low word: DC_HASDEFID above 1 means
// button 1 is the default. Without the marker the low word says nothing, and the result is 0.
int DefaultIdOf(HWND dialog) {
  LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(static_cast<uintptr_t>(answer)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(answer)) : 0;
}

void DescribePushButton(HWND button, Node& node) {
  node.role = Role::PushButton;
  node.states |= kFocusable;
  // Kept with its '&', which KeyBindingOf needs to find the mnemonic and WithoutMnemonic takes out
  // of the name.
  std::string text = WindowText(button);
  node.name = text::Displayable(WithoutMnemonic(text));
  node.key_binding = KeyBindingOf(text);
  node.action = "press";
  HWND dialog = GetParent(button);
  if (dialog != nullptr && GetDlgCtrlID(button) == DefaultIdOf(dialog)) node.states |= kDefault;
}

// Asks the control, not its class name, so a window of the program's own class counts as a radio
// button when it answers with this flag.
bool IsRadio(HWND hwnd) { return (SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

// The group runs from the control with WS_GROUP at or before the button up to
// the next control with WS_GROUP, as the dialog manager's arrow keys go.
std::vector<NodeId> RadioGroupOf(HWND radio) {
  HWND first = radio;
  // Stops at the first sibling as well, for a dialog where no control before the button has
  // WS_GROUP.
  while ((StyleOf(first) & WS_GROUP) == 0 && GetWindow(first, GW_HWNDPREV) != nullptr)
    first = GetWindow(first, GW_HWNDPREV);
  std::vector<NodeId> group;
  // The start is let through although it may carry WS_GROUP, which ends the run on a later
  // control. With A (WS_GROUP), B, C and D (WS_GROUP), asking for C walks back to A and collects
  // A, B and C. Hidden controls and other kinds are left out but do not end the group.
  for (HWND other = first; other != nullptr && (other == first || (StyleOf(other) & WS_GROUP) == 0);
       other = GetWindow(other, GW_HWNDNEXT))
    if (IsWindowVisible(other) && IsRadio(other)) group.push_back(IdOf(other));
  return group;
}

void DescribeRadio(HWND radio, Node& node) {
  node.role = Role::RadioButton;
  node.states |= kFocusable | kCheckable;
  if (SendMessage(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) node.states |= kChecked;
  std::string text = WindowText(radio);
  node.name = text::Displayable(WithoutMnemonic(text));
  node.key_binding = KeyBindingOf(text);
  node.action = "select";
  node.group = RadioGroupOf(radio);
}

struct StandardIconName {
  LPCSTR icon;
  const char* name;
};
// A message box's icon says what kind of message it is; a reader speaks it
// before the text, as a sighted user sees it first.
const StandardIconName kStandardIconNames[] = {
    {IDI_HAND, "Fehler"},
    {IDI_QUESTION, "Frage"},
    {IDI_EXCLAMATION, "Warnung"},
    {IDI_ASTERISK, "Hinweis"},
};

// Recognises an icon by its handle, which relies on LoadIcon giving the same handle for a standard
// icon each time. Another icon, or none, leaves the name empty.
std::string IconName(HWND control) {
  auto icon = reinterpret_cast<HICON>(SendMessage(control, STM_GETICON, 0, 0));
  if (icon == nullptr) return {};
  for (const StandardIconName& entry : kStandardIconNames)
    if (LoadIcon(nullptr, entry.icon) == icon) return entry.name;
  return {};
}

void DescribeStatic(HWND control, Node& node) {
  // The static types are numbers, not flags, so the bits are compared as a whole: a plain bit test
  // for SS_ICON, which is 3, would also catch types 1 and 2.
  if ((StyleOf(control) & 0x000F) == SS_ICON) {
    node.role = Role::Icon;
    node.name = IconName(control);
    return;
  }
  node.role = Role::Label;
  std::string text = WindowText(control);
  // With SS_NOPREFIX an '&' is part of the text as shown, so it stays in the name.
  node.name = text::Displayable((StyleOf(control) & SS_NOPREFIX) ? text : WithoutMnemonic(text));
}

// Measures with the list's own font and puts the previous one back before the device context is
// released. The result is at least 1, even without a context, because DescribeListItems divides by
// it.
int RowHeightOf(HWND list) {
  HDC hdc = GetDC(list);
  if (hdc == nullptr) return 1;
  HFONT previous = SelectFont(hdc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
  TEXTMETRIC metrics;
  GetTextMetrics(hdc, &metrics);
  SelectFont(hdc, previous);
  ReleaseDC(list, hdc);
  return std::max(1, metrics.tmHeight);
}

// The items follow their list, the selected one focused while the list has
// the focus; with none selected the list itself has it, and the first choice
// moves it to an item, which a screen reader then reads.
void DescribeListItems(HWND list, const Node& owner, std::vector<Node>& out, std::vector<NodeId>& children) {
  int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  int selected = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  int border = (StyleOf(list) & WS_BORDER) ? 2 : 0;
  int scale = ScaleFactor();
  int row = RowHeightOf(list) * scale;
  // Counts whole rows inside the border, and at least one: a height of 100 with a border of 2,
  // scale 1 and rows of 16 gives 96 / 16 = 6.
  int rows = std::max(1, (owner.extents.height - 2 * border * scale) / row);
  bool focused = owner.Has(kFocused);
  for (int i = 0; i < count; ++i) {
    Node item;
    item.id = NodeId{owner.id.window, i};
    item.parent = owner.id;
    item.role = Role::ListItem;
    // LB_GETTEXT also writes a terminating null, hence the one byte more. Error answers are
    // negative and count as 0, so a failed item gets an empty name; the resize then cuts the
    // buffer to the length really copied.
    std::string text(static_cast<size_t>(std::max<LRESULT>(0, SendMessage(list, LB_GETTEXTLEN, i, 0))) + 1, '\0');
    text.resize(static_cast<size_t>(
        std::max<LRESULT>(0, SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())))));
    item.name = text::Displayable(text);
    item.states = kVisible | kSelectable | kFocusable | (owner.states & kEnabled);
    if (i == selected) item.states |= kSelected;
    if (focused && i == selected) item.states |= kFocused;
    // With top 3 and 6 rows, items 3 to 8 are in view, and item 5 stands two rows below the inner
    // top edge. Items scrolled out stay in the tree and selectable, but without kShowing and with
    // empty extents.
    bool in_view = i >= top && i < top + rows;
    if (in_view) item.states |= kShowing;
    int y = owner.extents.y + border * scale + (i - top) * row;
    item.extents = in_view ? Extents{owner.extents.x + border * scale, y, owner.extents.width - 2 * border * scale, row}
                           : Extents{};
    item.action = "select";
    children.push_back(item.id);
    out.push_back(std::move(item));
  }
}

// Fills in what the kind adds to the node from Base. Where a branch sets no role, as for a group
// box or an unknown control that is no button, the node stays a Panel.
void DescribeByKind(HWND control, Kind kind, CaretMemory& carets, Node& node) {
  switch (kind) {
    case Kind::Edit:
      DescribeEdit(control, carets, node);
      return;
    case Kind::Static:
      DescribeStatic(control, node);
      return;
    case Kind::Button:
      if ((StyleOf(control) & BS_TYPEMASK) == BS_GROUPBOX) {
        node.name = text::Displayable(WithoutMnemonic(WindowText(control)));
      } else if (IsRadio(control)) {
        DescribeRadio(control, node);
      } else {
        DescribePushButton(control, node);
      }
      return;
    case Kind::CustomButton:
      DescribePushButton(control, node);
      return;
    case Kind::CustomRadio:
      DescribeRadio(control, node);
      return;
    case Kind::CustomShade:
      node.role = Role::Separator;
      return;
    case Kind::ListBox:
      node.role = Role::List;
      node.states |= kFocusable;
      NameByLabel(control, node);
      return;
    case Kind::ProgressBar: {
      char name[64];
      GetClassName(control, name, sizeof name);
      // KindOf chose this branch because the same lookup succeeded, so the class is found again
      // here.
      const ProgressBarClass* bar = FindProgressBarClass(name);
      node.role = Role::ProgressBar;
      NameByLabel(control, node);
      // The share as a percentage, reckoned in floating point so that the fraction is kept: 30 of
      // a whole of 120 gives 25.
      node.value = 100.0 * static_cast<double>(SendMessage(control, bar->get_share, 0, 0)) / bar->whole;
      return;
    }
    case Kind::Other: {
      // A control of a class of its own: what it tells the dialog manager.
      LRESULT code = SendMessage(control, WM_GETDLGCODE, 0, 0);
      // Tested first, because a radio button commonly answers with DLGC_BUTTON as well and would
      // otherwise be taken for a push button.
      if (code & DLGC_RADIOBUTTON)
        DescribeRadio(control, node);
      else if (code & DLGC_BUTTON)
        DescribePushButton(control, node);
      return;
    }
  }
}

}  // namespace

// Item -1 stands for the window itself; list items count from 0. The requests in
// program_export.cpp tell the two apart by that sign.
NodeId IdOf(HWND hwnd) { return NodeId{reinterpret_cast<uintptr_t>(hwnd), -1}; }

// Compares the selection with the last one to find the end that moved. After 3..3, a selection
// 3..7 puts the caret at 7; then 5..7 has the same end and a new start, so it is at 5; a further
// look at 5..7 finds nothing moved and keeps 5. On a first look, or when both ends moved, the end
// is taken.
int CaretMemory::CaretOf(HWND field, int start, int end) {
  int caret = end;
  auto it = seen_.find(field);
  if (start != end && it != seen_.end() && it->second.end == end && it->second.start != start) caret = start;
  if (start != end && it != seen_.end() && it->second.start == start && it->second.end == end) caret = it->second.caret;
  seen_[field] = Seen{start, end, caret};
  return caret;
}

void DescribeControl(HWND control, CaretMemory& carets, std::vector<Node>& out) {
  Node node = Base(control, IdOf(GetParent(control)), Role::Panel);
  Kind kind = KindOf(control);
  DescribeByKind(control, kind, carets, node);
  size_t at = out.size();
  out.push_back(std::move(node));
  if (kind != Kind::ListBox) return;
  std::vector<NodeId> items;
  // A copy, and `at` an index instead of a reference: appending the items may move the vector's
  // nodes, which would leave a reference to the list's node dangling.
  Node owner = out[at];
  DescribeListItems(control, owner, out, items);
  out[at].children = std::move(items);
}

// A modal dialog disables its owner while it is open, so a disabled owner is taken as the sign of
// one. GetParent answers the owner for a top-level window that has one.
Node DescribeTopLevel(HWND window) {
  Node node = Base(window, NodeId{}, Role::Dialog);
  node.name = text::Displayable(WindowText(window));
  if (GetActiveWindow() == window) node.states |= kActive;
  HWND owner = GetParent(window);
  if (owner != nullptr && !IsWindowEnabled(owner)) node.states |= kModal;
  return node;
}

bool LooksLikeAlert(const std::vector<const Node*>& children) {
  bool icon = false, text = false;
  for (const Node* child : children) {
    icon |= child->role == Role::Icon;
    text |= child->role == Role::Label;
    // Push buttons can take the focus too, hence the exception; an edit field, list or radio
    // button rules the alert out at once.
    if (child->Has(kFocusable) && child->role != Role::PushButton) return false;
  }
  return icon && text;
}

}  // namespace accessibility
