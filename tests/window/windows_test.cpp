// Windows and classes: handles, creation and destruction, text, per-window
// storage, geometry, focus and activation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/desktop.h"
#include "tests/window/probe_window.h"

namespace {

using testsupport::DesktopTest;

// Fixture for most tests here. Registering the probe class before each body lets a test create
// windows with probe::CreateTopLevel and CreateChild, call the window functions, then read from
// probe::Log() which messages the windows received.
class WindowsTest : public DesktopTest {
 protected:
  void SetUp() override { probe::Register(); }
};

TEST_F(WindowsTest, AStaleHandleIsRefusedAndNeverReused) {
  HWND first = probe::CreateTopLevel("First");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(DestroyWindow(first));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(SetWindowText(first, "x"));
  EXPECT_FALSE(DestroyWindow(first));
  EXPECT_EQ(SendMessage(first, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(PostMessage(first, WM_USER, 0, 0));
  // Filled beforehand so the empty string checked below proves that the failed call itself wrote a
  // terminator.
  char buffer[8] = "junk";
  EXPECT_EQ(GetWindowText(first, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  // Created only after the first window is gone, when its handle value would be free to be handed
  // out again.
  HWND second = probe::CreateTopLevel("Second");
  EXPECT_NE(second, first);
}

TEST_F(WindowsTest, CreationFailsWithoutItsPrerequisites) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr), nullptr);
  // The class is registered this time, so the missing parent is the only reason left for WS_CHILD
  // to fail.
  EXPECT_EQ(CreateWindow(probe::kClass, "", WS_CHILD, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr), nullptr)
      << "a child needs a parent";

  WNDCLASS refusing;
  // Returning -1 from WM_CREATE vetoes the window, and CreateWindow then yields null. Other
  // messages take the default path, so nothing else stops the creation.
  refusing.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return message == WM_CREATE ? -1 : DefWindowProc(hwnd, message, wParam, lParam);
  };
  refusing.lpszClassName = "Refusing";
  ASSERT_TRUE(RegisterClass(&refusing));
  EXPECT_EQ(CreateWindow("Refusing", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr), nullptr);
}

TEST_F(WindowsTest, ClassesAreNamedWithoutCaseAndOutliveNoWindow) {
  WNDCLASS again;
  again.lpfnWndProc = DefWindowProc;
  again.lpszClassName = "PROBE";
  EXPECT_FALSE(RegisterClass(&again)) << "the name is taken, whatever its case";

  HWND hwnd = probe::CreateTopLevel("One");
  EXPECT_FALSE(UnregisterClass("probe", nullptr)) << "a window of the class is alive";
  char name[16];
  // The count leaves out the terminator, and the name comes back in the case it was registered
  // with.
  EXPECT_EQ(GetClassName(hwnd, name, sizeof name), 5);
  EXPECT_STREQ(name, "Probe");
  // The window must go first: the same UnregisterClass call that failed above succeeds once no
  // window of the class is left.
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClass("probe", nullptr));
  WNDCLASS info;
  EXPECT_FALSE(GetClassInfo(nullptr, probe::kClass, &info));
  EXPECT_TRUE(GetClassInfo(nullptr, "edit", &info)) << "the standard controls are always there";
}

// One buffer size with the text and byte count GetWindowText should give for it. The length
// excludes the terminator.
struct TextLimitCase {
  int buffer_size;
  const char* expected;
  int expected_length;
};

class WindowTextLimit : public DesktopTest, public ::testing::WithParamInterface<TextLimitCase> {};

TEST_P(WindowTextLimit, CopiesAtMostOneLessThanTheBufferAndTerminates) {
  probe::Register();
  HWND hwnd = probe::CreateTopLevel("Schlüssel");
  const TextLimitCase& c = GetParam();
  char buffer[32];
  // The fill makes untouched bytes recognisable, which the zero-size case depends on.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetWindowText(hwnd, buffer, c.buffer_size), c.expected_length);
  // With size 0 nothing terminates the buffer, so a string comparison would run past its end; only
  // the first byte is looked at.
  if (c.buffer_size > 0)
    EXPECT_STREQ(buffer, c.expected);
  else
    EXPECT_EQ(buffer[0], 'x') << "a buffer of no size is not written";
  EXPECT_EQ(GetWindowTextLength(hwnd), 10) << "bytes: \"ü\" is two";
}

// The title is 10 bytes: 4 for "Schl", 2 for "ü", 4 for "ssel". Size 11 just fits it with the
// terminator, and size 10 loses the last letter. Size 6 has room for 5 bytes, but the fifth would
// be the first half of "ü", so 4 are copied, as with size 5.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowTextLimit,
                         ::testing::Values(TextLimitCase{32, "Schlüssel", 10}, TextLimitCase{11, "Schlüssel", 10},
                                           TextLimitCase{10, "Schlüsse", 9}, TextLimitCase{5, "Schl", 4},
                                           // never half a character
                                           TextLimitCase{6, "Schl", 4}, TextLimitCase{1, "", 0},
                                           TextLimitCase{0, "", 0}),
                         [](const ::testing::TestParamInfo<TextLimitCase>& info) {
                           // The size becomes part of the test name, so each case needs a
                           // different buffer_size.
                           return "Buffer" + std::to_string(info.param.buffer_size);
                         });

TEST_F(WindowsTest, WindowStorageHoldsWhatTheClassAskedFor) {
  HWND hwnd = probe::CreateTopLevel("Store");
  EXPECT_EQ(GetWindowLong(hwnd, 4), 0);
  // The return value is the previous content, here the zero that fresh storage holds.
  EXPECT_EQ(SetWindowLong(hwnd, 4, 1234), 0);
  EXPECT_EQ(GetWindowLong(hwnd, 4), 1234);
  int value = 7;
  // Offset 8 keeps the pointer clear of the long in bytes 4 to 7; an eight-byte pointer fills the
  // storage exactly to byte 16.
  SetWindowPtr(hwnd, 8, reinterpret_cast<intptr_t>(&value));
  EXPECT_EQ(GetWindowPtr(hwnd, 8), reinterpret_cast<intptr_t>(&value));
  // A four-byte value at 14 would end at 18, so the write is refused and the read below gives 0 as
  // well.
  EXPECT_EQ(SetWindowLong(hwnd, 14, 1), 0) << "past the class's 16 bytes";
  EXPECT_EQ(GetWindowLong(hwnd, 14), 0);
  SetWindowLong(hwnd, GWL_ID, 42);
  EXPECT_EQ(GetWindowLong(hwnd, GWL_ID), 42);
  EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE);
}

LRESULT CountingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Filled by the test when it swaps procedures; CountingSubclass forwards through it, so it must be
// set before the window gets another message.
WNDPROC original_proc = nullptr;
int subclass_calls = 0;

// Counts only WM_USER, so other traffic can't disturb the total, and passes every message on to
// the replaced procedure.
LRESULT CountingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) ++subclass_calls;
  return CallWindowProc(original_proc, hwnd, message, wParam, lParam);
}

TEST_F(WindowsTest, AProcedureCanBeReplacedAndCalledOn) {
  HWND hwnd = probe::CreateTopLevel("Sub");
  original_proc =
      reinterpret_cast<WNDPROC>(SetWindowPtr(hwnd, GWL_WNDPROC, reinterpret_cast<intptr_t>(&CountingSubclass)));
  ASSERT_NE(original_proc, nullptr);
  // Dropping the creation messages leaves the log to show only what arrives through the new
  // procedure.
  probe::Log().clear();
  SendMessage(hwnd, WM_USER, 1, 2);
  EXPECT_EQ(subclass_calls, 1);
  EXPECT_EQ(probe::Only({WM_USER}).size(), 1u) << "the original procedure still runs";
}

TEST_F(WindowsTest, ChildrenAreLaidOutInTheirParentsClientArea) {
  HWND top = probe::CreateTopLevel("Top", 100, 50, 300, 200);
  HWND child = probe::CreateChild(top, 1, 10, 20, 100, 50);
  HWND grandchild = probe::CreateChild(child, 2, 5, 5, 20, 20);
  RECT rect;
  GetWindowRect(grandchild, &rect);
  // Offsets add up through the parents: 100 + 10 + 5 = 115 across and 50 + 20 + 5 = 75 down.
  EXPECT_EQ(rect.left, 115);
  EXPECT_EQ(rect.top, 75);
  POINT pt{0, 0};
  ClientToScreen(child, &pt);
  EXPECT_EQ(pt.x, 110);
  EXPECT_EQ(pt.y, 70);
  // The deepest window under the point wins. The grandchild covers x 115 to 134, so 150 falls
  // through to the child, which spans 110 to 209. The point (300, 200) lies outside the child but
  // inside the top window, and (10, 10) is outside them all.
  EXPECT_EQ(WindowFromPoint({116, 76}), grandchild);
  EXPECT_EQ(WindowFromPoint({150, 76}), child);
  EXPECT_EQ(WindowFromPoint({300, 200}), top);
  EXPECT_EQ(WindowFromPoint({10, 10}), nullptr);
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_TRUE(IsChild(top, grandchild));
  EXPECT_FALSE(IsChild(grandchild, top));
  EXPECT_EQ(GetWindow(top, GW_CHILD), child);
}

TEST_F(WindowsTest, OfOverlappingChildrenTheLaterIsOnTopAndAHiddenOneIsNotHit) {
  HWND top = probe::CreateTopLevel("Top", 0, 0, 300, 200);
  HWND under = probe::CreateChild(top, 1, 10, 10, 100, 100);
  HWND over = probe::CreateChild(top, 2, 50, 50, 100, 100);
  // Both children cover 50 to 109 on each axis, so (60, 60) lies in the two of them.
  EXPECT_EQ(WindowFromPoint({60, 60}), over);
  ShowWindow(over, SW_HIDE);
  EXPECT_EQ(WindowFromPoint({60, 60}), under);
}

TEST_F(WindowsTest, DestructionReachesChildrenAndOwnedWindowsInOrder) {
  HWND top = probe::CreateTopLevel("Top");
  HWND child = probe::CreateChild(top, 1, 0, 0, 10, 10);
  // The last argument makes top the owner, not the parent: this is a separate top-level window
  // that still dies with it.
  HWND owned = probe::CreateTopLevel("Owned", 0, 0, 50, 50, top);
  probe::Log().clear();
  DestroyWindow(top);
  std::vector<probe::Received> order = probe::Only({WM_DESTROY, WM_NCDESTROY});
  // Three windows with two messages each. The owned window comes first; then top hears WM_DESTROY
  // before its child, but WM_NCDESTROY after it, so a parent can still reach its children in
  // WM_DESTROY.
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order[0].hwnd, owned);
  EXPECT_EQ(order[2].hwnd, top);
  EXPECT_EQ(order[2].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(order[3].hwnd, child);
  EXPECT_EQ(order[4].hwnd, child);
  EXPECT_EQ(order[4].message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(order[5].hwnd, top);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowsTest, FocusMovesWithItsMessagesAndNeverToADisabledWindow) {
  HWND top = probe::CreateTopLevel("Top");
  HWND a = probe::CreateChild(top, 1, 0, 0, 10, 10);
  HWND b = probe::CreateChild(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  probe::Log().clear();
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(SetFocus(b), a);
  std::vector<probe::Received> moves = probe::Only({WM_KILLFOCUS, WM_SETFOCUS});
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].hwnd, a);
  // Each message's wParam names the other side: the window gaining the focus here, the one that
  // lost it in WM_SETFOCUS.
  EXPECT_EQ(moves[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(moves[1].hwnd, b);
  EXPECT_EQ(moves[1].wParam, reinterpret_cast<WPARAM>(a));

  // a doesn't hold the focus now, so this checks the refusal alone, and b keeps the keyboard.
  // Disabling b further down covers the window that does hold it.
  EnableWindow(a, FALSE);
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), b);
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), top) << "a disabled child hands the keyboard to its parent";
}

TEST_F(WindowsTest, AHiddenOrDestroyedFocusHandsTheKeyboardToItsParent) {
  HWND top = probe::CreateTopLevel("Top");
  HWND a = probe::CreateChild(top, 1, 0, 0, 10, 10);
  HWND b = probe::CreateChild(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  // The focus has to be on b first, or its destruction would have nothing to hand over.
  SetFocus(b);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowsTest, ActivationTellsBothWindowsAndFollowsTheFocus) {
  HWND first = probe::CreateTopLevel("First");
  HWND second = probe::CreateTopLevel("Second");
  // The window created last is the active one, so focusing a child of the first forces a switch.
  EXPECT_EQ(GetActiveWindow(), second);
  HWND child = probe::CreateChild(first, 1, 0, 0, 10, 10);
  probe::Log().clear();
  SetFocus(child);
  EXPECT_EQ(GetActiveWindow(), first);
  std::vector<probe::Received> activations = probe::Only({WM_ACTIVATE});
  // The window losing activation is told before the one gaining it.
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0].hwnd, second);
  EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
  EXPECT_EQ(activations[1].hwnd, first);
  EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
  EXPECT_EQ(GetFocus(), child);
  // Checks that the screen's own idea of the focused window agrees, looked up by title.
  EXPECT_EQ(Screen().FocusWindow(), Screen().FindShownWindow("First"));

  DestroyWindow(first);
  EXPECT_EQ(GetActiveWindow(), second) << "the one left takes the activation";
  EnableWindow(second, FALSE);
  EXPECT_EQ(SetActiveWindow(second), nullptr);
}

TEST_F(WindowsTest, ATopLevelWindowIsAWindowOfTheScreen) {
  HWND hwnd = probe::CreateTopLevel("Grüße", 40, 30, 120, 80);
  screen::NativeId native = Screen().FindShownWindow("Grüße");
  ASSERT_NE(native, 0u);
  MoveWindow(hwnd, 60, 70, 150, 90, TRUE);
  // Fetched once and read again after each later call, so the checks rely on the screen updating
  // this record in place.
  const auto* state = Screen().Window(native);
  EXPECT_EQ(state->spec.x, 60);
  EXPECT_EQ(state->spec.width, 150);
  SetWindowText(hwnd, "Neu");
  EXPECT_EQ(state->spec.title, "Neu");
  ShowWindow(hwnd, SW_HIDE);
  EXPECT_FALSE(state->shown);
  DestroyWindow(hwnd);
  // Looked up afresh by id, since the record behind state may no longer exist once the window is
  // destroyed.
  EXPECT_EQ(Screen().Window(native), nullptr);
}

}  // namespace
