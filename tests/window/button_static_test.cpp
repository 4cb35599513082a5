// Buttons and labels under the mouse and the keyboard: the click that counts,
// automatic radio buttons, the press look, labels that hand on the focus.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/user_input.h"
#include "tests/window/recording_dialog.h"
#include "tests/window/test_dialogs.h"

namespace {

using namespace testdialogs;
using testsupport::PumpMessages;

class Buttons : public testsupport::DesktopTest {
 protected:
  // The record of clicks is shared and outlives a dialog, so it is emptied before the new one can
  // write to it. The pump then takes what showing the dialog queued, before a test adds input of
  // its own.
  void SetUp() override {
    recording::Last() = {};
    dialog_ = CreateDialog(Module(), MAKEINTRESOURCE(kMain), nullptr, recording::Proc);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    PumpMessages();
  }

  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  bool Checked(int id) { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  // Returned by reference, so that a test can also empty the record between presses.
  std::vector<int>& Clicked() { return recording::Last().clicked; }

  HWND dialog_ = nullptr;
};

TEST_F(Buttons, ClickingARadioButtonChecksItAndClearsItsGroup) {
  testsupport::ClickControl(Item(kDeCrypt));
  PumpMessages();
  EXPECT_TRUE(Checked(kDeCrypt));
  EXPECT_FALSE(Checked(kCrypt));
  // The tab stop goes with the check: the button that lost the check loses WS_TABSTOP as well.
  EXPECT_FALSE(GetWindowLong(Item(kCrypt), GWL_STYLE) & WS_TABSTOP);
  testsupport::ClickControl(Item(kCrypt));
  PumpMessages();
  EXPECT_TRUE(Checked(kCrypt));
  EXPECT_FALSE(Checked(kDeCrypt));
  EXPECT_EQ(Clicked(), (std::vector<int>{kDeCrypt, kCrypt}));
  EXPECT_FALSE(IsWindowVisible(Item(kGroupBox))) << "nothing shows the hidden frame";
}

TEST_F(Buttons, APressLooksPressedAndCountsOnlyWhereItEnds) {
  using Kind = screen::InputEvent::Kind;
  HWND help = Item(kHelp);
  // Client coordinates of the button: 5,5 lies on it, -20,-20 above and to the left of it.
  // PushMouseAt takes screen points, hence the conversion.
  POINT inside{5, 5}, outside{-20, -20};
  ClientToScreen(help, &inside);
  ClientToScreen(help, &outside);
  Screen().PushMouseAt(Kind::MouseDown, inside.x, inside.y);
  PumpMessages();
  EXPECT_TRUE(SendMessage(help, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The capture is what brings the later move and release to the button although the pointer has
  // left it.
  EXPECT_EQ(GetCapture(), help);
  Screen().PushMouseAt(Kind::MouseMove, outside.x, outside.y);
  PumpMessages();
  EXPECT_FALSE(SendMessage(help, BM_GETSTATE, 0, 0) & BST_PUSHED) << "dragged off, it springs back";
  Screen().PushMouseAt(Kind::MouseUp, outside.x, outside.y);
  PumpMessages();
  EXPECT_TRUE(Clicked().empty());
  EXPECT_EQ(GetCapture(), nullptr);
  // A full click after the abandoned press shows that the button was left in working order.
  testsupport::ClickControl(help);
  PumpMessages();
  EXPECT_EQ(Clicked(), (std::vector<int>{kHelp}));
}

// The mouse and the space bar never make two presses of one: whichever
// holds the button, the other does not add a click, and the capture of a
// press by mouse is given back.
TEST_F(Buttons, OnePressAtATimeByMouseOrBySpace) {
  using Kind = screen::InputEvent::Kind;
  struct Sequence {
    const char* name;
    std::vector<Kind> steps;
  };
  // In each row the second press begins before the first has ended, so a press counted twice would
  // show as two entries of kHelp.
  const Sequence sequences[] = {
      {"space while the mouse holds it", {Kind::MouseDown, Kind::KeyDown, Kind::KeyUp, Kind::MouseUp}},
      {"the mouse while space holds it", {Kind::KeyDown, Kind::MouseDown, Kind::KeyUp, Kind::MouseUp}},
      {"space released after the mouse", {Kind::MouseDown, Kind::KeyDown, Kind::MouseUp, Kind::KeyUp}},
  };
  HWND help = Item(kHelp);
  POINT middle{10, 5};
  ClientToScreen(help, &middle);
  for (const Sequence& sequence : sequences) {
    Clicked().clear();
    SetFocus(help);
    for (Kind kind : sequence.steps) {
      if (kind == Kind::KeyDown || kind == Kind::KeyUp) {
        // Down and up are pushed as separate events, since the sequences put a mouse event between
        // them.
        screen::InputEvent key;
        key.kind = kind;
        key.vk = VK_SPACE;
        Screen().Push(key);
      } else {
        Screen().PushMouseAt(kind, middle.x, middle.y);
      }
      // Pumped after every step, so that the button has dealt with one event before the next is
      // queued.
      PumpMessages();
    }
    EXPECT_EQ(Clicked(), (std::vector<int>{kHelp})) << sequence.name;
    EXPECT_EQ(GetCapture(), nullptr) << sequence.name;
    EXPECT_FALSE(SendMessage(help, BM_GETSTATE, 0, 0) & BST_PUSHED) << sequence.name;
  }
}

TEST_F(Buttons, SpaceClicksTheFocusedButtonWhenReleased) {
  SetFocus(Item(kDeCrypt));
  Screen().PushKey(VK_SPACE);
  PumpMessages();
  EXPECT_TRUE(Checked(kDeCrypt));
  SetFocus(Item(kHelp));
  testsupport::PressKey(VK_SPACE);
  PumpMessages();
  EXPECT_EQ(Clicked(), (std::vector<int>{kDeCrypt, kHelp}));
}

TEST_F(Buttons, ADisabledButtonTakesNoClick) {
  EnableWindow(Item(kHelp), FALSE);
  testsupport::ClickControl(Item(kHelp));
  PumpMessages();
  // BM_CLICK goes straight to the button without the screen or the message loop, so the disabled
  // state has to stop this way in as well as the mouse.
  SendMessage(Item(kHelp), BM_CLICK, 0, 0);
  EXPECT_TRUE(Clicked().empty());
}

TEST_F(Buttons, ALabelsMnemonicHandsTheFocusToTheControlItNames) {
  HWND dialog = CreateDialog(Module(), MAKEINTRESOURCE(kList), nullptr, nullptr);
  ShowWindow(dialog, SW_SHOWNORMAL);
  // The focus is put on OK first, so the list box can have it at the end only if Alt+D moved it
  // there.
  SetFocus(GetDlgItem(dialog, IDOK));
  testsupport::PressKey('D', testsupport::kAlt);
  PumpMessages();
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kListBox));
}

TEST_F(Buttons, CheckRadioButtonGoesByTheRangeOfIds) {
  // The ids are the first and last of the range to clear, then the one to check.
  EXPECT_TRUE(CheckRadioButton(dialog_, kCrypt, kDeCrypt, kDeCrypt));
  EXPECT_TRUE(Checked(kDeCrypt));
  EXPECT_FALSE(Checked(kCrypt));
  // A push button has no check state, so the answer is 0.
  EXPECT_EQ(IsDlgButtonChecked(dialog_, IDOK), 0u);
  EXPECT_TRUE(Clicked().empty()) << "checking by program is no click";
}

}  // namespace
