// The progress window's bar: how much of it a share fills, and the control
// that holds the share and shows it, on the headless screen.
#include "frontend/progress_bar.h"

#include <gtest/gtest.h>

#include "platform/window/paint.h"
#include "platform/window/window_manager.h"
#include "tests/support/desktop.h"

namespace {

using testsupport::DesktopTest;
using testsupport::PumpMessages;

// 0xAARRGGBB, as the screen holds pixels.
uint32_t ScreenColor(COLORREF color) {
  return 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

TEST(ProgressBarLook, TheShareFillsThatPartOfTheWellFromTheLeft) {
  // A well of 100 pixels inside the two-pixel sunken edge.
  const RECT bar{0, 0, 104, 14};
  struct Case {
    int share;
    int filled;
  };
  const Case cases[] = {
      {0, 0},
      {9, 0},
      {10, 1},
      {370, 37},
      {999, 99},
      {kProgressBarWhole, 100},
      // Outside the range: nothing, or all of it.
      {-5, 0},
      {5 * kProgressBarWhole, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    const RECT filled = FilledPart(bar, c.share);
    EXPECT_EQ(filled.left, 2);
    EXPECT_EQ(filled.right - filled.left, c.filled);
    EXPECT_EQ(filled.top, 2);
    EXPECT_EQ(filled.bottom, 12);
  }
  EXPECT_EQ(FilledPart(RECT{0, 0, 3, 3}, kProgressBarWhole).right, 2) << "too small for a well: nothing filled";
}

class ProgressBarControl : public DesktopTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterProgressBar(nullptr));
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.background = RGB(255, 255, 255);
    wc.lpszClassName = "Holder";
    RegisterClass(&wc);
    holder_ = CreateWindow("Holder", "Holder", WS_POPUP | WS_VISIBLE, 100, 100, 200, 60, nullptr, 0, nullptr, nullptr);
    bar_ = CreateWindow(kProgressBarClass, "", WS_CHILD | WS_VISIBLE, 10, 20, 104, 14, holder_, 7, nullptr, nullptr);
    ASSERT_NE(bar_, nullptr);
    PumpMessages();
    native_ = Screen().FindShownWindow("Holder");
  }

  // The colour shown at a pixel of the bar's client area.
  uint32_t At(int x, int y) { return Screen().PixelAt(native_, 10 + x, 20 + y); }
  void Set(int share) {
    SendMessage(bar_, PBM_SETSHARE, static_cast<WPARAM>(share), 0);
    PumpMessages();
  }
  int Frames() { return Screen().Window(native_)->frames; }

  HWND holder_ = nullptr;
  HWND bar_ = nullptr;
  screen::NativeId native_ = 0;
};

TEST_F(ProgressBarControl, ShowsTheShareItHoldsAndTakesNoFocus) {
  const uint32_t fill = ScreenColor(GetSysColor(COLOR_HIGHLIGHT));
  const uint32_t empty = ScreenColor(GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(SendMessage(bar_, PBM_GETSHARE, 0, 0), 0);
  EXPECT_EQ(At(2, 7), empty) << "a new bar is empty";
  EXPECT_EQ(At(0, 0), ScreenColor(GetSysColor(COLOR_BTNSHADOW))) << "the well's edge";

  Set(370);
  EXPECT_EQ(SendMessage(bar_, PBM_GETSHARE, 0, 0), 370);
  EXPECT_EQ(At(2, 7), fill);
  EXPECT_EQ(At(2 + 36, 7), fill);
  EXPECT_EQ(At(2 + 37, 7), empty);

  Set(3 * kProgressBarWhole);
  EXPECT_EQ(SendMessage(bar_, PBM_GETSHARE, 0, 0), kProgressBarWhole) << "more than the whole is the whole";
  EXPECT_EQ(At(101, 7), fill);

  Set(100);  // a bar can go back, as a new run of the same window would
  EXPECT_EQ(At(2 + 9, 7), fill);
  EXPECT_EQ(At(2 + 10, 7), empty);

  EXPECT_EQ(SendMessage(bar_, WM_GETDLGCODE, 0, 0) & DLGC_NOFOCUS, DLGC_NOFOCUS);
}

TEST_F(ProgressBarControl, PaintsOnlyWhenWhatItShowsChanges) {
  Set(500);
  const int frames = Frames();
  Set(500);
  Set(504);  // less than one pixel of this bar
  EXPECT_EQ(Frames(), frames);
  Set(510);
  EXPECT_EQ(Frames(), frames + 1);
}

}  // namespace
