// The painting bookkeeping: what is invalid gets WM_PAINT when the queue is
// empty, parents before children, and the result reaches the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/window/paint.h"
#include "tests/support/desktop.h"
#include "tests/window/probe_window.h"
#include "tests/window/test_dialogs.h"

namespace {

using testsupport::PumpMessages;

// Each test starts from three nested, visible windows that have not been painted yet, since SetUp
// pumps no messages. Tests that are about later changes therefore pump once and clear the log
// before they begin.
class Painting : public testsupport::DesktopTest {
 protected:
  // Child positions count from the parent's client area. In top_'s coordinates child_ covers 20 to
  // 70 and grandchild_ 25 to 35, both across and down; the rectangles and pixels in the tests are
  // picked against these numbers.
  void SetUp() override {
    probe::Register();
    top_ = probe::CreateTopLevel("Top", 10, 10, 200, 100);
    child_ = probe::CreateChild(top_, 1, 20, 20, 50, 50);
    grandchild_ = probe::CreateChild(child_, 2, 5, 5, 10, 10);
  }

  // Keeps the order of arrival and any repeats, so comparing the result checks both the painting
  // order and that no window was painted twice.
  std::vector<HWND> Painted() {
    std::vector<HWND> painted;
    for (const probe::Received& entry : probe::Only({WM_PAINT})) painted.push_back(entry.hwnd);
    return painted;
  }

  HWND top_ = nullptr, child_ = nullptr, grandchild_ = nullptr;
};

TEST_F(Painting, AShownWindowPaintsParentsBeforeChildrenAndOnlyOnce) {
  PumpMessages();
  EXPECT_EQ(Painted(), (std::vector<HWND>{top_, child_, grandchild_}));
  probe::Log().clear();
  PumpMessages();
  EXPECT_TRUE(Painted().empty());
}

TEST_F(Painting, InvalidatingAnAreaRepaintsTheChildrenInIt) {
  PumpMessages();
  probe::Log().clear();
  // Starts at x = 100, right of child_'s edge at 70, so only top_ is touched.
  RECT away{100, 0, 200, 100};
  InvalidateRect(top_, &away, TRUE);
  PumpMessages();
  EXPECT_EQ(Painted(), (std::vector<HWND>{top_}));
  probe::Log().clear();
  // Ends at 22, past the 20 where child_ begins and short of the 25 where grandchild_ does.
  RECT over_child{0, 0, 22, 22};  // the child's corner, not the grandchild
  InvalidateRect(top_, &over_child, TRUE);
  PumpMessages();
  EXPECT_EQ(Painted(), (std::vector<HWND>{top_, child_}));
  probe::Log().clear();
  InvalidateRect(grandchild_, nullptr, TRUE);
  // Validating before the next pump withdraws the pending paint, so no WM_PAINT is due.
  ValidateRect(grandchild_, nullptr);
  PumpMessages();
  EXPECT_TRUE(Painted().empty());
}

TEST_F(Painting, PaintingWaitsForTheQueueAndUpdateWindowDoesNot) {
  PumpMessages();
  probe::Log().clear();
  // Invalidated before the message is posted: if paints simply queued up in turn, WM_PAINT would
  // come out first.
  InvalidateRect(child_, nullptr, TRUE);
  PostMessage(top_, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(msg.hwnd, child_);
  // Lets the paint be carried out; otherwise child_ would still be invalid and turn up in the list
  // expected below.
  DispatchMessage(&msg);
  probe::Log().clear();
  InvalidateRect(grandchild_, nullptr, TRUE);
  // No pump follows, so the paint must arrive within this call. It is made on top_, which has
  // nothing invalid itself and is not painted, yet it reaches the invalid grandchild_.
  UpdateWindow(top_);
  EXPECT_EQ(Painted(), (std::vector<HWND>{grandchild_}));
}

TEST_F(Painting, AHiddenWindowIsNotPainted) {
  // grandchild_ keeps its own visible style but must stay unpainted as well, because its parent is
  // hidden.
  ShowWindow(child_, SW_HIDE);
  PumpMessages();
  EXPECT_EQ(Painted(), (std::vector<HWND>{top_}));
}

TEST_F(Painting, TheErasePaintsTheClassBackgroundAndTheFrameReachesTheScreen) {
  PumpMessages();
  screen::NativeId native = Screen().FindShownWindow("Top");
  const auto* window = Screen().Window(native);
  ASSERT_GE(window->frames, 1);
  EXPECT_EQ(window->frame_width, 200);
  // (150, 50) lies outside child_, so this is top_'s own background. The mask drops the top byte
  // and compares the colour alone.
  EXPECT_EQ(Screen().PixelAt(native, 150, 50) & 0xFFFFFF, 0xFFFFFFu) << "the probe's white background";
  int frames = window->frames;
  PumpMessages();
  EXPECT_EQ(window->frames, frames) << "nothing new, nothing presented";
}

TEST_F(Painting, APaintContextIsClippedToTheInvalidArea) {
  PumpMessages();
  RECT small{0, 0, 10, 10};
  InvalidateRect(top_, &small, FALSE);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(top_, &ps);
  EXPECT_EQ(ps.rcPaint.right, 10);
  // Deliberately far larger than the invalid 10 by 10 corner: only the clipping can keep the red
  // away from (150, 50).
  RECT everything{0, 0, 200, 100};
  FillRect(hdc, everything, RGB(255, 0, 0));
  EndPaint(top_, &ps);
  PumpMessages();
  screen::NativeId native = Screen().FindShownWindow("Top");
  // RGB() keeps red in its low byte, while the screen's pixels have it in bits 16 to 23, so red
  // reads as 0xFF0000 here.
  EXPECT_EQ(Screen().PixelAt(native, 5, 5) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Screen().PixelAt(native, 150, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Painting, ADenseScreenGetsFramesOfItsScale) {
  // Set before the window exists. The window is 100 by 50 in its own units, so a scale of 2 makes
  // its frame 200 by 100 pixels.
  Screen().SetScaleFactor(2);
  HWND dense = probe::CreateTopLevel("Dense", 0, 0, 100, 50);
  PumpMessages();
  const auto* window = Screen().Window(Screen().FindShownWindow("Dense"));
  EXPECT_EQ(window->frame_width, 200);
  EXPECT_EQ(window->frame_height, 100);
  EXPECT_TRUE(IsWindow(dense));
}

TEST_F(Painting, ADialogCanBeWrittenAsAPicture) {
  HWND dialog = CreateDialog(testdialogs::Module(), MAKEINTRESOURCE(testdialogs::kMain), nullptr, nullptr);
  // The template has no WS_VISIBLE, so the dialog must be shown before the screen can find it by
  // its title "Main".
  ShowWindow(dialog, SW_SHOWNORMAL);
  SetDlgItemText(dialog, testdialogs::kFileField, "Grüße.txt");
  PumpMessages();
  std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "window_dialog.png";
  ASSERT_TRUE(Screen().WritePng(Screen().FindShownWindow("Main"), path.string()));
  // Only rules out an empty or nearly empty file; the picture itself is not compared.
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  std::filesystem::remove(path);
}

}  // namespace
