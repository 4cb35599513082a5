// The one-line edit field as a user types into it: code page 1252 text, the
// limit, refused characters, the clipboard, the selection by keys and mouse.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/desktop.h"
#include "tests/support/user_input.h"
#include "tests/window/test_dialogs.h"

namespace {

using namespace testdialogs;
using testsupport::PressKey;
using testsupport::PumpMessages;
using testsupport::TypeText;

// Counts the field's notifications to its dialog.
struct Notifications {
  int changes = 0;
  int max_text = 0;
};
Notifications notes;

BOOL CountingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || LOWORD(wParam) != kFileField) return FALSE;
  if (HIWORD(wParam) == EN_CHANGE) ++notes.changes;
  if (HIWORD(wParam) == EN_MAXTEXT) ++notes.max_text;
  return TRUE;
}

class EditField : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    notes = {};
    dialog_ = CreateDialog(Module(), MAKEINTRESOURCE(kMain), nullptr, CountingProc);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    field_ = GetDlgItem(dialog_, kFileField);
    PumpMessages();
  }

  void Type(std::string_view text) {
    TypeText(text);
    PumpMessages();
  }

  void Press(unsigned vk, screen::Modifiers mods = {}) {
    PressKey(vk, mods);
    PumpMessages();
  }

  std::pair<DWORD, DWORD> Selection() {
    DWORD start = 0, end = 0;
    SendMessage(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  std::string Text() { return WindowText(field_); }

  HWND dialog_ = nullptr;
  HWND field_ = nullptr;
};

TEST_F(EditField, TakesCodePageCharactersAsTyped) {
  Type("Gr\xFC\xDF" "e \x80 \xC4");
  EXPECT_EQ(Text(), "Gr\xFC\xDF" "e \x80 \xC4");
  EXPECT_EQ(notes.changes, 9);
}

TEST_F(EditField, RefusesWhatTheCodePageCannotHoldWithABeep) {
  Type("a");
  Screen().PushUnmappableText();
  Type("b");
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Screen().BeepCount(), 1);
}

TEST_F(EditField, HoldsTypingAndPastingToTheLimitButNotTheProgramsText) {
  SendMessage(field_, EM_LIMITTEXT, 5, 0);
  Type("abcdefg");
  EXPECT_EQ(Text(), "abcde");
  EXPECT_EQ(notes.max_text, 2);
  EXPECT_EQ(Screen().BeepCount(), 2);
  Press(VK_BACK);
  Screen().SetClipboardText("xyz");
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), "abcdx");
  SetWindowText(field_, "a text longer than five");
  EXPECT_EQ(Text(), "a text longer than five");
}

TEST_F(EditField, TheDefaultLimitIsThirtyThousand) {
  std::string long_text(30005, 'x');
  Screen().SetClipboardText(long_text);
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text().size(), 30000u);
}

struct PasteCase {
  const char* name;
  const char* clipboard_utf8;
  const char* expected;
  int beeps;
};

class Pasting : public EditField, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Pasting, TakesOneLineOfTheClipboardInTheCodePage) {
  Screen().SetClipboardText(GetParam().clipboard_utf8);
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), GetParam().expected);
  EXPECT_EQ(Screen().BeepCount(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, Pasting,
    ::testing::Values(PasteCase{"Umlauts", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "Gr\xFC\xDF" "e \x80", 0},
                      PasteCase{"FirstLineOnly", "eins\r\nzwei", "eins", 0},
                      PasteCase{"TabsLeftOut", "a\tb", "ab", 0},
                      PasteCase{"UnmappableLeftOutWithABeep", "a\xE2\x98\x83" "b", "ab", 1},
                      PasteCase{"Empty", "", "", 0}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST_F(EditField, CopyAndCutPutTheSelectionOnTheClipboardInUtf8) {
  Type("Schl\xFC" "ssel");
  Press(VK_HOME);
  Press(VK_RIGHT, testsupport::kShift);
  Press(VK_RIGHT, testsupport::kShift);
  Press('C', testsupport::kCtrl);
  EXPECT_EQ(Screen().Clipboard(), "Sc");
  Press('A', testsupport::kCtrl);
  Press('X', testsupport::kCtrl);
  EXPECT_EQ(Screen().Clipboard(), "Schl\xC3\xBCssel");
  EXPECT_EQ(Text(), "");
  Press(VK_INSERT, testsupport::kShift);
  EXPECT_EQ(Text(), "Schl\xFC" "ssel");
}

TEST_F(EditField, APasswordFieldKeepsItsTextButNeverCopiesItOut) {
  SetWindowLong(field_, GWL_STYLE, GetWindowLong(field_, GWL_STYLE) | ES_PASSWORD);
  Screen().SetClipboardText("vorher");
  Type("Schlü" "ssel");
  const int beeps = Screen().BeepCount();
  Press('A', testsupport::kCtrl);
  Press('C', testsupport::kCtrl);
  Press('X', testsupport::kCtrl);
  SendMessage(field_, WM_COPY, 0, 0);
  EXPECT_EQ(Screen().Clipboard(), "vorher");
  EXPECT_EQ(Text(), "Schlü" "ssel");
  EXPECT_EQ(Screen().BeepCount(), beeps + 3);
  // Pasting into it is as in any field.
  Press(VK_END);
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), "Schlü" "sselvorher");
}

TEST_F(EditField, KeysMoveTheCaretAndStretchTheSelection) {
  Type("abcdef");
  EXPECT_EQ(Selection(), std::make_pair(6u, 6u));
  Press(VK_HOME);
  EXPECT_EQ(Selection(), std::make_pair(0u, 0u));
  Press(VK_RIGHT);
  Press(VK_END, testsupport::kShift);
  EXPECT_EQ(Selection(), std::make_pair(1u, 6u));
  Press(VK_LEFT, testsupport::kShift);
  EXPECT_EQ(Selection(), std::make_pair(1u, 5u));
  Press(VK_BACK);
  EXPECT_EQ(Text(), "af");
  Press(VK_HOME, testsupport::kShift);
  EXPECT_EQ(Selection(), std::make_pair(0u, 1u));
  Press(VK_DELETE);
  EXPECT_EQ(Text(), "f");
  Press(VK_DELETE);
  EXPECT_EQ(Text(), "");
  Press(VK_BACK);
  EXPECT_EQ(Text(), "");
}

TEST_F(EditField, TheMouseSetsTheCaretSelectsByDraggingAndAllByDoubleClicking) {
  SetWindowText(field_, "abcdef");
  RECT client;
  GetClientRect(field_, &client);
  testsupport::ClickAt(field_, client.right - 3, client.bottom / 2);
  PumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(6u, 6u)) << "past the text's end";
  testsupport::DragAcross(field_, client.right - 3, 3, client.bottom / 2);
  PumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(0u, 6u));
  EXPECT_EQ(GetCapture(), nullptr);
  Press(VK_HOME);
  testsupport::DoubleClickControl(field_);
  PumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(0u, 6u));
}

TEST_F(EditField, AShiftClickStretchesTheSelectionToThePointer) {
  SetWindowText(field_, "abcdef");
  Press(VK_HOME);
  RECT client;
  GetClientRect(field_, &client);
  testsupport::ClickAt(field_, client.right - 3, client.bottom / 2, testsupport::kShift);
  PumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(0u, 6u));
}

TEST_F(EditField, AClickInAnotherFieldMovesTheFocusThere) {
  HWND key_field = GetDlgItem(dialog_, kKeyField);
  testsupport::ClickControl(key_field);
  Type("k");
  EXPECT_EQ(GetFocus(), key_field);
  EXPECT_EQ(WindowText(key_field), "k");
}

TEST_F(EditField, ALongTextScrollsToKeepTheCaretInView) {
  Type(std::string(200, 'w'));
  Press(VK_HOME);
  Type("A");
  EXPECT_EQ(Text().substr(0, 2), "Aw");
  EXPECT_EQ(Selection(), std::make_pair(1u, 1u));
}

struct SelectionCase {
  intptr_t start;
  intptr_t end;
  DWORD expected_start;
  DWORD expected_end;
};

class SetSelection : public EditField, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SetSelection, ClampsToTheText) {
  SetWindowText(field_, "abcdef");
  SendMessage(field_, EM_SETSEL, 2, 2);
  SendMessage(field_, EM_SETSEL, static_cast<WPARAM>(GetParam().start), GetParam().end);
  EXPECT_EQ(Selection(), std::make_pair(GetParam().expected_start, GetParam().expected_end));
}

INSTANTIATE_TEST_SUITE_P(Ranges, SetSelection,
                         ::testing::Values(SelectionCase{0, -1, 0, 6}, SelectionCase{1, 3, 1, 3},
                                           SelectionCase{4, 1, 1, 4}, SelectionCase{3, 99, 3, 6},
                                           SelectionCase{-1, 0, 2, 2}),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                           auto name = [](intptr_t at) { return at < 0 ? std::string("None") : std::to_string(at); };
                           return "From" + name(info.param.start) + "To" + name(info.param.end);
                         });

TEST_F(EditField, ReplacingTheSelectionInsertsAndTellsTheChange) {
  SetWindowText(field_, "abcdef");
  SendMessage(field_, EM_SETSEL, 1, 3);
  notes = {};
  SendMessage(field_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XY"));
  EXPECT_EQ(Text(), "aXYdef");
  EXPECT_EQ(Selection(), std::make_pair(3u, 3u));
  EXPECT_EQ(notes.changes, 1);
  LRESULT packed = SendMessage(field_, EM_GETSEL, 0, 0);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(packed)), 3);
}

TEST_F(EditField, AFieldThatDoesNotScrollTakesOnlyWhatItCanShow) {
  HWND narrow = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 60, 24, dialog_, 900,
                             nullptr, nullptr);
  SetFocus(narrow);
  Type(std::string(50, 'w'));
  size_t typed = WindowText(narrow).size();
  EXPECT_GT(typed, 0u);
  EXPECT_LT(typed, 50u);
  EXPECT_EQ(Screen().BeepCount(), static_cast<int>(50 - typed));
  Screen().SetClipboardText(std::string(500, 'w'));
  Press(VK_HOME);
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(WindowText(narrow).size(), typed) << "nothing more fits";
}

}  // namespace
