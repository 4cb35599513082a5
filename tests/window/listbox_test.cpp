// The list box: its order, the selection by keys and mouse, its
// notifications, and scrolling.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/german_collation.h"
#include "tests/support/user_input.h"
#include "tests/window/test_dialogs.h"

namespace {

using namespace testdialogs;
using testsupport::PressKey;
using testsupport::PumpMessages;

// The codes in the order they arrived, so tests can check the sequence as well as the number.
// Global because the dialog procedure cannot reach the fixture.
std::vector<WORD> notifications;

BOOL ListProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // Two codes are recorded and the rest refused with FALSE, so focus changes and the like do not
  // upset the exact comparisons in the tests.
  if (message == WM_COMMAND && LOWORD(wParam) == kListBox &&
      (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK)) {
    notifications.push_back(HIWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

class ListBox : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    // Emptied before the dialog is created, because the vector outlives the fixture.
    notifications.clear();
    dialog_ = CreateDialog(Module(), MAKEINTRESOURCE(kList), nullptr, ListProc);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    list_ = GetDlgItem(dialog_, kListBox);
    PumpMessages();
  }

  void Add(std::initializer_list<const char*> items) {
    for (const char* item : items) SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }

  // Reads the rows back in the order the list keeps them, which is how the sorting tests see the
  // result.
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    auto count = static_cast<int>(SendMessage(list_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXTLEN leaves out the terminator, so one byte is added for LB_GETTEXT to write it.
      // The resize to the returned length then cuts it off again; otherwise comparisons with plain
      // strings would fail.
      std::string item(static_cast<size_t>(SendMessage(list_, LB_GETTEXTLEN, i, 0)) + 1, '\0');
      item.resize(static_cast<size_t>(SendMessage(list_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
      items.push_back(item);
    }
    return items;
  }

  // Returns -1, the value of LB_ERR, when no row is selected.
  int Selection() { return static_cast<int>(SendMessage(list_, LB_GETCURSEL, 0, 0)); }
  int Top() { return static_cast<int>(SendMessage(list_, LB_GETTOPINDEX, 0, 0)); }

  void Press(unsigned vk) {
    PressKey(vk);
    PumpMessages();
  }

  // Padded to three digits so that the sorted order is also the numeric one: "n002" comes before
  // "n010", while "n2" would come after "n10". Row i is then item i.
  void FillWithNumbers(int count) {
    for (int i = 0; i < count; ++i) {
      char item[8];
      std::snprintf(item, sizeof item, "n%03d", i);
      Add({item});
    }
  }

  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
};

struct CollationCase {
  const char* locale;
  std::vector<std::string> sorted;
};

// The same names in the characters' order (the C locale) and in German, where
// an umlaut sorts beside its base letter rather than after "Z".
TEST_F(ListBox, SortsAsTheUsersLanguageDoes) {
  const CollationCase cases[] = {
      {"C", {"Apfel", "Arm", "Baum", "Bär", "Zebra", "Äpfel", "Ärger"}},
      {"de_DE.UTF-8", {"Apfel", "Äpfel", "Ärger", "Arm", "Bär", "Baum", "Zebra"}},
  };
  for (const CollationCase& c : cases) {
    SCOPED_TRACE(c.locale);
    // Filled in the German round alone and destroyed at the end of it. It must be in place before
    // Add, since an item finds its position when it is added.
    std::optional<testsupport::GermanCollation> german;
    if (std::string(c.locale) != "C") {
      german.emplace();
      ASSERT_TRUE(german->ok()) << "the German locale is compiled with the tests";
    }
    // Empties the list between the rounds, which would otherwise still hold the rows sorted for
    // the other locale.
    SendMessage(list_, LB_RESETCONTENT, 0, 0);
    Add({"Zebra", "Äpfel", "Baum", "Apfel", "Bär", "Ärger", "Arm"});
    EXPECT_EQ(Items(), c.sorted);
  }
}

// In the C locale of the tests, the collation is the characters' order.
TEST_F(ListBox, SortsWithoutRegardToCase) {
  Add({"beta", "Alpha", "gamma", "alpha", "Äpfel", "[..]", "Beta"});
  // Items equal but for case stay in the order they were added: "beta" came before "Beta". The
  // bracket, 0x5B, sorts before a small "a", 0x61, though it would follow a capital "Z".
  EXPECT_EQ(Items(), (std::vector<std::string>{"[..]", "Alpha", "alpha", "beta", "Beta", "gamma", "Äpfel"}));
  SendMessage(list_, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zulu"));
  EXPECT_EQ(Items().front(), "zulu") << "an insertion keeps its place";
}

TEST_F(ListBox, AnswersForItemsItDoesNotHaveWithAnError) {
  Add({"one"});
  char buffer[8];
  // With one item the valid index is 0, so 1 is the first beyond the end; the -1 below turns into
  // a huge unsigned number and must be refused as well.
  EXPECT_EQ(SendMessage(list_, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
  EXPECT_EQ(SendMessage(list_, LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessage(list_, LB_SETCURSEL, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list_, LB_DELETESTRING, 3, 0), LB_ERR);
  EXPECT_EQ(Selection(), -1);
  // LB_DELETESTRING returns the number of items left, so 0 here is success and not an error.
  EXPECT_EQ(SendMessage(list_, LB_DELETESTRING, 0, 0), 0);
}

TEST_F(ListBox, KeysMoveTheSelectionAndTellTheDialog) {
  FillWithNumbers(30);
  SetFocus(list_);
  // Nothing is selected yet, so the first Down goes to row 0 instead of past it.
  Press(VK_DOWN);
  EXPECT_EQ(Selection(), 0);
  Press(VK_DOWN);
  EXPECT_EQ(Selection(), 1);
  Press(VK_END);
  EXPECT_EQ(Selection(), 29);
  EXPECT_GT(Top(), 0) << "scrolled to show it";
  Press(VK_PRIOR);
  int page_up = Selection();
  // The size of a page depends on the list's height, so the test asks just that the selection went
  // up.
  EXPECT_LT(page_up, 29);
  Press(VK_HOME);
  EXPECT_EQ(Selection(), 0);
  EXPECT_EQ(Top(), 0);
  Press(VK_UP);
  EXPECT_EQ(Selection(), 0);
  // The five are Down twice, End, Page Up and Home. The final Up finds the selection already at
  // row 0 and tells nothing.
  EXPECT_EQ(notifications, std::vector<WORD>(5, LBN_SELCHANGE)) << "one per change, none without";
}

TEST_F(ListBox, ALetterJumpsToTheNextItemStartingWithIt) {
  Add({"apple", "Banana", "berry", "cherry"});
  SetFocus(list_);
  testsupport::TypeText("b");
  PumpMessages();
  EXPECT_EQ(Selection(), 1);
  // The search starts behind the selected row and ignores case: from "Banana" at 1 it finds
  // "berry" at 2, and from there it wraps round to 1.
  testsupport::TypeText("B");
  PumpMessages();
  EXPECT_EQ(Selection(), 2);
  testsupport::TypeText("b");
  PumpMessages();
  EXPECT_EQ(Selection(), 1) << "round the end";
}

TEST_F(ListBox, AClickSelectsTheRowUnderThePointerAndADoubleClickTellsIt) {
  Add({"one", "two", "three"});
  RECT client;
  GetClientRect(list_, &client);
  // The rows start under the border, one font height each.
  testsupport::ClickAt(list_, 10, 3);
  PumpMessages();
  EXPECT_EQ(Selection(), 0);
  EXPECT_EQ(GetFocus(), list_);
  // Three rows do not fill the list, so a point just above its lower edge has no item under it.
  testsupport::ClickAt(list_, 10, client.bottom - 3);
  PumpMessages();
  EXPECT_EQ(Selection(), 0) << "below the last item nothing changes";
  testsupport::DoubleClickAt(list_, 10, 3);
  PumpMessages();
  // The double click lands on the row already selected, so its own first click adds no second
  // LBN_SELCHANGE.
  EXPECT_EQ(notifications, (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
}

TEST_F(ListBox, TheWheelAndTheScrollBarMoveTheRowsShown) {
  FillWithNumbers(40);
  RECT client;
  GetClientRect(list_, &client);
  testsupport::WheelAt(list_, 10, 10, -1);
  PumpMessages();
  // One notch of the wheel moves three rows, whereas the arrow below moves one.
  EXPECT_EQ(Top(), 3);
  testsupport::WheelAt(list_, 10, 10, 1);
  PumpMessages();
  EXPECT_EQ(Top(), 0);
  // The down arrow sits at the bottom of the bar on the right.
  testsupport::ClickAt(list_, client.right - 6, client.bottom - 6);
  PumpMessages();
  EXPECT_EQ(Top(), 1);
  // Far enough up to clear the arrow button and hit the track, where a click moves by a page.
  testsupport::ClickAt(list_, client.right - 6, client.bottom - 30);
  PumpMessages();
  EXPECT_GT(Top(), 2) << "a page down, on the track below the thumb";
  EXPECT_EQ(Selection(), -1) << "scrolling does not select";
}

TEST_F(ListBox, DraggingTheThumbScrollsToWhereItIsDropped) {
  using Kind = screen::InputEvent::Kind;
  FillWithNumbers(40);
  RECT client;
  GetClientRect(list_, &client);
  // The thumb starts right under the up arrow, at the top of the bar.
  POINT grab{client.right - 6, 2 + 16 + 3}, drop{client.right - 6, client.bottom + 40};
  // The points are worked out in the list's own coordinates, but the mouse events are pushed in
  // screen coordinates.
  ClientToScreen(list_, &grab);
  ClientToScreen(list_, &drop);
  Screen().PushMouseAt(Kind::MouseDown, grab.x, grab.y);
  // The drop point is 40 pixels below the list. The drag still has to follow, with the thumb
  // stopping at the end of its track.
  Screen().PushMouseAt(Kind::MouseMove, drop.x, drop.y);
  PumpMessages();
  int count = 40;
  int last_top = Top();
  EXPECT_GT(last_top, 20);
  // Selecting the last item would scroll if it were out of sight. An unchanged top row shows that
  // the drag had reached the very end.
  SendMessage(list_, LB_SETCURSEL, count - 1, 0);
  EXPECT_EQ(Top(), last_top) << "the last item was already in view";
  // The button has been down all along, so this continues the same drag: back at the point where
  // it was grabbed, the thumb shows row 0 again.
  Screen().PushMouseAt(Kind::MouseMove, grab.x, grab.y);
  Screen().PushMouseAt(Kind::MouseUp, grab.x, grab.y);
  PumpMessages();
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
