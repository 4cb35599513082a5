// Dialogs from templates: sizes in dialog units, placement, the controls as
// the template gives them, the set-up before showing, the first focus.
#include <gtest/gtest.h>

#include "platform/window/paint.h"
#include "tests/support/desktop.h"
#include "tests/window/recording_dialog.h"
#include "tests/window/test_dialogs.h"

namespace {

using namespace testdialogs;
using testsupport::DesktopTest;
using testsupport::PumpMessages;

// Rounds to the nearest whole number for values that are not negative, by adding half the divisor
// first. With a base unit of 7, 45 units give (315 + 2) / 4 = 79, where plain division would cut
// 78.75 down to 78.
int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

RECT ScreenRectOf(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  return rect;
}

class DialogCreation : public DesktopTest {
 protected:
  void SetUp() override { recording::Last() = {}; }
  // The dialog comes back hidden; a test that needs it on the screen or its focus set calls
  // ShowWindow itself.
  HWND CreateMain() { return CreateDialog(Module(), MAKEINTRESOURCE(kMain), nullptr, recording::Proc); }
};

TEST_F(DialogCreation, DialogUnitsBecomePixelsThroughTheFontsBaseUnits) {
  HWND dialog = CreateMain();
  ASSERT_NE(dialog, nullptr);
  LONG units = GetDialogBaseUnits();
  // Both base units come packed in one value, the width in the low word and the height in the high
  // word. A horizontal dialog unit is a quarter of the width and a vertical one an eighth of the
  // height, hence the divisors 4 and 8 below.
  int base_x = LOWORD(static_cast<uintptr_t>(units)), base_y = HIWORD(static_cast<uintptr_t>(units));
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, MulDiv(167, base_x, 4));
  EXPECT_EQ(client.bottom, MulDiv(117, base_y, 8));
  RECT key_field = ScreenRectOf(GetDlgItem(dialog, kKeyField));
  RECT origin = ScreenRectOf(dialog);
  EXPECT_EQ(key_field.left - origin.left, MulDiv(56, base_x, 4));
  EXPECT_EQ(key_field.top - origin.top, MulDiv(32, base_y, 8));
  EXPECT_EQ(key_field.right - key_field.left, MulDiv(102, base_x, 4));
  // 4 by 8 dialog units are exactly one base unit each way, so mapping them reads the base units
  // back.
  RECT mapped{4, 8, 0, 0};
  ASSERT_TRUE(MapDialogRect(dialog, &mapped));
  EXPECT_EQ(mapped.left, base_x);
  EXPECT_EQ(mapped.top, base_y);
}

TEST_F(DialogCreation, AnOwnFontGivesItsOwnBaseUnits) {
  HWND dialog = CreateDialog(Module(), MAKEINTRESOURCE(kList), nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SIZE base = GetFontBaseUnits(CreateDialogFont("Helv", 8));
  RECT mapped{4, 8, 0, 0};
  MapDialogRect(dialog, &mapped);
  EXPECT_EQ(mapped.left, base.cx);
  EXPECT_EQ(mapped.top, base.cy);
  // Handles are compared, not font properties, so this relies on CreateDialogFont giving the same
  // handle for the same face and size.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessage(dialog, kListBox, WM_GETFONT, 0, 0)),
            CreateDialogFont("Helv", 8))
      << "the controls take the dialog's font";
}

TEST_F(DialogCreation, AbsolutePlacementIsOnTheScreenOtherwiseInTheOwner) {
  HWND main = CreateMain();
  LONG units = GetDialogBaseUnits();
  int base_x = LOWORD(static_cast<uintptr_t>(units)), base_y = HIWORD(static_cast<uintptr_t>(units));
  RECT main_rect = ScreenRectOf(main);
  EXPECT_EQ(main_rect.left, MulDiv(6, base_x, 4));
  EXPECT_EQ(main_rect.top, MulDiv(16, base_y, 8));
  // The owner is moved, its size kept, before the second dialog is created. With its corner at
  // 300,200, a position counted from the screen's corner would be off by just that much.
  MoveWindow(main, 300, 200, main_rect.right - main_rect.left, main_rect.bottom - main_rect.top, TRUE);
  HWND modal = CreateDialog(Module(), MAKEINTRESOURCE(kModal), main, nullptr);
  RECT modal_rect = ScreenRectOf(modal);
  EXPECT_EQ(modal_rect.left, 300 + MulDiv(45, base_x, 4));
  EXPECT_EQ(modal_rect.top, 200 + MulDiv(18, base_y, 8));
  EXPECT_EQ(GetParent(modal), main) << "the owner";
}

TEST_F(DialogCreation, ADialogIsKeptInsideTheWorkArea) {
  Screen().SetWorkArea(0, 0, 400, 300);
  HWND owner = CreateMain();
  // The owner's corner is so near the limit of 400 by 300 that a dialog placed 45 and 18 units
  // further in would run over it. It has to be pushed back until its right and bottom edges touch
  // the limit.
  MoveWindow(owner, 350, 280, 10, 10, TRUE);
  HWND modal = CreateDialog(Module(), MAKEINTRESOURCE(kModal), owner, nullptr);
  RECT rect = ScreenRectOf(modal);
  EXPECT_EQ(rect.right, 400);
  EXPECT_EQ(rect.bottom, 300);
}

TEST_F(DialogCreation, SetUpRunsBeforeTheDialogIsShownAndTheFirstFieldTakesTheFocus) {
  HWND dialog = CreateMain();
  // Read from the record, because after CreateDialog returns the dialog itself can no longer tell
  // how things stood during its set-up.
  EXPECT_FALSE(recording::Last().visible_at_init);
  EXPECT_EQ(recording::Last().focus_param, GetDlgItem(dialog, kFileField));
  EXPECT_FALSE(IsWindowVisible(dialog)) << "the template is not visible by itself";
  EXPECT_TRUE(IsDlgButtonChecked(dialog, kCrypt));
  ShowWindow(dialog, SW_SHOWNORMAL);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFileField));
  EXPECT_EQ(GetActiveWindow(), dialog);
}

TEST_F(DialogCreation, AVisibleTemplateShowsItself) {
  HWND dialog = CreateDialog(Module(), MAKEINTRESOURCE(kVisible), nullptr, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
}

TEST_F(DialogCreation, AControlWithoutVisibleStyleIsCreatedHidden) {
  HWND dialog = CreateMain();
  ShowWindow(dialog, SW_SHOWNORMAL);
  HWND group = GetDlgItem(dialog, kGroupBox);
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(IsWindowVisible(group));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kCrypt)));
}

TEST_F(DialogCreation, AnIconControlShowsTheModulesIconAtItsSize) {
  HWND icon_control = GetDlgItem(CreateMain(), kIcon);
  RECT rect;
  GetClientRect(icon_control, &rect);
  // The size is in the icon's own pixels; unlike the other controls, no base units enter into it.
  EXPECT_EQ(rect.right, 4);
  EXPECT_EQ(rect.bottom, 4);
  EXPECT_NE(LoadIcon(Module(), MAKEINTRESOURCE(kIconId)), nullptr);
  // A name that the module has no icon for gives null, while the system's icons are asked for with
  // a null module.
  EXPECT_EQ(LoadIcon(Module(), "MyApp"), nullptr);
  EXPECT_NE(LoadIcon(nullptr, IDI_EXCLAMATION), nullptr);
}

TEST_F(DialogCreation, ADialogOfAnUnregisteredClassCannotBeCreated) {
  HWND owner = CreateMain();
  EXPECT_EQ(CreateDialog(Module(), MAKEINTRESOURCE(kUnknownClass), owner, nullptr), nullptr);
  // DialogBox reports failure as -1, not as null, and it disables the owner while it runs. A
  // failed creation must undo that, or the owner could take no more input.
  EXPECT_EQ(DialogBox(Module(), MAKEINTRESOURCE(kUnknownClass), owner, nullptr), -1);
  EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
  EXPECT_EQ(CreateDialog(Module(), MAKEINTRESOURCE(999), nullptr, nullptr), nullptr) << "no such template";
}

TEST_F(DialogCreation, TheDialogClassOfACustomLibraryFallsBackToTheDialogDefaults) {
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // DefDlgProc is what calls the dialog procedure, so without this hand-over recording::Proc
    // would see no message at all.
    return DefDlgProc(hwnd, message, wParam, lParam);
  };
  // The name has to be the one the kUnknownClass template asks for; registering it lets that
  // template, refused in the test above, be created.
  wc.lpszClassName = "NoSuchDialogClass";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND dialog = CreateDialog(Module(), MAKEINTRESOURCE(kUnknownClass), nullptr, recording::Proc);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(recording::Last().focus_param, GetDlgItem(dialog, IDOK)) << "the dialog procedure was called";
  // The low word of the answer is the default button's id, and DC_HASDEFID in the high word says
  // that there is one.
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
}

TEST_F(DialogCreation, WithoutOkTheFirstOfSeveralDefaultButtonsIsTheDefault) {
  HWND dialog = CreateDialog(Module(), MAKEINTRESOURCE(kTwoDefaults), nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(kFirstDefault, DC_HASDEFID))
      << "a centred label shares the default button's style bits but is none";
  // The mask cuts the kind of button out of the style. The second button has become a plain one,
  // so that only one looks like the default.
  auto type = [&](int id) { return GetWindowLong(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK; };
  EXPECT_EQ(type(kFirstDefault), static_cast<LONG>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(type(kSecondDefault), static_cast<LONG>(BS_PUSHBUTTON));
}

TEST_F(DialogCreation, ADialogProcedureThatCallsTheDefaultsGetsThem) {
  // Static, because the procedure must be a lambda without captures to turn into a plain function
  // pointer.
  static int calls = 0;
  auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (message != DM_GETDEFID) return FALSE;
    ++calls;
    // The return value of a dialog procedure says only whether it dealt with the message; the
    // answer for the sender travels in DWL_MSGRESULT. DefDlgProc normally asks the dialog
    // procedure first, so calling it from here could go round forever. The count of 1 below shows
    // that the inner call goes straight to the defaults.
    SetWindowLong(dialog, DWL_MSGRESULT, static_cast<LONG>(DefDlgProc(dialog, message, wParam, lParam)));
    return TRUE;
  };
  HWND dialog = CreateDialog(Module(), MAKEINTRESOURCE(kMain), nullptr, proc);
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
  EXPECT_EQ(calls, 1);
  // The procedure returns FALSE for this message, so the defaults store the new id, and the next
  // query must find it.
  SendMessage(dialog, DM_SETDEFID, kHelp, 0);
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(kHelp, DC_HASDEFID));
}

}  // namespace
