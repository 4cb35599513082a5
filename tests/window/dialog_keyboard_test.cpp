// The dialog manager's keyboard in a dialog shaped like the program's main
// dialog: Tab, the arrows in the radio group, Enter, Escape and mnemonics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/user_input.h"
#include "tests/window/recording_dialog.h"
#include "tests/window/test_dialogs.h"

namespace {

using namespace testdialogs;
using testsupport::PressKey;
using testsupport::PumpMessages;

class DialogKeyboard : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    recording::Last() = {};
    dialog_ = CreateDialog(Module(), MAKEINTRESOURCE(kMain), nullptr, recording::Proc);
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works on a
    // null dialog.
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    PumpMessages();
  }

  int FocusId() { return GetDlgCtrlID(GetFocus()); }

  // The ids the focus visits, pressing `vk` `count` times.
  std::vector<int> Walk(unsigned vk, screen::Modifiers mods, int count) {
    std::vector<int> ids;
    // Each key is pumped before the focus is read, so the list holds where that key led; the
    // control it started from is not in it.
    for (int i = 0; i < count; ++i) {
      PressKey(vk, mods);
      PumpMessages();
      ids.push_back(FocusId());
    }
    return ids;
  }

  void Focus(int id) {
    SetFocus(GetDlgItem(dialog_, id));
    // On a mismatch ASSERT_EQ leaves this helper, not the test that called it.
    ASSERT_EQ(FocusId(), id);
  }

  std::vector<int>& Clicked() { return recording::Last().clicked; }

  bool Checked(int id) { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

  bool LooksDefault(int id) {
    // The kind of button is a number within the style, not a flag of its own, so it is masked out
    // and compared whole.
    return (GetWindowLong(GetDlgItem(dialog_, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  }

  HWND dialog_ = nullptr;
};

TEST_F(DialogKeyboard, TabVisitsTheTabStopsInTemplateOrderAndReachesTheCheckedRadioButtonOnly) {
  EXPECT_EQ(FocusId(), kFileField);
  // Six presses make the full round from the file field back to itself. kDeCrypt is missing
  // because a radio button without the check has no tab stop.
  EXPECT_EQ(Walk(VK_TAB, {}, 6), (std::vector<int>{kKeyField, IDOK, kHelp, IDCANCEL, kCrypt, kFileField}));
  // This walk starts at the file field, where the round ended, so it gives the end of that round
  // backwards.
  EXPECT_EQ(Walk(VK_TAB, testsupport::kShift, 3), (std::vector<int>{kCrypt, IDCANCEL, kHelp}));
}

TEST_F(DialogKeyboard, TheTabStopMovesWithTheCheck) {
  // Checking by program has to move the tab stop just as a click does: after Cancel comes
  // kDeCrypt, where the test above finds kCrypt.
  CheckRadioButton(dialog_, kCrypt, kDeCrypt, kDeCrypt);
  Focus(IDCANCEL);
  EXPECT_EQ(Walk(VK_TAB, {}, 2), (std::vector<int>{kDeCrypt, kFileField}));
}

TEST_F(DialogKeyboard, ArrowsMoveInTheGroupCheckingAndSkippingTheLine) {
  Focus(kCrypt);
  EXPECT_EQ(Walk(VK_DOWN, {}, 1), (std::vector<int>{kDeCrypt}));
  EXPECT_TRUE(Checked(kDeCrypt));
  EXPECT_FALSE(Checked(kCrypt));
  EXPECT_EQ(Walk(VK_DOWN, {}, 1), (std::vector<int>{kCrypt})) << "past the line, round to the group's start";
  EXPECT_TRUE(Checked(kCrypt));
  // Up from the first button goes round to the last, and Left steps back the same way Up would.
  EXPECT_EQ(Walk(VK_UP, {}, 1), (std::vector<int>{kDeCrypt}));
  EXPECT_EQ(Walk(VK_LEFT, {}, 1), (std::vector<int>{kCrypt}));
  // An arrow key also clicks the button it reaches, so four moves leave four entries in the order
  // of the walk.
  EXPECT_EQ(Clicked(), (std::vector<int>{kDeCrypt, kCrypt, kDeCrypt, kCrypt}));
}

TEST_F(DialogKeyboard, DisabledAndHiddenControlsAreSteppedOver) {
  EnableWindow(GetDlgItem(dialog_, kKeyField), FALSE);
  ShowWindow(GetDlgItem(dialog_, kHelp), SW_HIDE);
  // The walk starts at the file field and passes over the disabled key field and the hidden Help
  // button.
  EXPECT_EQ(Walk(VK_TAB, {}, 3), (std::vector<int>{IDOK, IDCANCEL, kCrypt}));
  EnableWindow(GetDlgItem(dialog_, kDeCrypt), FALSE);
  EXPECT_EQ(Walk(VK_DOWN, {}, 1), (std::vector<int>{kCrypt})) << "nothing else in the group can take the focus";
  EXPECT_TRUE(Checked(kCrypt));
}

TEST_F(DialogKeyboard, ArrowsInAFieldMoveItsCaretAndStayThere) {
  testsupport::TypeText("abc");
  PumpMessages();
  EXPECT_EQ(Walk(VK_LEFT, {}, 1), (std::vector<int>{kFileField}));
  DWORD start = 0, end = 0;
  SendDlgItemMessage(dialog_, kFileField, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Typing leaves the caret after the third letter, and one step to the left makes it 2.
  EXPECT_EQ(start, 2u);
}

TEST_F(DialogKeyboard, TabbingIntoAFieldSelectsItsText) {
  SetDlgItemText(dialog_, kKeyField, "geheim");
  PressKey(VK_TAB);
  PumpMessages();
  // start is set to 1 so that the 0 expected below can only have been written by EM_GETSEL; the 6
  // is the length of the text.
  DWORD start = 1, end = 0;
  SendDlgItemMessage(dialog_, kKeyField, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 6u);
}

// focus is the id of the control that has the keyboard when Enter comes, pressed the id that must
// be recorded as clicked.
struct EnterCase {
  int focus;
  int pressed;
};

class EnterKey : public DialogKeyboard, public ::testing::WithParamInterface<EnterCase> {};

// Several buttons carry the default style; Enter away from a button is "&Ok".
TEST_P(EnterKey, PressesTheFocusedPushButtonOrElseOk) {
  Focus(GetParam().focus);
  PressKey(VK_RETURN);
  PumpMessages();
  EXPECT_EQ(Clicked(), (std::vector<int>{GetParam().pressed}));
}

// The three push buttons press themselves; the two fields and the radio button fall back to OK.
INSTANTIATE_TEST_SUITE_P(Focus, EnterKey,
                         ::testing::Values(EnterCase{kFileField, IDOK}, EnterCase{kKeyField, IDOK},
                                           EnterCase{IDOK, IDOK}, EnterCase{kHelp, kHelp},
                                           EnterCase{IDCANCEL, IDCANCEL}, EnterCase{kCrypt, IDOK}),
                         [](const ::testing::TestParamInfo<EnterCase>& info) {
                           // GoogleTest wants a different name for each case, which the id gives
                           // as long as no control is listed twice.
                           return "FocusOn" + std::to_string(info.param.focus);
                         });

TEST_F(DialogKeyboard, TheDefaultLookFollowsTheFocusedPushButton) {
  EXPECT_TRUE(LooksDefault(IDOK));
  EXPECT_FALSE(LooksDefault(kHelp));
  EXPECT_FALSE(LooksDefault(IDCANCEL)) << "of the three default buttons only one looks it";
  // From the file field three Tabs lead over the key field and OK to Help; the two further down
  // lead over Cancel to the checked radio button.
  Walk(VK_TAB, {}, 3);
  EXPECT_EQ(FocusId(), kHelp);
  EXPECT_TRUE(LooksDefault(kHelp));
  EXPECT_FALSE(LooksDefault(IDOK));
  Walk(VK_TAB, {}, 2);
  EXPECT_EQ(FocusId(), kCrypt);
  EXPECT_TRUE(LooksDefault(IDOK)) << "back to the dialog's default away from the buttons";
  EXPECT_FALSE(LooksDefault(IDCANCEL));
}

// All three go to the same dialog, which has to outlast each cancel for the next to be recorded.
TEST_F(DialogKeyboard, EscapeTheCloseButtonAndAltF4Cancel) {
  PressKey(VK_ESCAPE);
  PumpMessages();
  Screen().PushCloseRequest();
  PumpMessages();
  PressKey(VK_F4, testsupport::kAlt);
  PumpMessages();
  EXPECT_EQ(Clicked(), (std::vector<int>{IDCANCEL, IDCANCEL, IDCANCEL}));
}

// A row gives either a key in vk and mods or a text in typed; with a text, vk stays 0 and is not
// used. An empty pressed means that no button may be clicked.
struct MnemonicCase {
  const char* name;
  int focus;
  unsigned vk;
  screen::Modifiers mods;
  const char* typed;  // text input instead of a key, when not null
  std::vector<int> pressed;
  std::string file_field;
};

class Mnemonics : public DialogKeyboard, public ::testing::WithParamInterface<MnemonicCase> {};

TEST_P(Mnemonics, AltLettersAnywhereAndPlainLettersAwayFromFields) {
  const MnemonicCase& c = GetParam();
  Focus(c.focus);
  if (c.typed != nullptr)
    testsupport::TypeText(c.typed);
  else
    PressKey(c.vk, c.mods);
  PumpMessages();
  // Both results are checked for every row: a letter taken as a mnemonic must not be typed as
  // well, and a typed one must not click.
  EXPECT_EQ(Clicked(), c.pressed);
  EXPECT_EQ(WindowText(GetDlgItem(dialog_, kFileField)), c.file_field);
}

// The modifiers stand in the order Shift, Ctrl, Alt, so {true, false, true} is Shift with Alt. The
// plain "h" comes twice to show that the focus decides: on the OK button it presses Help, in the
// file field it is text.
INSTANTIATE_TEST_SUITE_P(
    Keys, Mnemonics,
    ::testing::Values(
        MnemonicCase{"AltInAField", kFileField, 'H', testsupport::kAlt, nullptr, {kHelp}, ""},
        MnemonicCase{"AltUpperCase", kFileField, 'A', screen::Modifiers{true, false, true}, nullptr, {IDCANCEL}, ""},
        MnemonicCase{"PlainOnAButton", IDOK, 0, {}, "h", {kHelp}, ""},
        MnemonicCase{"PlainOnARadioButton", kCrypt, 0, {}, "o", {IDOK}, ""},
        MnemonicCase{"PlainInAFieldIsTyped", kFileField, 0, {}, "h", {}, "h"},
        // AltGr is never Alt: what it types reaches the field.
        MnemonicCase{"AltGrAt", kFileField, 0, {}, "@", {}, "@"},
        MnemonicCase{"AltGrEuro", kFileField, 0, {}, "€", {}, "€"},
        MnemonicCase{"AltWithoutMatch", kFileField, 'X', testsupport::kAlt, nullptr, {}, ""}),
    [](const ::testing::TestParamInfo<MnemonicCase>& info) { return std::string(info.param.name); });

TEST_F(DialogKeyboard, AnAltLetterThatNamesNothingBeeps) {
  PressKey('X', testsupport::kAlt);
  PumpMessages();
  // The count is compared with 1 outright, so nothing in the set-up may have beeped before the
  // key.
  EXPECT_EQ(Screen().BeepCount(), 1);
}

}  // namespace
