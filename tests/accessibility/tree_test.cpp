// The accessible tree read from the window manager's state on the headless
// screen: the program's own dialogs against tables of what a screen reader
// must be told of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/accessibility/program_classes.h"
#include "platform/accessibility/tree_reader.h"
#include "platform/kernel/library.h"
#include "resources/program_resources.h"
#include "tests/support/desktop.h"

namespace {

using namespace accessibility;

BOOL QuietDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

struct Expected {
  Role role;
  std::string name;
  uint32_t states;  // must all be there
  std::string labelled_by;
};

class TreeTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    controls_ = LoadLibrary("BWCC.DLL");
    ASSERT_GE(reinterpret_cast<uintptr_t>(controls_), kLibraryHandleMin);
    module_ = RegisterModuleResources(&ProgramResources());
  }
  void TearDown() override { FreeLibrary(controls_); }

  HWND Open(WORD template_id, HWND owner = nullptr) {
    HWND dialog = CreateDialog(module_, MAKEINTRESOURCE(template_id), owner, QuietDialog);
    ShowWindow(dialog, SW_SHOWNORMAL);
    testsupport::PumpMessages();
    return dialog;
  }

  Tree Read() { return reader_.Read({}); }

  static std::vector<const Node*> ChildrenOf(const Tree& tree, const Node& node) {
    std::vector<const Node*> children;
    for (NodeId id : node.children) children.push_back(tree.Find(id));
    return children;
  }

  HINSTANCE controls_ = nullptr;
  HINSTANCE module_ = nullptr;
  TreeReader reader_{"Velmar"};
};

TEST_F(TreeTest, TheMainDialogReadsAsTheTableSays) {
  HWND dialog = Open(kMainDialogId);
  CheckRadioButton(dialog, kCryptButton, kDeCryptButton, kCryptButton);
  Tree tree = Read();
  ASSERT_EQ(tree.nodes.front().role, Role::Application);
  EXPECT_EQ(tree.nodes.front().name, "Velmar");
  ASSERT_EQ(tree.nodes.front().children.size(), 1u);
  const Node* window = tree.Find(tree.nodes.front().children[0]);
  EXPECT_EQ(window->role, Role::Dialog);
  EXPECT_EQ(window->name, "VelmarDialog");
  EXPECT_TRUE(window->Has(kActive));
  EXPECT_FALSE(window->Has(kModal));

  // The group box is hidden, so it is not there.
  const std::vector<Expected> expected = {
      {Role::Text, "Dateiname", kFocusable | kFocused | kEditable | kSingleLine | kEnabled, "Dateiname :"},
      {Role::Label, "Dateiname :", kEnabled | kShowing, ""},
      {Role::PasswordText, "Schlüssel", kFocusable | kEditable | kSingleLine, "Schlüssel :"},
      {Role::Label, "Schlüssel :", kEnabled, ""},
      {Role::PushButton, "Ok", kFocusable | kEnabled, ""},
      {Role::PushButton, "Hilfe", kFocusable, ""},
      {Role::PushButton, "Abbruch", kFocusable, ""},
      {Role::RadioButton, "Crypt", kFocusable | kCheckable | kChecked, ""},
      {Role::RadioButton, "DeCrypt", kFocusable | kCheckable, ""},
      {Role::Separator, "", kVisible, ""},
      {Role::Icon, "Velmar", kVisible, ""},
  };
  std::vector<const Node*> children = ChildrenOf(tree, *window);
  ASSERT_EQ(children.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(children[i]->role, expected[i].role);
    EXPECT_EQ(children[i]->name, expected[i].name);
    EXPECT_EQ(children[i]->states & expected[i].states, expected[i].states);
    std::string label = children[i]->labelled_by ? tree.Find(*children[i]->labelled_by)->name : "";
    EXPECT_EQ(label, expected[i].labelled_by);
  }
  EXPECT_FALSE(children[8]->Has(kChecked));
  EXPECT_FALSE(children[10]->Has(kFocusable));
  EXPECT_EQ(children[4]->key_binding, "<Alt>o");
  EXPECT_EQ(children[4]->action, "press");
  EXPECT_EQ(children[7]->action, "select");
  EXPECT_EQ(children[7]->group, (std::vector<NodeId>{children[7]->id, children[8]->id}));
  // Exactly one of the three default-styled buttons is the one Enter presses.
  int defaults = children[4]->Has(kDefault) + children[5]->Has(kDefault) + children[6]->Has(kDefault);
  EXPECT_EQ(defaults, 1);
}

// The key field says how many characters it holds and where the caret is,
// never which they are; the name field gives its text, stray bytes shown as
// the replacement mark.
TEST_F(TreeTest, FieldsGiveTheirTextAndThePasswordOnlyItsMarks) {
  HWND dialog = Open(kMainDialogId);
  SetDlgItemText(dialog, kFileNameField, "Bericht \xFF.txt");
  SetDlgItemText(dialog, kKeyField, "Gehäim");
  SendDlgItemMessage(dialog, kKeyField, EM_SETSEL, 2, 5);  // bytes: "hä"
  Tree tree = Read();
  const Node* name = tree.Find(NodeId{reinterpret_cast<uintptr_t>(GetDlgItem(dialog, kFileNameField))});
  const Node* key = tree.Find(NodeId{reinterpret_cast<uintptr_t>(GetDlgItem(dialog, kKeyField))});
  EXPECT_EQ(name->text, "Bericht \uFFFD.txt");
  EXPECT_EQ(key->text, "******");
  EXPECT_EQ(key->selection_start, 2);
  EXPECT_EQ(key->selection_end, 4);
  // The selection was set at once, so the caret is at its end.
  EXPECT_EQ(key->caret, 4);
  for (const Node& node : tree.nodes) EXPECT_EQ(node.text.find("Geh"), std::string::npos);
}

TEST_F(TreeTest, TheFileDialogsListsHoldTheirItemsAndTheSelection) {
  HWND dialog = Open(kFileDialogId);
  HWND files = GetDlgItem(dialog, 4093);
  for (const char* name : {"b.txt", "a.txt", "c.txt"})
    SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessage(files, LB_SETCURSEL, 1, 0);
  SetFocus(files);
  Tree tree = Read();
  const Node* list = tree.Find(NodeId{reinterpret_cast<uintptr_t>(files)});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role, Role::List);
  EXPECT_EQ(list->name, "Dateien");
  std::vector<const Node*> items = ChildrenOf(tree, *list);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->name, "a.txt");
  EXPECT_EQ(items[1]->name, "b.txt");
  EXPECT_TRUE(items[1]->Has(kSelected));
  EXPECT_TRUE(items[1]->Has(kFocused));
  EXPECT_FALSE(items[0]->Has(kSelected));
  EXPECT_TRUE(items[0]->Has(kShowing));
  const Node* directories = tree.Find(NodeId{reinterpret_cast<uintptr_t>(GetDlgItem(dialog, 4092))});
  EXPECT_EQ(directories->name, "Verzeichnisse");
  const Node* field = tree.Find(NodeId{reinterpret_cast<uintptr_t>(GetDlgItem(dialog, 4095))});
  EXPECT_EQ(field->name, "Dateiname");
  EXPECT_EQ(tree.Find(tree.nodes.front().children[0])->name, "Datei Öffnen");
}

std::vector<HWND> moved_lists;
void HearMoves(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG id_object, LONG) {
  if (event == EVENT_OBJECT_LOCATIONCHANGE && id_object == OBJID_CLIENT) moved_lists.push_back(hwnd);
}

// However the list is scrolled, the reader is told that other items are in
// view, and the selected item stays the selected one, focused with its list.
TEST_F(TreeTest, AScrolledListTellsThatOtherItemsAreInView) {
  struct Case {
    const char* way;
    UINT message;
    WPARAM wParam;
    int selected_after;
  };
  const Case cases[] = {
      {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0},
      {"scroll bar", WM_VSCROLL, SB_PAGEDOWN, 0},
      {"End key", WM_KEYDOWN, VK_END, 39},
  };
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, HearMoves);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    HWND dialog = Open(kFileDialogId);
    HWND files = GetDlgItem(dialog, 4093);
    for (int i = 0; i < 40; ++i) {
      std::string name = "datei" + std::to_string(100 + i) + ".txt";
      SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessage(files, LB_SETCURSEL, 0, 0);
    SetFocus(files);
    moved_lists.clear();
    SendMessage(files, c.message, c.wParam, 0);
    EXPECT_EQ(moved_lists, std::vector<HWND>{files});
    Tree tree = Read();
    std::vector<const Node*> items = ChildrenOf(tree, *tree.Find(NodeId{reinterpret_cast<uintptr_t>(files)}));
    ASSERT_EQ(items.size(), 40u);
    EXPECT_FALSE(items[0]->Has(kShowing));
    for (int i = 0; i < 40; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(items[i]->Has(kSelected), i == c.selected_after);
      EXPECT_EQ(items[i]->Has(kFocused), i == c.selected_after);
    }
    DestroyWindow(dialog);
  }
  UnhookWinEvent(hook);
}

TEST_F(TreeTest, AMessageBoxIsAnAlertOverItsDisabledOwner) {
  HWND dialog = Open(kMainDialogId);
  Tree tree;
  testsupport::WhenIdle([&] {
    tree = Read();
    PostMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  });
  MessageBox(dialog, "Ihr Schlüssel ist ungültig !", "FehlerMeldung", MB_OK | MB_ICONEXCLAMATION);
  ASSERT_EQ(tree.nodes.front().children.size(), 2u);
  const Node* main = tree.Find(tree.nodes.front().children[0]);
  const Node* box = tree.Find(tree.nodes.front().children[1]);
  EXPECT_FALSE(main->Has(kEnabled));
  EXPECT_EQ(box->role, Role::Alert);
  EXPECT_EQ(box->name, "FehlerMeldung");
  EXPECT_TRUE(box->Has(kModal));
  EXPECT_TRUE(box->Has(kActive));
  std::vector<std::string> labels;
  for (const Node* child : ChildrenOf(tree, *box))
    if (child->role == Role::Label) labels.push_back(child->name);
  EXPECT_EQ(labels, (std::vector<std::string>{"Ihr Schlüssel ist ungültig !"}));
}

// A message box's icon is spoken as the kind of message it marks; nothing
// takes the focus from the buttons to it.
TEST_F(TreeTest, AMessageBoxsIconIsNamedForItsKind) {
  struct Case {
    UINT type;
    std::string name;
  };
  const Case cases[] = {
      {MB_ICONHAND, "Fehler"},
      {MB_ICONQUESTION, "Frage"},
      {MB_ICONEXCLAMATION, "Warnung"},
      {MB_ICONINFORMATION, "Hinweis"},
  };
  HWND dialog = Open(kMainDialogId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    testsupport::WhenIdle([&] {
      tree = Read();
      PostMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    });
    MessageBox(dialog, "Text", "Meldung", MB_OK | c.type);
    ASSERT_EQ(tree.nodes.front().children.size(), 2u);
    std::vector<const Node*> icons;
    for (const Node* child : ChildrenOf(tree, *tree.Find(tree.nodes.front().children[1])))
      if (child->role == Role::Icon) icons.push_back(child);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->name, c.name);
    EXPECT_FALSE(icons[0]->Has(kFocusable));
  }
}

// A paragraph laid out as static lines one under the other is read as one
// label; a blank line, another column or a label that names a field ends it.
TEST_F(TreeTest, TheLinesOfOneParagraphAreReadAsOneLabel) {
  struct Case {
    WORD dialog;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {kInformationDialogId,
       {"Velmar chiffriert oder dechiffriert zuverlässig Ihre Dateien in einem mehrstufigem Verfahren. Sie müssen "
        "sich nur den De/Cryptzustand der Datei und natürlich den Schlüssel merken.",
        "Schlüssel [1..20] Zeichen lang."}},
      {kKeyConfirmationDialogId, {"Bitte geben Sie den Schlüssel zur Sicherheit noch einmal ein:", "Schlüssel :"}},
      {kMainDialogId, {"Dateiname :", "Schlüssel :"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    HWND dialog = Open(c.dialog);
    Tree tree = Read();
    std::vector<std::string> labels;
    for (const Node* child : ChildrenOf(tree, *tree.Find(tree.nodes.front().children.back())))
      if (child->role == Role::Label) labels.push_back(child->name);
    EXPECT_EQ(labels, c.labels);
    DestroyWindow(dialog);
  }
}

// Two lines made one under the other: the second indented or lower by a line
// is a paragraph of its own.
TEST_F(TreeTest, ALineInAnotherColumnOrAfterABlankLineIsAParagraphOfItsOwn) {
  struct Case {
    const char* what;
    int x, y;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"directly under", 10, 212, {"erste Zeile zweite Zeile"}},
      {"indented", 18, 212, {"erste Zeile", "zweite Zeile"}},
      {"after a blank line", 10, 224, {"erste Zeile", "zweite Zeile"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND dialog = Open(kInformationDialogId);
    for (HWND old = GetWindow(dialog, GW_CHILD); old != nullptr; old = GetWindow(dialog, GW_CHILD)) DestroyWindow(old);
    CreateWindow("STATIC", "erste Zeile", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 200, 100, 12, dialog, 7, nullptr,
                 nullptr);
    CreateWindow("STATIC", "zweite Zeile", WS_CHILD | WS_VISIBLE | SS_LEFT, c.x, c.y, 100, 12, dialog, 8, nullptr,
                 nullptr);
    Tree tree = Read();
    std::vector<std::string> labels;
    for (const Node* child : ChildrenOf(tree, *tree.Find(tree.nodes.front().children.back())))
      labels.push_back(child->name);
    EXPECT_EQ(labels, c.labels);
    DestroyWindow(dialog);
  }
}

// The program's own classes are known only as the program describes them.
TEST_F(TreeTest, AProgressBarOfTheProgramsOwnClassGivesItsShareInPercent) {
  constexpr UINT kGetShare = WM_USER + 7;
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return message == kGetShare ? 250 : DefWindowProc(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "TestShareBar";
  ASSERT_TRUE(RegisterClass(&wc));
  DescribeProgressBarClass("TestShareBar", kGetShare, 1000);
  HWND dialog = Open(kInformationDialogId);
  HWND label =
      CreateWindow("STATIC", "daten.bin", WS_CHILD | WS_VISIBLE, 10, 200, 100, 12, dialog, 7, nullptr, nullptr);
  HWND bar = CreateWindow("TestShareBar", "", WS_CHILD | WS_VISIBLE, 10, 216, 100, 12, dialog, 8, nullptr, nullptr);
  Tree tree = Read();
  const Node* node = tree.Find(NodeId{reinterpret_cast<uintptr_t>(bar)});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, Role::ProgressBar);
  EXPECT_DOUBLE_EQ(node->value, 25.0);
  EXPECT_EQ(node->name, "daten.bin");
  EXPECT_EQ(node->labelled_by, NodeId{reinterpret_cast<uintptr_t>(label)});
  // With no icon, a dialog of texts and one button stays a dialog.
  EXPECT_EQ(tree.Find(tree.nodes.front().children[0])->role, Role::Dialog);
}

}  // namespace
