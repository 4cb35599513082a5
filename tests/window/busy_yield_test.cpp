// The yield of a busy program: its windows are painted and shown, the
// desktop's events taken, and input reaches only the window named for it,
// never the busy window, neither now nor later.
#include <gtest/gtest.h>

#include "platform/window/paint.h"
#include "tests/support/desktop.h"
#include "tests/support/user_input.h"
#include "tests/window/probe_window.h"
#include "tests/window/recording_dialog.h"
#include "tests/window/test_dialogs.h"

namespace {

using namespace testsupport;
using Kind = screen::InputEvent::Kind;

// A busy program's window with a field that has the focus, the wait cursor
// and the capture on it, and a dialog of its own that may take input.
class BusyYield : public DesktopTest {
 protected:
  void SetUp() override {
    probe::Register();
    recording::Last() = {};
    busy_ = probe::CreateTopLevel("Busy", 50, 50, 400, 300);
    field_ = probe::CreateChild(busy_, 1, 10, 10, 100, 20);
    SetFocus(field_);
    PumpMessages();
    SetCapture(busy_);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    probe::Log().clear();
  }

  // The dialog that takes input while the program is busy, over the busy
  // window's lower right and disabled owner, as a progress window is.
  HWND OpenInputWindow() {
    HWND dialog = CreateDialog(testdialogs::Module(), MAKEINTRESOURCE(testdialogs::kModal), busy_, recording::Proc);
    ShowWindow(dialog, SW_SHOWNORMAL);
    // Disabled, a window loses the capture; the busy program takes it back.
    EnableWindow(busy_, FALSE);
    SetCapture(busy_);
    probe::Log().clear();
    return dialog;
  }

  screen::NativeId Native(LPCSTR title) { return Screen().FindShownWindow(title); }

  // What reached the busy window or its field from the user.
  std::vector<probe::Received> UserInput() {
    return probe::Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR, WM_LBUTTONDOWN, WM_LBUTTONUP,
                        WM_MOUSEMOVE, WM_SYSCOMMAND, WM_DROPFILES});
  }

  void ExpectStillBusy() {
    EXPECT_EQ(GetCapture(), busy_);
    EXPECT_EQ(Screen().CaptureWindow(), Native("Busy"));
    EXPECT_EQ(Screen().CurrentCursor(), screen::Cursor::Wait);
  }

  HWND busy_ = nullptr;
  HWND field_ = nullptr;
};

TEST_F(BusyYield, InputToTheBusyWindowIsDroppedAndDoesNotActLater) {
  for (bool with_input_window : {false, true}) {
    SCOPED_TRACE(with_input_window ? "a progress window takes input" : "no window takes input");
    HWND input_window = with_input_window ? OpenInputWindow() : nullptr;
    SetActiveWindow(busy_);  // the keyboard on the busy window, unless the other has it
    TypeText("abc");
    PressKey(VK_RETURN);
    PressKey('O', kAlt);
    ClickAt(busy_, 20, 20);
    Screen().PushMouseAt(Kind::MouseMove, 80, 80);
    Screen().PushCloseRequest(Native("Busy"));
    Screen().PushFileDrop("/anderswo/datei.txt", 20, 20, Native("Busy"));
    YieldWhileBusy(input_window);
    EXPECT_TRUE(UserInput().empty());
    EXPECT_FALSE(Screen().HasPendingInput()) << "all of it was taken from the desktop";
    ExpectStillBusy();

    // Once the program is no longer busy, nothing of it arrives after all.
    PumpMessages();
    EXPECT_TRUE(UserInput().empty());
    EXPECT_TRUE(IsWindow(busy_));
  }
}

TEST_F(BusyYield, AClickOnTheDisabledBusyWindowBringsTheInputWindowForward) {
  HWND dialog = OpenInputWindow();
  SetActiveWindow(busy_);
  const int beeps = Screen().BeepCount();
  ClickAt(busy_, 20, 20);
  YieldWhileBusy(dialog);
  EXPECT_EQ(Screen().BeepCount(), beeps + 1);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_TRUE(UserInput().empty());
}

TEST_F(BusyYield, TheInputWindowTakesKeysClicksAndItsDialogKeysWhileTheCaptureStays) {
  HWND dialog = OpenInputWindow();
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  HWND field = GetDlgItem(dialog, testdialogs::kModalField);
  ASSERT_EQ(GetFocus(), field);

  TypeText("ok");
  YieldWhileBusy(dialog);
  EXPECT_EQ(WindowText(field), "ok");

  PressKey(VK_ESCAPE);
  YieldWhileBusy(dialog);
  EXPECT_EQ(recording::Last().clicked, std::vector<int>{IDCANCEL}) << "Escape is the dialog's cancel";

  // The button takes the capture while it is held and gives it up on release:
  // the busy window has it back after the yield.
  ClickControl(cancel);
  YieldWhileBusy(dialog);
  EXPECT_EQ(recording::Last().clicked, (std::vector<int>{IDCANCEL, IDCANCEL}));
  ExpectStillBusy();
  EXPECT_TRUE(UserInput().empty());
}

TEST_F(BusyYield, APressThatSpansTwoYieldsCompletesAndCapturedPointerInputFindsTheButton) {
  HWND dialog = OpenInputWindow();
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  RECT button;
  GetWindowRect(cancel, &button);
  RECT busy;
  GetWindowRect(busy_, &busy);
  // The desktop reports pointer input under a capture as the capturing
  // window's, in its coordinates, wherever the pointer is.
  auto captured = [&](Kind kind) {
    screen::InputEvent event;
    event.kind = kind;
    event.window = Native("Busy");
    event.button = 1;
    event.x = (button.left + button.right) / 2 - busy.left;
    event.y = (button.top + button.bottom) / 2 - busy.top;
    Screen().Push(event);
  };
  captured(Kind::MouseDown);
  YieldWhileBusy(dialog);
  EXPECT_EQ(GetCapture(), cancel) << "held down, the button keeps the pointer";
  EXPECT_EQ(Screen().CurrentCursor(), screen::Cursor::Wait);
  captured(Kind::MouseUp);
  YieldWhileBusy(dialog);
  EXPECT_EQ(recording::Last().clicked, std::vector<int>{IDCANCEL});
  ExpectStillBusy();
}

TEST_F(BusyYield, WindowsThatNeedItArePaintedAndShownAgain) {
  const screen::NativeId native = Native("Busy");
  const int frames = Screen().Window(native)->frames;
  InvalidateRect(field_, nullptr, TRUE);
  YieldWhileBusy(nullptr);
  EXPECT_EQ(probe::Only({WM_PAINT}).size(), 1u);
  EXPECT_EQ(Screen().Window(native)->frames, frames + 1);

  // The desktop lost the window's pixels (another window lay over it): it is
  // shown again from what it last painted, without painting anew.
  screen::InputEvent exposed;
  exposed.kind = Kind::Exposed;
  exposed.window = native;
  Screen().Push(exposed);
  YieldWhileBusy(nullptr);
  EXPECT_EQ(probe::Only({WM_PAINT}).size(), 1u);
  EXPECT_EQ(Screen().Window(native)->frames, frames + 2);

  YieldWhileBusy(nullptr);
  EXPECT_EQ(Screen().Window(native)->frames, frames + 2) << "nothing changed, nothing shown";
}

}  // namespace
