// Accessibility events: what the window manager tells a hook of the windows'
// lives, and how hooks are set, removed and called.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/user_input.h"
#include "tests/window/probe_window.h"
#include "tests/window/recording_dialog.h"
#include "tests/window/test_dialogs.h"

namespace {

// Programs of the old platform compare against these numbers.
static_assert(EVENT_SYSTEM_FOREGROUND == 0x0003 && EVENT_SYSTEM_DIALOGSTART == 0x0010 &&
              EVENT_SYSTEM_DIALOGEND == 0x0011);
static_assert(EVENT_OBJECT_CREATE == 0x8000 && EVENT_OBJECT_DESTROY == 0x8001 && EVENT_OBJECT_SHOW == 0x8002 &&
              EVENT_OBJECT_HIDE == 0x8003 && EVENT_OBJECT_FOCUS == 0x8005 && EVENT_OBJECT_SELECTION == 0x8006);
static_assert(EVENT_OBJECT_STATECHANGE == 0x800A && EVENT_OBJECT_LOCATIONCHANGE == 0x800B &&
              EVENT_OBJECT_NAMECHANGE == 0x800C && EVENT_OBJECT_VALUECHANGE == 0x800E &&
              EVENT_OBJECT_TEXTSELECTIONCHANGED == 0x8014);
static_assert(OBJID_WINDOW == 0 && OBJID_CARET == -8 && OBJID_CLIENT == -4 && CHILDID_SELF == 0);

// Expected lists give only the first three values. Equality skips hook, so they need not know the
// handle that During creates for itself.
struct Event {
  DWORD event;
  HWND hwnd;
  LONG object;
  HWINEVENTHOOK hook = nullptr;  // not compared: which hook heard it
  bool operator==(const Event& other) const {
    return event == other.event && hwnd == other.hwnd && object == other.object;
  }
};

// googletest finds this through the argument's namespace, so it has to stay beside Event. Without
// it a failed comparison would show raw bytes.
void PrintTo(const Event& e, std::ostream* os) {
  *os << "{0x" << std::hex << e.event << std::dec << ", " << e.hwnd << ", " << e.object << "}";
}

using Events = std::vector<Event>;

// A hook procedure is a plain function without a context argument, so what it hears has to be kept
// in static storage.
Events& Heard() {
  static Events heard;
  return heard;
}

// What a hook does besides recording, set by a test that changes the hooks
// from inside one.
std::function<void(HWINEVENTHOOK, DWORD)>& Meanwhile() {
  static std::function<void(HWINEVENTHOOK, DWORD)> meanwhile;
  return meanwhile;
}

// The event is stored before Meanwhile runs, so events raised from inside the hook come after the
// one that caused them. The test for an empty function is needed because calling one throws.
void Record(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object, LONG child) {
  EXPECT_EQ(child, CHILDID_SELF);
  Heard().push_back({event, hwnd, object, hook});
  if (Meanwhile()) Meanwhile()(hook, event);
}

class WinEvents : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    probe::Register();
    // The list and the extra action are static and outlive a test, so each test has to start by
    // emptying them.
    Heard().clear();
    Meanwhile() = nullptr;
  }
  // A test may store a lambda that refers to its own locals; dropping it here keeps later events
  // from calling it once they are gone.
  void TearDown() override { Meanwhile() = nullptr; }

  // The events heard while `act` runs, by a hook that hears them all.
  Events During(const std::function<void()>& act) {
    // The range spans every DWORD value. The hook is removed before the return, and the caller
    // gets a copy, so a later run does not change an earlier result.
    HWINEVENTHOOK hook = SetWinEventHook(0, 0xFFFFFFFF, Record);
    Heard().clear();
    act();
    UnhookWinEvent(hook);
    return Heard();
  }
};

TEST_F(WinEvents, TheWindowManagerTellsOfEachChangeOfAWindow) {
  HWND top = nullptr, child = nullptr;
  // top gets its value only when the creation returns, after the events have been heard, so the
  // expected list is built afterwards.
  Events heard = During([&] { top = probe::CreateTopLevel("Top"); });
  EXPECT_EQ(heard, (Events{{EVENT_OBJECT_CREATE, top, OBJID_WINDOW},
                           {EVENT_OBJECT_SHOW, top, OBJID_WINDOW},
                           {EVENT_SYSTEM_FOREGROUND, top, OBJID_WINDOW},
                           {EVENT_OBJECT_FOCUS, top, OBJID_CLIENT}}))
      << "created, shown, activated, and given the keyboard by its activation";

  heard = During([&] { child = probe::CreateChild(top, 7, 10, 10, 50, 20); });
  EXPECT_EQ(heard, (Events{{EVENT_OBJECT_CREATE, child, OBJID_WINDOW}, {EVENT_OBJECT_SHOW, child, OBJID_WINDOW}}));

  EXPECT_EQ(During([&] { SetFocus(child); }), (Events{{EVENT_OBJECT_FOCUS, child, OBJID_CLIENT}}));
  EXPECT_EQ(During([&] { SetFocus(child); }), Events{}) << "the focus stays where it is";
  EXPECT_EQ(During([&] { SetWindowText(child, "Neu"); }), (Events{{EVENT_OBJECT_NAMECHANGE, child, OBJID_WINDOW}}));
  EXPECT_EQ(During([&] { EnableWindow(child, FALSE); }),
            (Events{{EVENT_OBJECT_STATECHANGE, child, OBJID_WINDOW}, {EVENT_OBJECT_FOCUS, top, OBJID_CLIENT}}))
      << "a disabled child is told of, then hands the keyboard to its parent";
  EXPECT_EQ(During([&] { EnableWindow(child, FALSE); }), Events{}) << "disabled already";
  EXPECT_EQ(During([&] { EnableWindow(child, TRUE); }), (Events{{EVENT_OBJECT_STATECHANGE, child, OBJID_WINDOW}}));
  // Disabling moved the keyboard to top and enabling did not bring it back. The child needs it
  // again here, or hiding it would raise no focus event.
  SetFocus(child);
  EXPECT_EQ(During([&] { ShowWindow(child, SW_HIDE); }),
            (Events{{EVENT_OBJECT_HIDE, child, OBJID_WINDOW}, {EVENT_OBJECT_FOCUS, top, OBJID_CLIENT}}))
      << "a hidden child hands the keyboard to its parent";
  EXPECT_EQ(During([&] { ShowWindow(child, SW_HIDE); }), Events{}) << "hidden already";
  // Parent before child. top is still shown and holds the keyboard, yet neither a hide nor a focus
  // event is expected.
  EXPECT_EQ(During([&] { DestroyWindow(top); }),
            (Events{{EVENT_OBJECT_DESTROY, top, OBJID_WINDOW}, {EVENT_OBJECT_DESTROY, child, OBJID_WINDOW}}));
}

TEST_F(WinEvents, TheActiveWindowIsToldBeforeTheFocusItGives) {
  HWND first = probe::CreateTopLevel("First");
  HWND second = probe::CreateTopLevel("Second");
  // second was created last and is the active one, so this is a real change.
  Events heard = During([&] { SetActiveWindow(first); });
  EXPECT_EQ(heard, (Events{{EVENT_SYSTEM_FOREGROUND, first, OBJID_WINDOW}, {EVENT_OBJECT_FOCUS, first, OBJID_CLIENT}}));
  // Hiding the active window passes the activation on to second, and the focus follows the
  // activation.
  heard = During([&] { ShowWindow(first, SW_HIDE); });
  EXPECT_EQ(heard, (Events{{EVENT_OBJECT_HIDE, first, OBJID_WINDOW},
                           {EVENT_SYSTEM_FOREGROUND, second, OBJID_WINDOW},
                           {EVENT_OBJECT_FOCUS, second, OBJID_CLIENT}}));
}

// run opens something modal over owner and returns only when that has ended.
struct ModalCase {
  const char* name;
  std::function<void(HWND owner)> run;
};

void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class ModalEvents : public WinEvents, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalEvents, AModalRunIsToldFromItsShowingToItsEnd) {
  HWND owner = CreateDialog(testdialogs::Module(), MAKEINTRESOURCE(testdialogs::kMain), nullptr, nullptr);
  ShowWindow(owner, SW_SHOWNORMAL);
  testsupport::PumpMessages();
  // Has to be arranged beforehand: the modal run does not return until something closes it, so
  // without this key the test would hang. The key is pressed once the modal loop has nothing left
  // to do.
  testsupport::WhenIdle([] { testsupport::PressKey(VK_ESCAPE); });
  Events heard = During([&] { GetParam().run(owner); });

  // The test never gets the modal window's handle directly, so it is taken from the start event.
  auto started =
      std::find_if(heard.begin(), heard.end(), [](const Event& e) { return e.event == EVENT_SYSTEM_DIALOGSTART; });
  ASSERT_NE(started, heard.end());
  HWND dialog = started->hwnd;
  // Gives the index of the first match, or heard.size() when the event is absent. As each index
  // must be smaller than the next and the last smaller than heard.size(), the four comparisons
  // also prove that all four events occurred.
  auto position = [&](DWORD event) {
    return std::find(heard.begin(), heard.end(), Event{event, dialog, OBJID_WINDOW}) - heard.begin();
  };
  EXPECT_LT(position(EVENT_OBJECT_SHOW), position(EVENT_SYSTEM_DIALOGSTART));
  EXPECT_LT(position(EVENT_SYSTEM_DIALOGSTART), position(EVENT_SYSTEM_DIALOGEND));
  EXPECT_LT(position(EVENT_SYSTEM_DIALOGEND), position(EVENT_OBJECT_DESTROY));
  EXPECT_LT(position(EVENT_OBJECT_DESTROY), static_cast<long>(heard.size()));
  // With one start and one end already shown, a total of 2 rules out a second pair.
  EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                          [](const Event& e) {
                            return e.event == EVENT_SYSTEM_DIALOGSTART || e.event == EVENT_SYSTEM_DIALOGEND;
                          }),
            2);
  // Searched from the back, because only the last activation counts; the dialog's own comes
  // earlier.
  auto activated =
      std::find_if(heard.rbegin(), heard.rend(), [](const Event& e) { return e.event == EVENT_SYSTEM_FOREGROUND; });
  ASSERT_NE(activated, heard.rend());
  EXPECT_EQ(activated->hwnd, owner) << "the owner is active again at the end";
}

INSTANTIATE_TEST_SUITE_P(Runs, ModalEvents,
                         ::testing::Values(ModalCase{"DialogBox",
                                                     [](HWND owner) {
                                                       // The record survives from earlier tests, so it is
                                                       // reset first. end_on_commands must then be set:
                                                       // Escape reaches the procedure as IDCANCEL, and
                                                       // without the flag the dialog would stay open.
                                                       recording::Last() = {};
                                                       recording::Last().end_on_commands = true;
                                                       DialogBox(testdialogs::Module(),
                                                                 MAKEINTRESOURCE(testdialogs::kModal), owner,
                                                                 recording::Proc);
                                                     }},
                                           ModalCase{"MessageBox",
                                                     [](HWND owner) { MessageBox(owner, "Text", "Titel", MB_OK); }}),
                         [](const ::testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

TEST_F(WinEvents, AHookHearsOnlyItsRange) {
  struct Range {
    DWORD min, max;
    Events expected;
  };
  // Both ends belong to the range. 0x8002 to 0x8005 hears hide (0x8003) and focus (0x8005) but not
  // create (0x8000). The last range, 0x800E to 0x8014, lies above all four events sent, so it
  // hears nothing.
  const Range ranges[] = {
      {EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, {{EVENT_OBJECT_CREATE, nullptr, 1}}},
      {EVENT_OBJECT_SHOW, EVENT_OBJECT_FOCUS, {{EVENT_OBJECT_HIDE, nullptr, 2}, {EVENT_OBJECT_FOCUS, nullptr, 3}}},
      {EVENT_SYSTEM_FOREGROUND,
       EVENT_OBJECT_CREATE,
       {{EVENT_SYSTEM_FOREGROUND, nullptr, 0}, {EVENT_OBJECT_CREATE, nullptr, 1}}},
      {EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_TEXTSELECTIONCHANGED, {}},
  };
  for (const Range& range : ranges) {
    HWINEVENTHOOK hook = SetWinEventHook(range.min, range.max, Record);
    ASSERT_NE(hook, nullptr);
    Heard().clear();
    // The object ids tell the calls apart.
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, nullptr, 0, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_CREATE, nullptr, 1, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_HIDE, nullptr, 2, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_FOCUS, nullptr, 3, CHILDID_SELF);
    EXPECT_EQ(Heard(), range.expected) << std::hex << range.min << "-" << range.max;
    // Removed before the next round, or this hook would go on recording into the list checked for
    // the next range.
    EXPECT_TRUE(UnhookWinEvent(hook));
  }
}

TEST_F(WinEvents, HooksAreRefusedWithoutAProcedureOrARangeAndRemovedOnce) {
  EXPECT_EQ(SetWinEventHook(0, 0xFFFFFFFF, nullptr), nullptr);
  // The lower bound, 0x8005, is above the upper, 0x8000.
  EXPECT_EQ(SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_CREATE, Record), nullptr);
  EXPECT_FALSE(UnhookWinEvent(nullptr));

  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, Record);
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(UnhookWinEvent(hook));
  EXPECT_FALSE(UnhookWinEvent(hook)) << "removed already";
  NotifyWinEvent(EVENT_OBJECT_FOCUS, nullptr, OBJID_CLIENT, CHILDID_SELF);
  EXPECT_TRUE(Heard().empty());

  HWINEVENTHOOK kept = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, Record);
  EXPECT_NE(kept, hook) << "a handle is never given twice";
  ResetWindowManager();
  NotifyWinEvent(EVENT_OBJECT_FOCUS, nullptr, OBJID_CLIENT, CHILDID_SELF);
  EXPECT_TRUE(Heard().empty()) << "a reset removes every hook";
  // The reset has forgotten the handle, so removing it fails just like a second removal.
  EXPECT_FALSE(UnhookWinEvent(kept));
}

// The outer show event reaches first, which removes second, adds a hook and sends a hide event
// from inside. That one runs to its end through first, third and added before the show event goes
// on to third.
TEST_F(WinEvents, HooksChangedFromInsideAHookTakeEffectAtOnce) {
  HWINEVENTHOOK first = SetWinEventHook(0, 0xFFFFFFFF, Record);
  HWINEVENTHOOK second = SetWinEventHook(0, 0xFFFFFFFF, Record);
  HWINEVENTHOOK third = SetWinEventHook(0, 0xFFFFFFFF, Record);
  HWINEVENTHOOK added = nullptr;
  Meanwhile() = [&](HWINEVENTHOOK hook, DWORD event) {
    // Stops the recursion: first also hears the nested hide event and would otherwise send another
    // without end. The check on the hook keeps third from repeating the change when the show event
    // reaches it.
    if (hook != first || event != EVENT_OBJECT_SHOW) return;
    UnhookWinEvent(second);
    added = SetWinEventHook(0, 0xFFFFFFFF, Record);
    NotifyWinEvent(EVENT_OBJECT_HIDE, nullptr, OBJID_WINDOW, CHILDID_SELF);
  };
  NotifyWinEvent(EVENT_OBJECT_SHOW, nullptr, OBJID_WINDOW, CHILDID_SELF);
  // Pairs are compared instead of Events, because here it matters which hook was called and
  // Event's equality leaves that out.
  std::vector<std::pair<DWORD, HWINEVENTHOOK>> calls;
  for (const Event& e : Heard()) calls.emplace_back(e.event, e.hook);
  EXPECT_EQ(calls, (std::vector<std::pair<DWORD, HWINEVENTHOOK>>{{EVENT_OBJECT_SHOW, first},
                                                                 {EVENT_OBJECT_HIDE, first},
                                                                 {EVENT_OBJECT_HIDE, third},
                                                                 {EVENT_OBJECT_HIDE, added},
                                                                 {EVENT_OBJECT_SHOW, third}}))
      << "the removed hook is not called, the added one hears only the later event";
}

}  // namespace
