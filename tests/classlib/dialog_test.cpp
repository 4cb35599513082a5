/*
 * Checks dialog objects in both forms, modeless through Create and modal through Execute, from the
 * setup of their controls to their end. A message sent with SendMessage has been handled when the
 * call returns, while simulated keys, clicks and drops wait until PumpMessages or a modal loop
 * fetches them. Execute does not return before the dialog ends, so the input for it is queued with
 * WhenIdle first. RecordingDialog keeps what arrived, and the tests compare that with what they
 * sent.
 */
#include "platform/classlib/dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/classlib/error_codes.h"
#include "tests/classlib/class_library_test.h"
#include "tests/support/user_input.h"

namespace {

using testsupport::ClickControl;
using testsupport::PressKey;
using testsupport::PumpMessages;
using testsupport::WhenIdle;

class DialogTest : public ClassLibraryTest {
 protected:
  // A modeless dialog, shown and active, as a main dialog is.
  HWND Open(RecordingDialog& dialog) {
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // a handle.
    EXPECT_TRUE(dialog.Create());
    ShowWindow(dialog.HWindow, SW_SHOWNORMAL);
    PumpMessages();
    return dialog.HWindow;
  }
};

TEST_F(DialogTest, CommandReachesItsHandlerWhateverTheNotificationCode) {
  RecordingDialog dialog(nullptr, kPlainDialogId);
  HWND hwnd = Open(dialog);
  const WORD codes[] = {BN_CLICKED, EN_CHANGE, LBN_DBLCLK, 0xFFFF};
  // MAKEWPARAM puts the control id in the low word and the notification code in the high word. The
  // handler has to be found by the low word alone, and the whole value has to reach it, so that
  // the code can be read back.
  for (WORD code : codes) SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(kMoreButton, code), 0);
  ASSERT_EQ(dialog.more_commands.size(), std::size(codes));
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(HIWORD(dialog.more_commands[i]), codes[i]);

  ClickControl(GetDlgItem(hwnd, kMoreButton));
  PumpMessages();
  // Four commands were sent directly, so the real click has to be the fifth, with BN_CLICKED as
  // its code.
  ASSERT_EQ(dialog.more_commands.size(), std::size(codes) + 1);
  EXPECT_EQ(dialog.more_commands.back(), MAKEWPARAM(kMoreButton, BN_CLICKED));
  EXPECT_TRUE(IsWindow(hwnd)) << "a command of the table is not a default";
}

// Neither the name field nor 777 is in the dialog's command table, so both commands have to pass
// without a handler call and without closing the dialog.
TEST_F(DialogTest, CommandWithoutHandlerOrDefaultChangesNothing) {
  RecordingDialog dialog(nullptr, kPlainDialogId);
  HWND hwnd = Open(dialog);
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(kNameField, EN_CHANGE), 0);
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(777, BN_CLICKED), 0);
  EXPECT_TRUE(dialog.more_commands.empty());
  EXPECT_TRUE(IsWindow(hwnd));
}

// One way to close a dialog. The same list runs against modeless and modal dialogs, which have to
// react differently. Escape and the desktop's close request ignore the handle and go through the
// input of the desktop, so the dialog has to be active.
struct CloseCase {
  const char* name;
  std::function<void(HWND)> act;
};

const CloseCase kCloseCases[] = {
    {"IdCancelCommand", [](HWND d) { SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
    {"CancelButton", [](HWND d) { ClickControl(GetDlgItem(d, IDCANCEL)); }},
    {"Escape", [](HWND) { PressKey(VK_ESCAPE); }},
    {"CloseCommand", [](HWND d) { SendMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"DesktopCloseButton", [](HWND) { testsupport::Screen().PushCloseRequest(); }},
};

class ModelessCloseTest : public DialogTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ModelessCloseTest, DestroysTheDialogAtOnce) {
  RecordingDialog dialog(nullptr, kPlainDialogId);
  HWND hwnd = Open(dialog);
  GetParam().act(hwnd);
  PumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
  // The object outlives its window here, and it must not keep the handle of a window that is gone.
  EXPECT_EQ(dialog.HWindow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, ModelessCloseTest, testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ModalEndTest : public DialogTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ModalEndTest, EndsWithIdCancel) {
  RecordingDialog owner(nullptr, kPlainDialogId);
  HWND owner_window = Open(owner);
  RecordingDialog dialog(&owner, kPlainDialogId);
  bool owner_disabled = false;
  // dialog has no window until Execute creates it, so its handle is read inside the step and not
  // captured beforehand.
  WhenIdle([&] {
    owner_disabled = !IsWindowEnabled(owner_window);
    GetParam().act(dialog.HWindow);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(IsWindowEnabled(owner_window));
  EXPECT_TRUE(IsWindow(owner_window)) << "only the modal dialog ends";
}

INSTANTIATE_TEST_SUITE_P(Ways, ModalEndTest, testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, OkEndsAModalDialogWithIdOk) {
  // The two lambdas have different types; wrapping them in std::function gives the braced list a
  // single element type.
  for (const auto& act : {std::function<void()>([] { PressKey(VK_RETURN); }),
                          std::function<void()>([] { ClickControl(GetDlgItem(GetActiveWindow(), IDOK)); })}) {
    RecordingDialog dialog(nullptr, kPlainDialogId);
    WhenIdle(act);
    EXPECT_EQ(dialog.Execute(), IDOK);
  }
}

// InitControls itself records whether the controls exist and whether the window is visible,
// because neither can be told afterwards. Both ways of opening a dialog have to keep this order,
// so that controls are filled before the user sees them.
TEST_F(DialogTest, InitControlsRunsOnceWithTheControlsBeforeTheDialogIsShown) {
  RecordingDialog modeless(nullptr, kPlainDialogId);
  Open(modeless);
  EXPECT_EQ(modeless.init_calls, 1);
  EXPECT_TRUE(modeless.controls_at_init);
  EXPECT_FALSE(modeless.visible_at_init);

  RecordingDialog modal(nullptr, kPlainDialogId);
  WhenIdle([] { PressKey(VK_ESCAPE); });
  modal.Execute();
  EXPECT_EQ(modal.init_calls, 1);
  EXPECT_TRUE(modal.controls_at_init);
  EXPECT_FALSE(modal.visible_at_init);
}

class NamedClassDialog : public RecordingDialog {
 public:
  using RecordingDialog::RecordingDialog;
  void GetWindowClass(WNDCLASS& wc) override {
    // The base fills the whole record first and only the cursor is replaced, so the window
    // procedure stays that of the dialog class, which the test below compares.
    TDialog::GetWindowClass(wc);
    wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
  }
  LPCSTR GetClassName() override { return "TestDialogClass"; }
};

TEST_F(DialogTest, DescribedClassIsRegisteredBeforeTheDialogIsCreated) {
  WNDCLASS info;
  // The class must be unknown at first, or finding it after the dialog is opened would prove
  // nothing.
  ASSERT_FALSE(GetClassInfo(nullptr, "TestDialogClass", &info));
  NamedClassDialog dialog(nullptr, kPlainDialogId);
  HWND hwnd = Open(dialog);
  ASSERT_TRUE(GetClassInfo(nullptr, "TestDialogClass", &info));
  EXPECT_EQ(info.hCursor, LoadCursor(nullptr, IDC_WAIT));
  WNDCLASS dialog_class;
  ASSERT_TRUE(GetClassInfo(nullptr, kDialogClassName, &dialog_class));
  EXPECT_EQ(info.lpfnWndProc, dialog_class.lpfnWndProc) << "the dialog defaults";
  // The window still takes the class its template names.
  char class_name[32];
  GetClassName(hwnd, class_name, sizeof class_name);
  EXPECT_STREQ(class_name, kDialogClassName);
}

TEST_F(DialogTest, MainWindowDestroyedPostsTheQuitMessageWithTheStatus) {
  // Allocated with new because it is handed to app_ as the main window; the second dialog is not
  // handed over and can live on the stack.
  auto* main = new RecordingDialog(nullptr, kPlainDialogId);
  app_.MainWindow = main;
  Open(*main);
  // Set before the window is destroyed, as the quit message carries the status of that moment: 3
  // here, which the pump returns.
  app_.Status = 3;
  DestroyWindow(main->HWindow);
  EXPECT_EQ(PumpMessages(), 3);

  RecordingDialog other(nullptr, kPlainDialogId);
  DestroyWindow(Open(other));
  EXPECT_EQ(PumpMessages(), std::nullopt) << "only the main window ends the loop";
}

TEST_F(DialogTest, OtherMessagesReachTheHookWithTheirResult) {
  RecordingDialog dialog(nullptr, kPlainDialogId);
  HWND hwnd = Open(dialog);
  // The hook writes 4242 into the message record and returns TRUE, and the sender has to get that
  // value and not the TRUE.
  EXPECT_EQ(SendMessage(hwnd, kQuestion, 0, 0), kAnswer);
  testsupport::Screen().PushFileDrop("/daten/Brief.txt", 20, 20);
  PumpMessages();
  EXPECT_EQ(dialog.dropped, std::vector<std::string>{"/daten/Brief.txt"});
}

// Create can only say that it failed, so the reason is left in Status. Execute returns the reason
// as well, in place of the id of a button.
TEST_F(DialogTest, TemplateThatCannotBeCreatedLeavesANegativeStatus) {
  RecordingDialog modeless(nullptr, kMissingDialogId);
  EXPECT_FALSE(modeless.Create());
  EXPECT_EQ(modeless.Status, EM_INVALIDWINDOW);

  RecordingDialog modal(nullptr, kCustomDialogId);  // its class is not registered
  EXPECT_EQ(modal.Execute(), EM_INVALIDWINDOW);
  EXPECT_EQ(modal.Status, EM_INVALIDWINDOW);
}

TEST_F(DialogTest, DeletingTheObjectDestroysItsWindow) {
  auto* dialog = new RecordingDialog(nullptr, kPlainDialogId);
  HWND hwnd = Open(*dialog);
  // Focus is put on a child, so that the deletion also has to cope with a focused control. The
  // pump at the end delivers what is still queued, none of which may reach the freed object.
  SetFocus(GetDlgItem(hwnd, kNameField));
  delete dialog;
  EXPECT_FALSE(IsWindow(hwnd));
  PumpMessages();
}

}  // namespace
