// The queue: posted and sent messages, the quit request, translation of keys,
// and the screen's input turned into messages for the right windows.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/desktop.h"
#include "tests/support/user_input.h"
#include "tests/window/probe_window.h"

namespace {

using testsupport::DesktopTest;
using testsupport::PumpMessages;

// top_ is split into two halves, left_ from x = 0 to 100 and right_ from 100 to 200, so a test can
// tell by the receiving window where input went.
class QueueTest : public DesktopTest {
 protected:
  void SetUp() override {
    // Without CS_DBLCLKS the class would get a second plain press in place of WM_LBUTTONDBLCLK.
    probe::Register(CS_DBLCLKS);
    top_ = probe::CreateTopLevel("Top", 100, 100, 200, 150);
    left_ = probe::CreateChild(top_, 1, 0, 0, 100, 150);
    right_ = probe::CreateChild(top_, 2, 100, 0, 100, 150);
    // Keys go to left_ unless a test moves the focus.
    SetFocus(left_);
    // Pumping comes before clearing: the first paints and the messages of creation are used up
    // here, so tests that peek at the queue find only what they put there.
    PumpMessages();
    probe::Log().clear();
  }

  // Takes each WM_CHAR's wParam as one whole code point and leaves out characters that went to
  // other windows.
  std::u32string CharsTo(HWND hwnd) {
    std::u32string chars;
    for (const probe::Received& entry : probe::Only({WM_CHAR}))
      if (entry.hwnd == hwnd) chars += static_cast<char32_t>(entry.wParam);
    return chars;
  }

  HWND top_ = nullptr;
  HWND left_ = nullptr;
  HWND right_ = nullptr;
};

TEST_F(QueueTest, PostedMessagesComeInOrderAndTheQuitRequestAfterThem) {
  // Asked for first but expected last: the quit request is held back until the posted messages are
  // gone.
  PostQuitMessage(3);
  PostMessage(left_, WM_USER + 1, 0, 0);
  PostMessage(right_, WM_USER + 2, 0, 0);
  MSG msg;
  // PM_NOREMOVE leaves the message queued, which is why GetMessage below can still return it after
  // the filtered call has taken the later one.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessage(&msg, right_, 0, 0, PM_REMOVE)) << "a window filter skips the others";
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  // WM_QUIT is the message for which GetMessage returns FALSE, and its wParam carries the exit
  // code 3. Once fetched it is used up, so the last peek finds nothing.
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// message, vk and mods are the input, produced and ch the expected outcome. ch is compared only
// when produced is not 0.
struct TranslationCase {
  const char* name;
  UINT message;
  WPARAM vk;
  screen::Modifiers mods;
  UINT produced;  // 0: nothing
  WPARAM ch;
};

// Inherits QueueTest's set-up, so each case starts with an empty queue and left_ holding the
// focus.
class Translation : public QueueTest, public ::testing::WithParamInterface<TranslationCase> {};

// Printable characters come from the screen's text input, never from a key.
TEST_P(Translation, TurnsOnlyControlKeysAndAltLettersIntoCharacters) {
  const TranslationCase& c = GetParam();
  Screen().PushKey(VK_SHIFT, c.mods);  // sets the modifier state the message sees
  // Clears away the messages of the pushed Shift key; left queued, they would be taken for the
  // translation's product below.
  PumpMessages();
  // Built by hand instead of being fetched, so whatever the queue holds afterwards was put there
  // by TranslateMessage.
  MSG msg{left_, c.message, c.vk, c.message == WM_SYSKEYDOWN ? KF_ALTDOWN_LPARAM : 0, 0, {}};
  EXPECT_EQ(TranslateMessage(&msg), c.produced != 0 ? TRUE : FALSE);
  MSG produced;
  bool any = PeekMessage(&produced, nullptr, 0, 0, PM_REMOVE);
  EXPECT_EQ(any, c.produced != 0);
  if (any) {
    EXPECT_EQ(produced.message, c.produced);
    EXPECT_EQ(produced.wParam, c.ch);
    EXPECT_EQ(produced.hwnd, left_);
  }
}

// The virtual key of a letter is the same with and without Shift, so the modifier state decides
// the case: Alt with 'O' gives 'o', and Shift added gives 'O'. Ctrl turns Enter from '\r' into
// nothing. The lambda makes the names part of the test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, Translation,
    ::testing::Values(TranslationCase{"Backspace", WM_KEYDOWN, VK_BACK, {}, WM_CHAR, '\b'},
                      TranslationCase{"Enter", WM_KEYDOWN, VK_RETURN, {}, WM_CHAR, '\r'},
                      TranslationCase{"Escape", WM_KEYDOWN, VK_ESCAPE, {}, WM_CHAR, 0x1B},
                      TranslationCase{"Letter", WM_KEYDOWN, 'A', {}, 0, 0},
                      TranslationCase{"Space", WM_KEYDOWN, VK_SPACE, {}, 0, 0},
                      TranslationCase{"Arrow", WM_KEYDOWN, VK_LEFT, {}, 0, 0},
                      TranslationCase{"CtrlEnter", WM_KEYDOWN, VK_RETURN, testsupport::kCtrl, 0, 0},
                      TranslationCase{"AltLetter", WM_SYSKEYDOWN, 'O', testsupport::kAlt, WM_SYSCHAR, 'o'},
                      TranslationCase{"AltShiftLetter", WM_SYSKEYDOWN, 'O', screen::Modifiers{true, false, true},
                                      WM_SYSCHAR, 'O'},
                      TranslationCase{"AltDigit", WM_SYSKEYDOWN, '1', testsupport::kAlt, WM_SYSCHAR, '1'},
                      TranslationCase{"AltF4", WM_SYSKEYDOWN, VK_F4, testsupport::kAlt, 0, 0}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.name); });

TEST_F(QueueTest, TypedTextArrivesAsOneWholeCharacterEach) {
  // The five characters take 1, 2, 3, 2 and 4 bytes in UTF-8, and the last does not fit into 16
  // bits. Five WM_CHAR messages are expected, not twelve for the bytes and not a surrogate pair
  // for the last.
  testsupport::TypeText("aü€ł😀");
  PumpMessages();
  EXPECT_EQ(CharsTo(left_), U"aü€ł😀");
}

TEST_F(QueueTest, EachKeyGoesToTheFocusOfItsMoment) {
  testsupport::TypeText("a");
  // The focus change and the second key are idle steps of their own, so "a" is delivered before
  // the focus moves and "b" is typed after it.
  Screen().WhenIdle([&] { SetFocus(right_); });
  Screen().WhenIdle([&] { testsupport::TypeText("b"); });
  PumpMessages();
  EXPECT_EQ(CharsTo(left_), U"a");
  EXPECT_EQ(CharsTo(right_), U"b");
}

TEST_F(QueueTest, KeysCarryAltAsTheSystemKeysDo) {
  testsupport::PressKey('X', testsupport::kAlt);
  testsupport::PressKey('X');
  PumpMessages();
  std::vector<probe::Received> keys = probe::Only({WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP});
  // Two messages for each press, down and up; the Alt key adds none of its own.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_TRUE(keys[0].lParam & KF_ALTDOWN_LPARAM);
  EXPECT_EQ(keys[1].message, static_cast<UINT>(WM_SYSKEYUP));
  EXPECT_EQ(keys[2].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(keys[3].message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(keys[0].hwnd, left_);
}

TEST_F(QueueTest, TheDesktopsCloseButtonClosesTheWindow) {
  Screen().PushCloseRequest();
  PumpMessages();
  ASSERT_FALSE(probe::Only({WM_CLOSE}).empty());
  EXPECT_FALSE(IsWindow(top_)) << "by default a closed window is destroyed";
}

TEST_F(QueueTest, ADroppedFileNamesItsPathToTheTopLevelWindow) {
  // Static because a lambda turned into a plain window procedure cannot capture locals.
  static std::string dropped;
  static WPARAM where = 0;
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_DROPFILES) {
      // In this window layer lParam points to the path and wParam packs the drop position, x in
      // the low word and y in the high one. The text is copied because the test reads it after the
      // message is over.
      dropped = reinterpret_cast<LPCSTR>(lParam);
      where = wParam;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "DropTarget";
  RegisterClass(&wc);
  CreateWindow("DropTarget", "Drop", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, nullptr, nullptr);
  Screen().PushFileDrop("Briefe/Grüße.txt", 12, 34);
  PumpMessages();
  EXPECT_EQ(dropped, "Briefe/Grüße.txt");
  EXPECT_EQ(LOWORD(where), 12);
  EXPECT_EQ(HIWORD(where), 34);
}

TEST_F(QueueTest, ClicksGoToTheWindowUnderThePointerOrToTheCapture) {
  // right_ begins at x = 100, so 150 in top_ becomes 50 in right_.
  testsupport::ClickAt(top_, 150, 10);
  PumpMessages();
  std::vector<probe::Received> downs = probe::Only({WM_LBUTTONDOWN});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, right_);
  EXPECT_EQ(LOWORD(downs[0].lParam), 50) << "in the window's own client coordinates";
  EXPECT_EQ(HIWORD(downs[0].lParam), 10);

  SetCapture(left_);
  probe::Log().clear();
  testsupport::ClickAt(top_, 150, 10);
  PumpMessages();
  downs = probe::Only({WM_LBUTTONDOWN});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, left_);
  // left_ begins at 0, so x stays 150, beyond its own width of 100: the capture brings it clicks
  // from outside its area.
  EXPECT_EQ(LOWORD(downs[0].lParam), 150);
  ReleaseCapture();
  EXPECT_EQ(Screen().CaptureWindow(), 0u);
}

TEST_F(QueueTest, ASecondClickIsADoubleClickOnlyForClassesThatAskForIt) {
  testsupport::DoubleClickAt(top_, 10, 10);
  PumpMessages();
  // The first press arrives as WM_LBUTTONDOWN, the second as WM_LBUTTONDBLCLK instead of another
  // WM_LBUTTONDOWN.
  EXPECT_EQ(probe::Only({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(probe::Only({WM_LBUTTONDBLCLK}).size(), 1u);
}

TEST_F(QueueTest, ADisabledWindowTakesNoInputAndBeeps) {
  EnableWindow(top_, FALSE);
  // Cleared after disabling, so messages caused by EnableWindow itself do not count.
  probe::Log().clear();
  testsupport::ClickAt(top_, 10, 10);
  testsupport::TypeText("a");
  Screen().PushCloseRequest(Screen().FindShownWindow("Top"));
  PumpMessages();
  EXPECT_TRUE(probe::Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CHAR, WM_CLOSE}).empty());
  // Exactly one: neither the typed letter nor the close request beeps.
  EXPECT_EQ(Screen().BeepCount(), 1) << "the click";
  EXPECT_TRUE(IsWindow(top_));
}

TEST_F(QueueTest, ThePointerShowsTheCursorOfTheClassUnderIt) {
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 100, 100, 20, top_, 3, nullptr, nullptr);
  // The edit field overlaps left_, so this point is inside both; the text cursor is expected
  // because the field, created later, is the one hit.
  POINT pt{10, 110};
  ClientToScreen(top_, &pt);
  Screen().PushMouseAt(screen::InputEvent::Kind::MouseMove, pt.x, pt.y);
  PumpMessages();
  EXPECT_EQ(Screen().CurrentCursor(), screen::Cursor::IBeam);
  ASSERT_TRUE(IsWindow(edit));
  // Takes effect at once, without a pump or a mouse move.
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(Screen().CurrentCursor(), screen::Cursor::Wait);
}

TEST_F(QueueTest, AcceleratorsAreNoneButTheCallsWork) {
  // With no table there is nothing to match, so TranslateAccelerator returns 0 and a message loop
  // would go on to handle the key as usual.
  HACCEL table = LoadAccelerators(nullptr, "MyApp");
  EXPECT_EQ(table, nullptr);
  MSG msg{left_, WM_KEYDOWN, 'A', 0, 0, {}};
  EXPECT_EQ(TranslateAccelerator(top_, table, &msg), 0);
}

}  // namespace
