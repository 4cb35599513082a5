// The one-line edit field as a user types into it: UTF-8 text edited a whole
// character at a time, the limit, the clipboard, the selection by keys and
// mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // Counts EN_CHANGE, which the tests expect once for each edit the user makes, however many bytes
  // the edit covers.
  int changes = 0;
  // Counts EN_MAXTEXT, sent when an edit is refused because it would pass the limit.
  int max_text = 0;
};
// A global, because a dialog procedure is a plain function and has no way to reach the fixture's
// members.
Notifications notes;

// Returning TRUE for WM_INITDIALOG leaves the first focus to the dialog manager. The tests rely on
// this: most of them type straight away, without a SetFocus on the field.
BOOL CountingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // The low word of wParam holds the control's id and the high word its notification code.
  // Commands from other controls fall through with FALSE, so typing into the key field does not
  // disturb the counts.
  if (message != WM_COMMAND || LOWORD(wParam) != kFileField) return FALSE;
  if (HIWORD(wParam) == EN_CHANGE) ++notes.changes;
  if (HIWORD(wParam) == EN_MAXTEXT) ++notes.max_text;
  return TRUE;
}

class EditField : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    // Cleared before the dialog exists, since the counts are global and would otherwise carry over
    // from the test before.
    notes = {};
    dialog_ = CreateDialog(Module(), MAKEINTRESOURCE(kMain), nullptr, CountingProc);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    field_ = GetDlgItem(dialog_, kFileField);
    // Works off the messages that creating and showing the dialog left behind, so that a test
    // starts with a settled focus and an empty queue.
    PumpMessages();
  }

  // Sends the keystrokes to whichever control has the focus, not to field_ as such, then pumps so
  // that the result can be checked on the next line.
  void Type(std::string_view text) {
    TypeText(text);
    PumpMessages();
  }

  void Press(unsigned vk, screen::Modifiers mods = {}) {
    PressKey(vk, mods);
    PumpMessages();
  }

  // Offsets are in bytes, with start never above end, whichever way the selection was made. Equal
  // values mean a bare caret. The pointer form of EM_GETSEL is used because the packed return
  // value has room for just 16 bits an offset.
  std::pair<DWORD, DWORD> Selection() {
    DWORD start = 0, end = 0;
    SendMessage(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  std::string Text() { return WindowText(field_); }

  HWND dialog_ = nullptr;
  HWND field_ = nullptr;
};

TEST_F(EditField, TakesEveryCharacterAsTyped) {
  Type("Grüße € Ä ł Ж 😀");
  EXPECT_EQ(Text(), "Grüße € Ä ł Ж 😀");
  // The text has 15 characters in 25 bytes, so a field that reported a change per byte would be
  // caught here.
  EXPECT_EQ(notes.changes, 15) << "one change a character";
  EXPECT_EQ(Screen().BeepCount(), 0);
}

// The limit counts bytes, as a file name's limit does. What does not fit is
// refused whole: a name cut short would name another file.
TEST_F(EditField, RefusesTypingAndPastingBeyondTheLimitWholeButNotTheProgramsText) {
  SendMessage(field_, EM_LIMITTEXT, 5, 0);
  Type("abcdefg");
  EXPECT_EQ(Text(), "abcde");
  // "f" and "g" arrive when the five bytes are used up; both are refused separately, with a
  // notification and a beep apiece.
  EXPECT_EQ(notes.max_text, 2);
  EXPECT_EQ(Screen().BeepCount(), 2);
  // Leaves "abcd", four bytes, so one byte is free. "ł" would make six and "xyz" seven: both are
  // refused, which brings the beeps from two to four.
  Press(VK_BACK);
  Type("ł");  // two bytes, one too many
  EXPECT_EQ(Text(), "abcd");
  Screen().SetClipboardText("xyz");
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), "abcd") << "a paste that does not fit changes nothing";
  EXPECT_EQ(Screen().BeepCount(), 4);
  // One byte makes exactly five, so the limit itself is still allowed.
  Screen().SetClipboardText("x");
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), "abcdx");
  // The limit binds the user's edits, not WM_SETTEXT: all 23 bytes go in although the limit is
  // still five.
  SetWindowText(field_, "a text longer than five");
  EXPECT_EQ(Text(), "a text longer than five");
}

TEST_F(EditField, TheDefaultLimitIsThirtyThousandBytes) {
  // One byte over the limit leaves the field empty instead of filling it with the first 30000. The
  // second paste then shows that exactly 30000 fit.
  Screen().SetClipboardText(std::string(30001, 'x'));
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Screen().BeepCount(), 1);
  Screen().SetClipboardText(std::string(30000, 'x'));
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text().size(), 30000u);
}

struct Keystroke {
  unsigned vk;
  screen::Modifiers mods;
};

// One row of the table: the text to start from, the keys pressed in order, and the text and
// selection left at the end.
struct CharacterEditCase {
  // Becomes the test's name through the generator below, so it must be unique in the table and
  // hold just letters, digits and underscores.
  const char* name;
  const char* text;  // set by the program, caret at the start
  std::vector<Keystroke> keys;
  const char* expected;
  // Byte offsets, like those of EM_GETSEL; both are equal where a bare caret is expected.
  DWORD selection_start;
  DWORD selection_end;
};

class CharacterEditing : public EditField, public ::testing::WithParamInterface<CharacterEditCase> {};

// "ł" is two bytes, "Ж" two, "😀" four; a byte that starts no character
// (a file name need not be UTF-8) is a character of its own.
TEST_P(CharacterEditing, MovesAndDeletesWholeCharacters) {
  const CharacterEditCase& c = GetParam();
  // Goes in before the keys because it also puts the caret at 0, which the offsets in the table
  // count from.
  SetWindowText(field_, c.text);
  SetFocus(field_);
  // The queue is emptied after each key, so a key acts on the caret and text the one before it
  // left.
  for (const Keystroke& key : c.keys) Press(key.vk, key.mods);
  EXPECT_EQ(Text(), c.expected);
  EXPECT_EQ(Selection(), std::make_pair(c.selection_start, c.selection_end));
}

constexpr screen::Modifiers kNone{};

// In "ał😀b" the boundaries between characters lie at bytes 0, 1, 3, 7 and 8. Three steps right end
// at 7; End and two steps left go 8, 7, 3. In the stray byte case two Deletes at 1 take 0xFF and
// then 0xC5, which starts a two-byte character but is followed by "b". That literal is split
// because "b" is a hex digit and would join the escape. The cut-off emoji is three characters of
// one byte, so one step left of its end is 2.
INSTANTIATE_TEST_SUITE_P(
    Utf8, CharacterEditing,
    ::testing::Values(
        CharacterEditCase{"RightStepsOverWholeCharacters",
                          "ał😀b",
                          {{VK_RIGHT, kNone}, {VK_RIGHT, kNone}, {VK_RIGHT, kNone}},
                          "ał😀b",
                          7,
                          7},
        CharacterEditCase{"LeftStepsBackOverWholeCharacters",
                          "ał😀b",
                          {{VK_END, kNone}, {VK_LEFT, kNone}, {VK_LEFT, kNone}},
                          "ał😀b",
                          3,
                          3},
        CharacterEditCase{
            "BackspaceTakesOneCharacter", "ał😀b", {{VK_END, kNone}, {VK_BACK, kNone}, {VK_BACK, kNone}}, "ał", 3, 3},
        CharacterEditCase{"DeleteTakesOneCharacter", "Жx", {{VK_DELETE, kNone}}, "x", 0, 0},
        CharacterEditCase{
            "ShiftSelectsWholeCharacters", "łЖ", {{VK_RIGHT, kNone}, {VK_RIGHT, testsupport::kShift}}, "łЖ", 2, 4},
        CharacterEditCase{"AStrayByteIsOneCharacter",
                          "a\xFF\xC5"
                          "b",
                          {{VK_RIGHT, kNone}, {VK_DELETE, kNone}, {VK_DELETE, kNone}},
                          "ab",
                          1,
                          1},
        CharacterEditCase{"ACutOffCharacterIsBytesOfItsOwn",
                          "\xF0\x9F\x98",
                          {{VK_END, kNone}, {VK_LEFT, kNone}},
                          "\xF0\x9F\x98",
                          2,
                          2}),
    [](const ::testing::TestParamInfo<CharacterEditCase>& info) { return std::string(info.param.name); });

TEST_F(EditField, TheProgramsSelectionAndTextCopiesNeverSplitACharacter) {
  SetWindowText(field_, "ał😀");
  SendMessage(field_, EM_SETSEL, 2, 5);  // both inside a character
  // The boundaries are 0, 1, 3 and 7. Offset 2 lies inside "ł" and goes back to 1; offset 5 lies
  // inside the emoji and goes back to 3.
  EXPECT_EQ(Selection(), std::make_pair(1u, 3u));
  // Room for five bytes and the terminator. "ał" takes three, and the emoji's four would make
  // seven, so the copy stops after three and returns that length without the terminator.
  char buffer[6];
  EXPECT_EQ(GetWindowText(field_, buffer, sizeof buffer), 3) << "the emoji does not fit whole";
  EXPECT_STREQ(buffer, "ał");
}

struct PasteCase {
  const char* name;
  const char* clipboard_utf8;
  const char* expected;
  // Zero in all the rows: leaving out tabs or later lines is part of pasting, not a refusal, and
  // an empty clipboard does not beep either.
  int beeps;
};

class Pasting : public EditField, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Pasting, TakesOneLineOfTheClipboard) {
  // The field is still empty after SetUp, so the text afterwards is just what the paste brought
  // in.
  Screen().SetClipboardText(GetParam().clipboard_utf8);
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), GetParam().expected);
  EXPECT_EQ(Screen().BeepCount(), GetParam().beeps);
}

// "eins\r\nzwei" ends before the carriage return, so neither byte of the line break gets in. A tab
// does not end the line: "a\tb" loses the tab and keeps the "b".
INSTANTIATE_TEST_SUITE_P(Clipboard, Pasting,
                         ::testing::Values(PasteCase{"Umlauts", "Grüße €", "Grüße €", 0},
                                           PasteCase{"AnyScript", "łódź Жук 😀", "łódź Жук 😀", 0},
                                           PasteCase{"FirstLineOnly", "eins\r\nzwei", "eins", 0},
                                           PasteCase{"TabsLeftOut", "a\tb", "ab", 0}, PasteCase{"Empty", "", "", 0}),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST_F(EditField, CopyAndCutPutTheSelectionOnTheClipboardInUtf8) {
  Type("Schlüssel");
  // Typing leaves the caret at the end, so it has to go home before two shifted steps can select
  // "Sc".
  Press(VK_HOME);
  Press(VK_RIGHT, testsupport::kShift);
  Press(VK_RIGHT, testsupport::kShift);
  Press('C', testsupport::kCtrl);
  EXPECT_EQ(Screen().Clipboard(), "Sc");
  Press('A', testsupport::kCtrl);
  Press('X', testsupport::kCtrl);
  // Ctrl+A took the place of the two-letter selection, so the cut takes all the text, and its "ü"
  // reaches the clipboard as UTF-8.
  EXPECT_EQ(Screen().Clipboard(), "Schlüssel");
  EXPECT_EQ(Text(), "");
  // Shift+Insert pastes just as Ctrl+V does, and here brings back what the cut removed.
  Press(VK_INSERT, testsupport::kShift);
  EXPECT_EQ(Text(), "Schlüssel");
  // A name's stray byte cannot go out as it is: the desktop takes UTF-8 only.
  SetWindowText(field_, "a\xFF");
  Press('A', testsupport::kCtrl);
  Press('C', testsupport::kCtrl);
  // The byte 0xFF goes out as U+FFFD, the replacement character, which is EF BF BD in UTF-8. The
  // "a" before it is kept.
  EXPECT_EQ(Screen().Clipboard(), "a\xEF\xBF\xBD");
}

TEST_F(EditField, APasswordFieldKeepsItsTextButNeverCopiesItOut) {
  // The style is added to those already set, because SetWindowLong replaces the whole value and
  // the field would lose the others.
  SetWindowLong(field_, GWL_STYLE, GetWindowLong(field_, GWL_STYLE) | ES_PASSWORD);
  Screen().SetClipboardText("vorher");
  Type(
      "Schlü"
      "ssel");
  // Read after the typing, so the sum below counts the refusals alone: Ctrl+C, Ctrl+X and WM_COPY
  // beep once each, while Ctrl+A does not.
  const int beeps = Screen().BeepCount();
  Press('A', testsupport::kCtrl);
  Press('C', testsupport::kCtrl);
  Press('X', testsupport::kCtrl);
  SendMessage(field_, WM_COPY, 0, 0);
  EXPECT_EQ(Screen().Clipboard(), "vorher");
  // The refused cut must not delete either: the text is still whole.
  EXPECT_EQ(Text(),
            "Schlü"
            "ssel");
  EXPECT_EQ(Screen().BeepCount(), beeps + 3);
  // Pasting into it is as in any field.
  Press(VK_END);
  // End has dropped the selection made by Ctrl+A; without it the paste would replace the text
  // instead of adding to it.
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(),
            "Schlü"
            "sselvorher");
}

TEST_F(EditField, KeysMoveTheCaretAndStretchTheSelection) {
  Type("abcdef");
  EXPECT_EQ(Selection(), std::make_pair(6u, 6u));
  Press(VK_HOME);
  EXPECT_EQ(Selection(), std::make_pair(0u, 0u));
  Press(VK_RIGHT);
  // The caret was at 1, and that end stays fixed as the anchor while shifted keys move the other:
  // End takes it to 6, then Left back to 5.
  Press(VK_END, testsupport::kShift);
  EXPECT_EQ(Selection(), std::make_pair(1u, 6u));
  Press(VK_LEFT, testsupport::kShift);
  EXPECT_EQ(Selection(), std::make_pair(1u, 5u));
  // With a selection, Backspace removes the selection and no character beyond it: "bcde" goes, and
  // the caret is left at 1.
  Press(VK_BACK);
  EXPECT_EQ(Text(), "af");
  // The caret is now in front of its anchor, yet the offsets still come out in rising order.
  Press(VK_HOME, testsupport::kShift);
  EXPECT_EQ(Selection(), std::make_pair(0u, 1u));
  Press(VK_DELETE);
  EXPECT_EQ(Text(), "f");
  Press(VK_DELETE);
  EXPECT_EQ(Text(), "");
  // Backspace in an empty field must simply do nothing.
  Press(VK_BACK);
  EXPECT_EQ(Text(), "");
}

TEST_F(EditField, CtrlMovesAndDeletesByWords) {
  // Letters of any script make words; spaces, dots and slashes part them.
  SetWindowText(field_, "/home/jörg/Brief 2.txt");
  Press(VK_HOME);
  struct Step {
    unsigned vk;
    screen::Modifiers mods;
    // Byte offsets expected after the key. "ö" takes two bytes, so "Brief" starts at 12.
    std::pair<DWORD, DWORD> selection;
  } moves[] = {
      {VK_RIGHT, testsupport::kCtrl, {1, 1}},      // "home"
      {VK_RIGHT, testsupport::kCtrl, {6, 6}},      // "jörg"
      {VK_RIGHT, testsupport::kCtrl, {12, 12}},    // "Brief"
      {VK_RIGHT, {false, true, false}, {18, 18}},  // "2"
      {VK_RIGHT, {true, true, false}, {18, 20}},   // Shift stretches to "txt"
      {VK_RIGHT, testsupport::kCtrl, {23, 23}},    // the end
      {VK_RIGHT, testsupport::kCtrl, {23, 23}},   {VK_LEFT, testsupport::kCtrl, {20, 20}},
      {VK_LEFT, testsupport::kCtrl, {18, 18}},    {VK_LEFT, testsupport::kCtrl, {12, 12}},
      {VK_LEFT, testsupport::kCtrl, {6, 6}},
  };
  // The steps depend on their order, since each starts where the last one ended. After the shifted
  // step the selection is 18 to 20; the next Ctrl+Right goes on from 20, the moving end, to 23 and
  // drops the selection.
  for (const Step& step : moves) {
    Press(step.vk, step.mods);
    EXPECT_EQ(Selection(), step.selection) << Selection().first;
  }
  // The caret is at 6, and the deletion reaches to the next word's start at 12, so the slash goes
  // along with "jörg".
  Press(VK_DELETE, testsupport::kCtrl);
  EXPECT_EQ(Text(), "/home/Brief 2.txt");
  Press(VK_END);
  // Backwards, the deletion runs to the start of a word and takes the separators in between: first
  // "txt", then "2.", then "Brief " with its space.
  Press(VK_BACK, testsupport::kCtrl);
  EXPECT_EQ(Text(), "/home/Brief 2.");
  Press(VK_BACK, testsupport::kCtrl);
  EXPECT_EQ(Text(), "/home/Brief ");
  Press(VK_BACK, testsupport::kCtrl);
  EXPECT_EQ(Text(), "/home/");
}

TEST_F(EditField, APasswordFieldTellsNoWords) {
  SetWindowLong(field_, GWL_STYLE, GetWindowLong(field_, GWL_STYLE) | ES_PASSWORD);
  Type("ab cd.ef");
  // In a plain field this would stop at 6, before "ef". Here the text counts as a single word, so
  // the caret's stops do not give away where the spaces and dots are.
  Press(VK_LEFT, testsupport::kCtrl);
  EXPECT_EQ(Selection(), std::make_pair(0u, 0u));
  Press(VK_RIGHT, testsupport::kCtrl);
  EXPECT_EQ(Selection(), std::make_pair(8u, 8u));
  Press(VK_BACK, testsupport::kCtrl);
  EXPECT_EQ(Text(), "");
}

TEST_F(EditField, CtrlZUndoesTheLastEditAndAgainRedoesIt) {
  Type("Brief");
  // Moving the caret ends the run of typing. "Brief" and "Alter " are therefore separate steps,
  // and the undo below takes back just the second.
  Press(VK_HOME);
  Type("Alter ");
  EXPECT_EQ(Text(), "Alter Brief");
  // A run of typing is one step.
  Press('Z', testsupport::kCtrl);
  EXPECT_EQ(Text(), "Brief");
  EXPECT_EQ(Selection(), std::make_pair(0u, 0u));
  // There is one step to go back, so a second Ctrl+Z restores what the first took away. The caret
  // is then behind "Alter " again, where the Backspaces start.
  Press('Z', testsupport::kCtrl);
  EXPECT_EQ(Text(), "Alter Brief");
  // So is a run of deleting, and a paste.
  Press(VK_BACK);
  Press(VK_BACK);
  EXPECT_EQ(Text(), "AlteBrief");
  // The message does the same as Ctrl+Z. One call restores both deleted characters, the space and
  // the "r".
  EXPECT_EQ(SendMessage(field_, EM_UNDO, 0, 0), TRUE);
  EXPECT_EQ(Text(), "Alter Brief");
  Screen().SetClipboardText("Neu");
  Press('A', testsupport::kCtrl);
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(Text(), "Neu");
  // Replacing the selected text by the paste is one step: undoing it removes "Neu" and brings the
  // old text back together.
  Press('Z', testsupport::kCtrl);
  EXPECT_EQ(Text(), "Alter Brief");
  // Still TRUE after an undo, because the undone step can be redone.
  EXPECT_EQ(SendMessage(field_, EM_CANUNDO, 0, 0), TRUE);
  // The program's own text starts afresh.
  SetWindowText(field_, "neu");
  EXPECT_EQ(SendMessage(field_, EM_CANUNDO, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(field_, EM_UNDO, 0, 0), FALSE);
  EXPECT_EQ(Text(), "neu");
}

TEST_F(EditField, WhatTheUserSelectsIsOfferedAndTheMiddleButtonPastesIt) {
  SetWindowText(field_, "Brief.txt");
  Press(VK_HOME);
  // Shift and Ctrl together stretch the selection to the next word's start, at 6, so the dot is
  // included.
  Press(VK_RIGHT, {true, true, false});
  EXPECT_EQ(Screen().PrimarySelection(), "Brief.");
  Press('A', testsupport::kCtrl);
  EXPECT_EQ(Screen().PrimarySelection(), "Brief.txt");

  // Pasted where the middle button is pressed, one line of it.
  Screen().SetPrimarySelectionText("/srv/alt\nzweite Zeile");
  SetWindowText(field_, "");
  RECT client;
  GetClientRect(field_, &client);
  // The field is empty, so wherever the click lands the text goes in at 0.
  testsupport::MiddleClickAt(field_, client.right - 3, client.bottom / 2);
  PumpMessages();
  EXPECT_EQ(Text(), "/srv/alt");

  // A password field neither offers its text nor takes the selection.
  HWND key_field = GetDlgItem(dialog_, kKeyField);
  SetWindowLong(key_field, GWL_STYLE, GetWindowLong(key_field, GWL_STYLE) | ES_PASSWORD);
  SetWindowText(key_field, "geheim");
  SetFocus(key_field);
  Press('A', testsupport::kCtrl);
  Press(VK_HOME, testsupport::kShift);
  // Neither Ctrl+A nor Shift+Home in the password field replaced the offer. It still has both
  // lines, since the earlier paste took the first without changing it.
  EXPECT_EQ(Screen().PrimarySelection(), "/srv/alt\nzweite Zeile");
  testsupport::MiddleClickAt(key_field, 3, client.bottom / 2);
  PumpMessages();
  EXPECT_EQ(WindowText(key_field), "geheim");
}

TEST_F(EditField, TheMouseSetsTheCaretSelectsByDraggingAndAllByDoubleClicking) {
  SetWindowText(field_, "abcdef");
  RECT client;
  GetClientRect(field_, &client);
  testsupport::ClickAt(field_, client.right - 3, client.bottom / 2);
  PumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(6u, 6u)) << "past the text's end";
  // Dragged from right to left, so the anchor is at 6 and the caret ends at 0; the selection is
  // still told as 0 to 6.
  testsupport::DragAcross(field_, client.right - 3, 3, client.bottom / 2);
  PumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(0u, 6u));
  // The field holds the mouse during the drag and must let go of it at the release, or later
  // clicks would still go to it.
  EXPECT_EQ(GetCapture(), nullptr);
  // Drops the dragged selection, so that the same 0 to 6 below can come from nothing but the
  // double click.
  Press(VK_HOME);
  testsupport::DoubleClickControl(field_);
  PumpMessages();
  EXPECT_EQ(Selection(), std::make_pair(0u, 6u));
}

// Wherever the pointer lands, the caret goes to a boundary between two
// characters, in a password field (an asterisk a character) as in any other.
TEST_F(EditField, AClickPutsTheCaretBetweenWholeCharacters) {
  // The plain round has to come first: the password style is added in the second and not taken off
  // again.
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "password" : "plain");
    if (password) SetWindowLong(field_, GWL_STYLE, GetWindowLong(field_, GWL_STYLE) | ES_PASSWORD);
    SetWindowText(field_, "łŁłŁ");  // two bytes each
    RECT client;
    GetClientRect(field_, &client);
    // The caret of the click before. As the pointer moves right the offset may stay or grow, but
    // not go back.
    DWORD last = 0;
    for (int x = 1; x < client.right - 1; ++x) {
      testsupport::ClickAt(field_, x, client.bottom / 2);
      PumpMessages();
      auto [start, end] = Selection();
      EXPECT_EQ(start, end);
      // The boundaries are 0, 2, 4, 6 and 8; an odd offset would lie inside a letter.
      EXPECT_EQ(start % 2, 0u) << "at x " << x;
      EXPECT_GE(start, last) << "at x " << x;
      last = start;
    }
    EXPECT_EQ(last, 8u) << "past the text's end";
  }
}

TEST_F(EditField, AShiftClickStretchesTheSelectionToThePointer) {
  SetWindowText(field_, "abcdef");
  // Sets the anchor at 0, from which the shifted click then stretches to the end.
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
  // Type also pumps the click queued just before, so the focus has moved by the time the letter
  // arrives.
  Type("k");
  EXPECT_EQ(GetFocus(), key_field);
  EXPECT_EQ(WindowText(key_field), "k");
}

TEST_F(EditField, ALongTextScrollsToKeepTheCaretInView) {
  Type(std::string(200, 'w'));
  Press(VK_HOME);
  // The letter goes in at the start, though the field had been showing the far end of 200
  // characters; the caret follows it to 1.
  Type("A");
  EXPECT_EQ(Text().substr(0, 2), "Aw");
  EXPECT_EQ(Selection(), std::make_pair(1u, 1u));
}

struct SelectionCase {
  // Signed and as wide as a pointer, so that -1 passes through the message's parameters unchanged.
  intptr_t start;
  intptr_t end;
  DWORD expected_start;
  DWORD expected_end;
};

class SetSelection : public EditField, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SetSelection, ClampsToTheText) {
  SetWindowText(field_, "abcdef");
  // Starts from a known caret at 2, which the row with the start -1 must leave where it is.
  SendMessage(field_, EM_SETSEL, 2, 2);
  SendMessage(field_, EM_SETSEL, static_cast<WPARAM>(GetParam().start), GetParam().end);
  EXPECT_EQ(Selection(), std::make_pair(GetParam().expected_start, GetParam().expected_end));
}

// An end of -1 means the text's end, so 0 and -1 select all six bytes. Ends in the wrong order are
// swapped, 4 and 1 giving 1 to 4, and 99 is cut to 6. A start of -1 selects nothing and leaves the
// caret at 2.
INSTANTIATE_TEST_SUITE_P(Ranges, SetSelection,
                         ::testing::Values(SelectionCase{0, -1, 0, 6}, SelectionCase{1, 3, 1, 3},
                                           SelectionCase{4, 1, 1, 4}, SelectionCase{3, 99, 3, 6},
                                           SelectionCase{-1, 0, 2, 2}),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                           // A minus sign is not allowed in a test's name, so a negative offset is
                           // written as a word: 0 and -1 give "From0ToNone".
                           auto name = [](intptr_t at) { return at < 0 ? std::string("None") : std::to_string(at); };
                           return "From" + name(info.param.start) + "To" + name(info.param.end);
                         });

TEST_F(EditField, ReplacingTheSelectionInsertsAndTellsTheChange) {
  SetWindowText(field_, "abcdef");
  SendMessage(field_, EM_SETSEL, 1, 3);
  // Cleared here so that just the replacement is counted, whatever the lines before it caused.
  notes = {};
  SendMessage(field_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XY"));
  EXPECT_EQ(Text(), "aXYdef");
  // The caret goes behind the inserted text: 1 plus two bytes is 3.
  EXPECT_EQ(Selection(), std::make_pair(3u, 3u));
  EXPECT_EQ(notes.changes, 1);
  // Without pointers the answer is packed into the return value, the start in the low word and the
  // end in the high word.
  LRESULT packed = SendMessage(field_, EM_GETSEL, 0, 0);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(packed)), 3);
}

TEST_F(EditField, AFieldThatDoesNotScrollTakesOnlyWhatItCanShow) {
  // Created without ES_AUTOHSCROLL, the style that lets a one-line field scroll, so the field's
  // width limits the text.
  HWND narrow =
      CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 60, 24, dialog_, 900, nullptr, nullptr);
  SetFocus(narrow);
  Type(std::string(50, 'w'));
  size_t typed = WindowText(narrow).size();
  EXPECT_GT(typed, 0u);
  EXPECT_LT(typed, 50u);
  // The exact number that fits depends on the font, so it is not written down. What must hold is
  // that each letter not taken beeped once.
  EXPECT_EQ(Screen().BeepCount(), static_cast<int>(50 - typed));
  Screen().SetClipboardText(std::string(500, 'w'));
  // Even at the start of the text the paste finds no room, and it is refused as a whole.
  Press(VK_HOME);
  Press('V', testsupport::kCtrl);
  EXPECT_EQ(WindowText(narrow).size(), typed) << "nothing more fits";
}

}  // namespace
