// Modal dialogs and message boxes: their own loop, the owner disabled
// meanwhile, the end code, and the way back.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/desktop.h"
#include "tests/support/user_input.h"
#include "tests/window/recording_dialog.h"
#include "tests/window/test_dialogs.h"

namespace {

using namespace testdialogs;
using testsupport::FindTopLevel;
using testsupport::PressKey;
using testsupport::PumpMessages;
using testsupport::WhenIdle;

class Modal : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    // The record is shared by all the tests, so what an earlier dialog left in it must go before
    // the owner is created.
    recording::Last() = {};
    owner_ = CreateDialog(Module(), MAKEINTRESOURCE(kMain), nullptr, nullptr);
    ShowWindow(owner_, SW_SHOWNORMAL);
    PumpMessages();
  }

  // Does not return until the dialog has ended. Whatever should happen while it is open must
  // therefore be queued with WhenIdle beforehand, or the dialog gets no answer.
  int RunModal() {
    // Set here because SetUp has cleared the record; the dialog procedure needs it to end the
    // dialog when a button's command comes in.
    recording::Last().end_on_commands = true;
    return DialogBox(Module(), MAKEINTRESOURCE(kModal), owner_, recording::Proc);
  }

  HWND owner_ = nullptr;
};

TEST_F(Modal, TheOwnerIsDisabledWhileTheDialogRunsAndTheEndCodeIsReturned) {
  // These start with the values the test does not want, so the checks also fail if the callback
  // never ran.
  bool owner_was_enabled = true;
  HWND seen = nullptr, seen_owner = nullptr;
  // Runs inside the dialog's own loop, while this function is still waiting in RunModal, so
  // capturing the locals by reference is sound.
  WhenIdle([&] {
    seen = FindTopLevel("Modal");
    seen_owner = GetParent(seen);
    owner_was_enabled = IsWindowEnabled(owner_) != FALSE;
    testsupport::TypeText("abc");
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(RunModal(), IDOK);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen_owner, owner_);
  EXPECT_FALSE(owner_was_enabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  // The handle was taken while the dialog ran, which is why it can be asked about after the end.
  EXPECT_FALSE(IsWindow(seen)) << "the dialog is gone after its run";
  EXPECT_EQ(GetActiveWindow(), owner_);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kFileField) << "the owner's focus is back where it was";
}

TEST_F(Modal, EscapeEndsWithCancel) {
  WhenIdle([] { PressKey(VK_ESCAPE); });
  EXPECT_EQ(RunModal(), IDCANCEL);
}

TEST_F(Modal, TheOwnerTakesNoInputMeanwhile) {
  WhenIdle([&] {
    // Both attempts aim at the disabled owner: a click on its button and a request to close it.
    testsupport::ClickControl(GetDlgItem(owner_, kHelp));
    Screen().PushCloseRequest(Screen().FindShownWindow("Main"));
  });
  // A second callback, so that the owner's input is dealt with before Escape ends the dialog.
  WhenIdle([] { PressKey(VK_ESCAPE); });
  EXPECT_EQ(RunModal(), IDCANCEL);
  EXPECT_TRUE(IsWindow(owner_));
  // A click that got through would have added kHelp to the list. Escape's own IDCANCEL is the one
  // entry allowed.
  EXPECT_TRUE(recording::Last().clicked == std::vector<int>{IDCANCEL}) << "nothing reached the owner";
  EXPECT_GE(Screen().BeepCount(), 1);
}

TEST_F(Modal, AQuitRequestEndsTheDialogAndReachesTheOuterLoop) {
  WhenIdle([] { PostQuitMessage(5); });
  // The dialog's loop must give up at the quit request but not swallow it: the code 5 still comes
  // out of the outer loop below.
  EXPECT_EQ(RunModal(), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(PumpMessages(), 5);
}

TEST_F(Modal, ADialogEndedDuringItsSetUpIsNeverShown) {
  auto proc = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
    if (message == WM_INITDIALOG) EndDialog(dialog, 42);
    return FALSE;
  };
  // No key is queued for this dialog. EndDialog during WM_INITDIALOG must be enough for the call
  // to return with 42.
  EXPECT_EQ(DialogBox(Module(), MAKEINTRESOURCE(kModal), owner_, proc), 42);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(Screen().FindShownWindow("Modal"), 0u);
}

// The answer is given in one of three ways: typed text if there is any, else the key vk with its
// modifiers, else a request to close the box.
struct BoxCase {
  const char* name;
  UINT type;
  unsigned vk;  // with no text either: the close button
  screen::Modifiers mods;
  const char* typed;
  int result;
};

class MessageBoxes : public Modal, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxes, AnswerTheirKeys) {
  const BoxCase& c = GetParam();
  int result = -99;
  bool still_open = false;
  // Queued before MessageBox is called, since that call returns only once the box has been
  // answered.
  WhenIdle([&] {
    if (c.typed != nullptr)
      testsupport::TypeText(c.typed);
    else if (c.vk != 0)
      PressKey(c.vk, c.mods);
    else
      Screen().PushCloseRequest();
  });
  // A box the answer did not close is closed here, so that the test ends.
  WhenIdle([&] {
    // Remembers that the first answer failed before closing the box. The result alone would not
    // always tell, as Return can yield the expected code too.
    still_open = FindTopLevel("Frage") != nullptr;
    if (still_open) PressKey(VK_RETURN);
  });
  result = MessageBox(owner_, "Weiter?", "Frage", c.type);
  EXPECT_EQ(result, c.result);
  EXPECT_FALSE(still_open);
}

// With MB_DEFBUTTON2 Return answers No, yet the letter "j" still answers Yes, so letters go to
// their own button and not to the default one. A box with nothing but OK returns IDOK for Escape
// and for the close button as well.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxes,
    ::testing::Values(BoxCase{"OkEnter", MB_OK, VK_RETURN, {}, nullptr, IDOK},
                      BoxCase{"OkEscape", MB_OK, VK_ESCAPE, {}, nullptr, IDOK},
                      BoxCase{"OkCancelEscape", MB_OKCANCEL, VK_ESCAPE, {}, nullptr, IDCANCEL},
                      BoxCase{"YesNoEnter", MB_YESNO, VK_RETURN, {}, nullptr, IDYES},
                      BoxCase{"YesNoSecondDefaultEnter", MB_YESNO | MB_DEFBUTTON2, VK_RETURN, {}, nullptr, IDNO},
                      BoxCase{"YesNoSecondDefaultLetter", MB_YESNO | MB_DEFBUTTON2, 0, {}, "j", IDYES},
                      BoxCase{"YesNoLetter", MB_YESNO, 0, {}, "n", IDNO},
                      BoxCase{"YesNoAltLetter", MB_YESNO, 'N', testsupport::kAlt, nullptr, IDNO},
                      // Turning away from a Yes/No question answers No.
                      BoxCase{"YesNoEscape", MB_YESNO, VK_ESCAPE, {}, nullptr, IDNO},
                      BoxCase{"YesNoCloseButton", MB_YESNO, 0, {}, nullptr, IDNO},
                      BoxCase{"OkCloseButton", MB_OK, 0, {}, nullptr, IDOK}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST_F(Modal, AMessageBoxBeepsIsOwnedCentredAndSizedToItsText) {
  RECT owner_rect, box_rect, short_rect;
  bool owner_enabled = true;
  GetWindowRect(owner_, &owner_rect);
  // Moves the owner away from where it was created, so that a box centred on it can be told from
  // one placed by other rules.
  MoveWindow(owner_, 300, 250, owner_rect.right - owner_rect.left, owner_rect.bottom - owner_rect.top, TRUE);
  WhenIdle([&] {
    HWND box = FindTopLevel("Fehler");
    GetWindowRect(box, &box_rect);
    owner_enabled = IsWindowEnabled(owner_) != FALSE;
    EXPECT_EQ(GetParent(box), owner_);
    PressKey(VK_RETURN);
  });
  // The beep is measured as a difference, from just before the box is opened.
  int beeps = Screen().BeepCount();
  MessageBox(owner_, "Ihr Schlüssel ist ungültig, und dieser Satz ist recht lang !", "Fehler",
             MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(Screen().BeepCount(), beeps + 1);
  EXPECT_FALSE(owner_enabled);
  // Read again because the first rectangle dates from before the move.
  GetWindowRect(owner_, &owner_rect);
  // The halves are whole numbers and may lose a half each, so one pixel of difference is allowed.
  EXPECT_NEAR((box_rect.left + box_rect.right) / 2, (owner_rect.left + owner_rect.right) / 2, 1);
  EXPECT_NEAR((box_rect.top + box_rect.bottom) / 2, (owner_rect.top + owner_rect.bottom) / 2, 1);

  WhenIdle([&] {
    GetWindowRect(FindTopLevel("Kurz"), &short_rect);
    PressKey(VK_RETURN);
  });
  MessageBox(owner_, "Kurz", "Kurz", MB_OK);
  // The same kind of box with a short text must come out narrower, which shows that the width
  // follows the text.
  EXPECT_LT(short_rect.right - short_rect.left, box_rect.right - box_rect.left);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

// A 214-character path would make a box wider than any screen: it is broken
// after its separators, and the box stays within the work area.
TEST_F(Modal, AMessageBoxWithALongPathStaysWithinTheWorkArea) {
  // Each folder's name ends in the length of the path so far, as in "/Verzeichnis0/Verzeichnis13",
  // so the path has many separators at which it can be broken.
  std::string path;
  while (path.size() < 200) path += "/Verzeichnis" + std::to_string(path.size());
  path += "/Datei.txt";
  for (int area_width : {1280, 640}) {
    SCOPED_TRACE(area_width);
    // Set before the box is opened, as its size and place depend on it. The 640 round needs more
    // line breaks for the same path than the 1280 one.
    Screen().SetWorkArea(0, 0, area_width, 720);
    // Starts as zeros, which would pass the three checks on the edges. The check for a height
    // above zero is the one that fails if no box was found.
    RECT box_rect{};
    WhenIdle([&] {
      GetWindowRect(FindTopLevel("Fehler"), &box_rect);
      PressKey(VK_RETURN);
    });
    MessageBox(owner_, ("Die Datei " + path + " fehlt.").c_str(), "Fehler", MB_OK | MB_ICONEXCLAMATION);
    EXPECT_GE(box_rect.left, 0);
    EXPECT_LE(box_rect.right, area_width);
    EXPECT_GT(box_rect.bottom - box_rect.top, 0);
    EXPECT_LE(box_rect.bottom, 720);
  }
}

}  // namespace
