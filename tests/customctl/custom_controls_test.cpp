/*
 * Drives the controls that BWCC.DLL registers with clicks and keys, then reads the outcome back
 * through messages, the focus and pixels on the screen. The fixture loads the library, creates a
 * dialog from a template held in this program and shows it. The dialog procedure appends each
 * click to a file-wide vector, which tests compare with the ids they expect and clear between
 * steps. Input is followed by pumping messages, so that the controls have handled it before a test
 * looks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/kernel/library.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"
#include "tests/support/desktop.h"
#include "tests/support/user_input.h"

namespace {

using testsupport::ClickControl;
using testsupport::PressKey;
using testsupport::PumpMessages;

// Controls that tests reach by number have their own id; the labels and the group box share -1 and
// cannot be told apart that way.
constexpr int kFileField = 102, kKeyField = 103, kHelpButton = 998, kCrypt = 104, kDeCrypt = 105, kShade = 106;
constexpr DWORD kShown = WS_VISIBLE;

// Shaped like the program's main dialog: three default buttons, a hidden
// group box, a group of two radio buttons with the shade line inside it.
constexpr DialogItemTemplate kMainItems[] = {
    {"EDIT", "", kFileField, 56, 12, 102, 12, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "Dateiname :", -1, 7, 14, 49, 8, kShown | SS_CENTER | WS_GROUP},
    {"EDIT", "", kKeyField, 56, 32, 102, 12, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "Schlüssel :", -1, 7, 34, 49, 8, kShown | SS_CENTER | WS_GROUP},
    {"BorBtn", "&Ok", IDOK, 15, 90, 32, 20, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BorBtn", "&Hilfe", kHelpButton, 69, 90, 32, 20, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BorBtn", "&Abbruch", IDCANCEL, 123, 90, 32, 20, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "", -1, 6, 51, 51, 26, BS_GROUPBOX},
    {"BorRadio", "Crypt", kCrypt, 7, 56, 49, 10, kShown | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {"BorRadio", "DeCrypt", kDeCrypt, 7, 66, 49, 10, kShown | BS_AUTORADIOBUTTON | WS_TABSTOP},
    {"BorShade", "", kShade, 1, 82, 166, 2, kShown | 2},
    {"STATIC", "", -1, 141, 57, 15, 19, kShown | WS_GROUP},
};
// The style lacks WS_VISIBLE, so the dialog stays hidden until ShowWindow. The class name makes
// creation depend on the loaded library, and the caption is what the pixel checks find the window
// by.
constexpr DialogTemplate kMainDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN,
                                        6,
                                        16,
                                        167,
                                        117,
                                        "BorDlg",
                                        "Eigene Steuerelemente",
                                        nullptr,
                                        0,
                                        kMainItems};
// The number must agree with the MAKEINTRESOURCE(101) of the CreateDialog calls.
constexpr NumberedDialog kDialogs[] = {{101, &kMainDialog}};
const ResourceTable kResources = {kDialogs, {}};

// File-wide because the dialog procedure is a plain function and has no fixture to write to.
std::vector<WPARAM> commands;

// The clicks that reach the dialog; the fields' focus notifications are not of interest here.
BOOL RecordCommands(HWND, UINT message, WPARAM wParam, LPARAM) {
  // FALSE leaves the message to the dialog's default handling.
  if (message != WM_COMMAND) return FALSE;
  // The whole wParam is kept, so one comparison covers the id in the low word and the notification
  // code in the high word.
  if (HIWORD(wParam) == BN_CLICKED) commands.push_back(wParam);
  return TRUE;
}

// Holds the library for as long as the dialog lives: the dialog's classes exist only while the
// library is loaded, so it is loaded first and freed last.
class CustomControlsTest : public testsupport::DesktopTest {
 protected:
  void SetUp() override {
    commands.clear();
    library_ = LoadLibrary("BWCC.DLL");
    // A failed load returns an error code in place of a handle, not null, so the value is compared
    // with the smallest real handle.
    ASSERT_GE(reinterpret_cast<uintptr_t>(library_), kLibraryHandleMin);
    dialog_ = CreateDialog(RegisterModuleResources(&kResources), MAKEINTRESOURCE(101), nullptr, RecordCommands);
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    // Lets the dialog settle, so that a test starts from a shown dialog with its first focus set.
    PumpMessages();
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    FreeLibrary(library_);
  }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }

  HINSTANCE library_ = nullptr;
  HWND dialog_ = nullptr;
};

// Where a control lies in the frame its dialog presents, in device pixels.
RECT FrameRectOf(HWND control) {
  RECT rect;
  // A client rectangle starts at 0,0, so right and bottom are the control's width and height.
  GetClientRect(control, &rect);
  POINT origin{0, 0};
  // Goes by way of screen coordinates to get from the control's client area to its parent's.
  ClientToScreen(control, &origin);
  ScreenToClient(GetParent(control), &origin);
  int scale = testsupport::Screen().ScaleFactor();
  // At scale 2, a control at 10,20 that is 30 wide and 8 high gives left 20, top 40, right 80,
  // bottom 56.
  return RECT{origin.x * scale, origin.y * scale, (origin.x + rect.right) * scale, (origin.y + rect.bottom) * scale};
}

// Counts the pixels inside the control's rectangle that `wanted` accepts, reading them from the
// dialog's window as shown; right and bottom are exclusive.
int CountPixels(HWND control, const std::function<bool(uint8_t r, uint8_t g, uint8_t b)>& wanted) {
  screen::NativeId window = testsupport::Screen().FindShownWindow(kMainDialog.caption);
  RECT rect = FrameRectOf(control);
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      uint32_t p = testsupport::Screen().PixelAt(window, x, y);
      // Red, green and blue lie in the low 24 bits, and each cast drops what is above its byte:
      // 0xD8D8D8 splits into 216, 216, 216.
      if (wanted(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p))) ++count;
    }
  return count;
}

// Each of these three tests wants one channel high and the other two below 60, so no grey passes
// and no pixel counts for two colours.
bool Greenish(uint8_t r, uint8_t g, uint8_t b) { return g > 90 && r < 60 && b < 60; }
bool Reddish(uint8_t r, uint8_t g, uint8_t b) { return r > 150 && g < 60 && b < 60; }
bool Bluish(uint8_t r, uint8_t g, uint8_t b) { return b > 100 && r < 60 && g < 60; }

TEST_F(CustomControlsTest, TemplateNamingTheDialogClassNeedsTheLibrary) {
  HINSTANCE module = RegisterModuleResources(&kResources);
  DestroyWindow(dialog_);
  // Gives up the fixture's hold on the library, which takes the dialog class away; the dialog
  // built on it is destroyed before that.
  FreeLibrary(library_);
  EXPECT_EQ(CreateDialog(module, MAKEINTRESOURCE(101), nullptr, RecordCommands), nullptr);
  // Stored in the member, so that TearDown frees this load and not the one already given up.
  library_ = LoadLibrary("BWCC.DLL");
  HWND again = CreateDialog(module, MAKEINTRESOURCE(101), nullptr, RecordCommands);
  EXPECT_NE(again, nullptr);
  DestroyWindow(again);
}

TEST_F(CustomControlsTest, ButtonsAnswerClicksAndTheSpaceBarWithTheirId) {
  for (int id : {IDOK, kHelpButton, IDCANCEL}) {
    commands.clear();
    ClickControl(Item(id));
    PumpMessages();
    EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(id, BN_CLICKED)}) << id;
    EXPECT_EQ(GetFocus(), Item(id)) << "a clicked button takes the focus";
    commands.clear();
    // The key goes to whichever control has the focus, so this step relies on the click above
    // having moved it.
    PressKey(VK_SPACE);
    PumpMessages();
    EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(id, BN_CLICKED)}) << id;
  }
}

TEST_F(CustomControlsTest, PressReleasedOutsideTheButtonIsNoClick) {
  HWND ok = Item(IDOK);
  RECT rect;
  GetClientRect(ok, &rect);
  // The button goes down in the middle and comes up 40 beyond the right edge: for a width of 64,
  // from 32 to 104, at half height.
  testsupport::DragAcross(ok, rect.right / 2, rect.right + 40, rect.bottom / 2);
  PumpMessages();
  EXPECT_TRUE(commands.empty());
  // Besides sending no click, the button must not be left in its pressed state.
  EXPECT_EQ(SendMessage(ok, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

TEST_F(CustomControlsTest, ButtonClickMessageIsAPressAndReleaseThatADisabledButtonIgnores) {
  // SendMessage returns after the control has handled the message, so the click is recorded
  // without pumping.
  SendMessage(Item(kHelpButton), BM_CLICK, 0, 0);
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(kHelpButton, BN_CLICKED)});
  EXPECT_EQ(GetFocus(), Item(kHelpButton));
  commands.clear();
  // The button is tried both by message and by mouse, since each could get past the disabled state
  // on its own.
  EnableWindow(Item(IDCANCEL), FALSE);
  SendMessage(Item(IDCANCEL), BM_CLICK, 0, 0);
  ClickControl(Item(IDCANCEL));
  PumpMessages();
  EXPECT_TRUE(commands.empty());
}

TEST_F(CustomControlsTest, DefaultLookFollowsTheFocusAndEnterPressesTheFocusedButton) {
  // Asks the control itself, since the answer changes with the focus while the template's style is
  // the same for all three buttons.
  auto is_default = [this](int id) { return (SendMessage(Item(id), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0; };
  // With the focus in a field, "&Ok" is the default, although all three carry the default style.
  EXPECT_EQ(GetFocus(), Item(kFileField));
  EXPECT_TRUE(is_default(IDOK));
  EXPECT_FALSE(is_default(kHelpButton));
  EXPECT_FALSE(is_default(IDCANCEL));
  // The field has the focus, so Enter falls to the default button.
  PressKey(VK_RETURN);
  PumpMessages();
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(IDOK, BN_CLICKED)});

  commands.clear();
  // With TRUE as the last argument, the first one is the handle of the control to focus, not a
  // direction.
  SendMessage(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kHelpButton)), TRUE);
  EXPECT_TRUE(is_default(kHelpButton));
  EXPECT_FALSE(is_default(IDOK));
  PressKey(VK_RETURN);
  PumpMessages();
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(kHelpButton, BN_CLICKED)});
}

TEST_F(CustomControlsTest, RadioButtonsCheckOneOfTheirGroupAndCarryItsTabStop) {
  // The template checks neither button, so the test sets a known start.
  CheckRadioButton(dialog_, kCrypt, kDeCrypt, kCrypt);
  auto checked = [this](int id) { return SendMessage(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
  auto tab_stop = [this](int id) { return (GetWindowLong(Item(id), GWL_STYLE) & WS_TABSTOP) != 0; };
  EXPECT_TRUE(checked(kCrypt));
  EXPECT_TRUE(tab_stop(kCrypt));
  // Both radio buttons have WS_TABSTOP in the template, so its absence here shows that checking
  // the other one removed it.
  EXPECT_FALSE(tab_stop(kDeCrypt));

  ClickControl(Item(kDeCrypt));
  PumpMessages();
  EXPECT_TRUE(checked(kDeCrypt));
  EXPECT_FALSE(checked(kCrypt));
  EXPECT_TRUE(tab_stop(kDeCrypt));
  EXPECT_FALSE(tab_stop(kCrypt));
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(kDeCrypt, BN_CLICKED)});

  // Tab from the last button reaches the checked radio button only, and goes on to the first field.
  SendMessage(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDCANCEL)), TRUE);
  // "Crypt" comes first in the template but has lost its tab stop with its check, so Tab passes it
  // by.
  PressKey(VK_TAB);
  PumpMessages();
  EXPECT_EQ(GetFocus(), Item(kDeCrypt));
  // Nothing after the radio buttons has a tab stop, so the search wraps round to the start of the
  // dialog.
  PressKey(VK_TAB);
  PumpMessages();
  EXPECT_EQ(GetFocus(), Item(kFileField));
}

TEST_F(CustomControlsTest, ArrowKeysMoveTheCheckWithinTheGroupPastTheShadeLine) {
  CheckRadioButton(dialog_, kCrypt, kDeCrypt, kCrypt);
  SendMessage(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kCrypt)), TRUE);
  // The group runs from "Crypt" up to the next control with WS_GROUP, the last static, so the
  // arrows move among two radio buttons and the shade line.
  PressKey(VK_DOWN);
  PumpMessages();
  EXPECT_EQ(GetFocus(), Item(kDeCrypt));
  EXPECT_EQ(SendMessage(Item(kDeCrypt), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(Item(kCrypt), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  PressKey(VK_DOWN);  // the shade line is in the group, but takes no focus
  PumpMessages();
  EXPECT_EQ(GetFocus(), Item(kCrypt));
  EXPECT_EQ(SendMessage(Item(kCrypt), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(Item(kDeCrypt), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(CustomControlsTest, ShadeLineNeverTakesTheFocus) {
  // The shade line must say that it wants no focus, and a real click below must leave the focus
  // where it was.
  EXPECT_TRUE(SendMessage(Item(kShade), WM_GETDLGCODE, 0, 0) & DLGC_NOFOCUS);
  HWND before = GetFocus();
  ClickControl(Item(kShade));
  PumpMessages();
  EXPECT_EQ(GetFocus(), before);
}

TEST_F(CustomControlsTest, PictureShowsGlyphsTheCheckAndTheTexture) {
  // Checks "DeCrypt" alone, so that "Crypt" can serve as the unchecked counterpart below.
  CheckRadioButton(dialog_, kCrypt, kDeCrypt, kDeCrypt);
  PumpMessages();
  std::filesystem::path path = std::filesystem::path(CUSTOMCTL_PICTURES) / "custom_controls.png";
  std::filesystem::create_directories(path.parent_path());
  // The picture is for people to look at; the counts below read the screen, not this file.
  EXPECT_TRUE(
      testsupport::Screen().WritePng(testsupport::Screen().FindShownWindow(kMainDialog.caption), path.string()));

  EXPECT_GT(CountPixels(Item(IDOK), Greenish), 10) << "a green check";
  EXPECT_GT(CountPixels(Item(IDCANCEL), Reddish), 10) << "a red cross";
  EXPECT_GT(CountPixels(Item(kHelpButton), Bluish), 10) << "a blue question mark";
  // Adding the two counts makes one check of both: the sum is 0 only if neither colour occurs.
  EXPECT_EQ(CountPixels(Item(IDOK), Reddish) + CountPixels(Item(IDOK), Bluish), 0) << "one glyph a button";
  EXPECT_GT(CountPixels(Item(kDeCrypt), Bluish), 4) << "the checked mark";
  EXPECT_EQ(CountPixels(Item(kCrypt), Bluish), 0);
  // The texture runs on under the labels: the light dots show inside a static's rectangle too.
  HWND label = GetWindow(Item(kFileField), GW_HWNDNEXT);
  auto dot = [](uint8_t r, uint8_t g, uint8_t b) { return r == 216 && g == 216 && b == 216; };
  // `label` is the "Dateiname :" static, found as the window after the file field because its id
  // of -1 is not unique.
  EXPECT_GT(CountPixels(label, dot), 10);
  EXPECT_GT(CountPixels(Item(kShade), dot), 0);
}

}  // namespace
