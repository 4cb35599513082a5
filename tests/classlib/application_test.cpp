/*
 * Drives the application object through its message loop, its start failures and the running of
 * modal dialogs. Run and ExecDialog return only when their loop has ended, so a test queues its
 * steps with WhenIdle beforehand; the steps then run from inside the loop, and one of them has to
 * end it. What a step sees is stored in locals captured by reference and checked after the return,
 * when the windows may be gone. The loop tests build their own application with a chosen main
 * window, while the ExecDialog tests use the shared one with a main dialog already open.
 */
#include "platform/classlib/application.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/classlib/error_codes.h"
#include "tests/classlib/class_library_test.h"
#include "tests/support/user_input.h"

namespace {

using testsupport::PressKey;
using testsupport::WhenIdle;

// An application whose main window comes from the test, and which counts
// what the library calls.
class TestApplication : public TApplication {
 public:
  TestApplication(HINSTANCE prev_instance, int cmd_show, std::function<TWindowsObject*()> make_main)
      : TApplication("Testprogramm", TestModule(), prev_instance, command_line_, cmd_show),
        make_main_(std::move(make_main)) {}

  void InitApplication() override { ++first_instance_calls; }
  // The factory may return null; the NoObject start failure relies on that.
  void InitMainWindow() override { MainWindow = make_main_(); }
  // The count goes up before on_idle runs, so the callback sees the number of the current call, 1
  // on the first.
  void IdleAction() override {
    ++idle_calls;
    if (on_idle) on_idle();
  }

  int first_instance_calls = 0;
  int idle_calls = 0;
  std::function<void()> on_idle;

 private:
  char command_line_[1] = "";
  std::function<TWindowsObject*()> make_main_;
};

// Returns a factory and not a dialog, because the object has to be made when InitMainWindow asks
// for it, inside Run. The template id is captured by value, so the factory can outlive this call,
// as it does in the parameter lists below.
std::function<TWindowsObject*()> MainOn(int template_id) {
  return [template_id] { return new RecordingDialog(nullptr, template_id); };
}

// Gives null as long as there is no main window object, so a step can call it at any point of a
// run.
HWND MainWindowOf(const TApplication& app) { return app.MainWindow != nullptr ? app.MainWindow->HWindow : nullptr; }

// Has no application of its own: these tests vary the show command, the earlier instance and the
// main window, which are fixed when the application is constructed.
class ApplicationTest : public testsupport::DesktopTest {};

TEST_F(ApplicationTest, RunShowsTheMainDialogAndEscapeEndsItWithStatusZero) {
  TestApplication app(nullptr, SW_SHOWNORMAL, MainOn(kPlainDialogId));
  HWND main = nullptr;
  bool visible = false, focus_on_first_tab_stop = false;
  // Visibility and focus are read before Escape is pressed, since the dialog does not survive the
  // key. The handle is kept as well, so that IsWindow can be asked about it after Run.
  WhenIdle([&] {
    main = MainWindowOf(app);
    visible = IsWindowVisible(main) != FALSE;
    focus_on_first_tab_stop = GetFocus() == GetDlgItem(main, kNameField);
    PressKey(VK_ESCAPE);
  });
  app.Run();
  EXPECT_EQ(app.Status, 0);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(focus_on_first_tab_stop);
  EXPECT_FALSE(IsWindow(main));
}

TEST_F(ApplicationTest, IdleHookRunsWheneverNothingIsWaiting) {
  TestApplication app(nullptr, SW_SHOWNORMAL, MainOn(kPlainDialogId));
  // No input at all: a loop that waited for some would never end.
  app.on_idle = [&] {
    // The third call posts the quit message, and the count must still be 3 after Run: the loop may
    // not go idle once more before it takes the message.
    if (app.idle_calls == 3) PostQuitMessage(0);
  };
  app.Run();
  EXPECT_EQ(app.idle_calls, 3);
  EXPECT_EQ(app.Status, 0);
}

TEST_F(ApplicationTest, ShowCommandDecidesHowTheMainDialogIsFirstShown) {
  for (int show : {SW_SHOWNORMAL, SW_HIDE}) {
    TestApplication app(nullptr, show, MainOn(kPlainDialogId));
    bool visible = false;
    // DestroyWindow ends both runs without a key press, which a hidden dialog might not have the
    // focus to receive.
    WhenIdle([&] {
      visible = IsWindowVisible(MainWindowOf(app)) != FALSE;
      DestroyWindow(MainWindowOf(app));
    });
    app.Run();
    EXPECT_EQ(visible, show != SW_HIDE) << show;
    EXPECT_EQ(app.Status, 0);
  }
}

// The quit message is posted without closing the dialog, so the loop has to end on the message
// alone. The code -7 differs from the status 0 of a normal end, which shows that it was passed on.
TEST_F(ApplicationTest, QuitMessageEndsTheLoopWithItsCodeAsStatus) {
  TestApplication app(nullptr, SW_SHOWNORMAL, MainOn(kPlainDialogId));
  WhenIdle([] { PostQuitMessage(-7); });
  app.Run();
  EXPECT_EQ(app.Status, -7);
  EXPECT_TRUE(IsWindow(MainWindowOf(app))) << "the main dialog goes with the application object";
}

TEST_F(ApplicationTest, FirstInstanceHookOnlyWithoutAnEarlierCopy) {
  for (bool earlier_copy : {false, true}) {
    // The module handle only serves as a previous instance that is not null; no second copy runs.
    TestApplication app(earlier_copy ? TestModule() : nullptr, SW_SHOWNORMAL, MainOn(kPlainDialogId));
    WhenIdle([] { PressKey(VK_ESCAPE); });
    app.Run();
    EXPECT_EQ(app.first_instance_calls, earlier_copy ? 0 : 1);
  }
}

TEST_F(ApplicationTest, LoopOffersKeysToTheMainDialogsKeyboardHandling) {
  TestApplication app(nullptr, SW_SHOWNORMAL, MainOn(kPlainDialogId));
  bool tab_reached_ok = false;
  int more_clicks = 0;
  // Each key has a step of its own, because a pressed key takes effect only when the loop has
  // handled it. Focus starts on the name field, Tab moves it to OK, which the second step checks,
  // and the third step counts the click that Alt+M caused.
  WhenIdle([] { PressKey(VK_TAB); });
  WhenIdle([&] {
    tab_reached_ok = GetFocus() == GetDlgItem(MainWindowOf(app), IDOK);
    PressKey('M', testsupport::kAlt);  // "&Mehr"
  });
  WhenIdle([&] {
    // The cast holds because MainOn makes nothing but RecordingDialog objects.
    more_clicks = static_cast<int>(static_cast<RecordingDialog*>(app.MainWindow)->more_commands.size());
    PressKey(VK_ESCAPE);
  });
  app.Run();
  EXPECT_TRUE(tab_reached_ok);
  EXPECT_EQ(more_clicks, 1);
}

// One reason why the main window cannot be made. reported_code is the code shown in the error box;
// the status of the application is EM_INVALIDMAINWINDOW whatever the cause.
struct StartFailure {
  const char* name;
  std::function<TWindowsObject*()> make_main;
  int reported_code;
};

class StartFailureTest : public ApplicationTest, public testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, ReportsTheFailureAndEndsWithANegativeStatusWithoutTheLoop) {
  TestApplication app(nullptr, SW_SHOWNORMAL, GetParam().make_main);
  std::string caption, text;
  // The error box waits for an answer inside Run, so this step has to be queued first. Enter picks
  // Yes, and even then the run has to end, since there is no main window to go on with.
  WhenIdle([&] { text = ReadAndAnswerMessageBox(&caption); });
  app.Run();
  EXPECT_EQ(caption, "Testprogramm");
  EXPECT_NE(text.find("Code " + std::to_string(GetParam().reported_code)), std::string::npos) << text;
  EXPECT_NE(text.find("Fortfahren?"), std::string::npos) << text;
  EXPECT_LT(app.Status, 0);
  EXPECT_EQ(app.Status, EM_INVALIDMAINWINDOW);
  // The object that could not be created must not stay behind as the main window.
  EXPECT_EQ(app.MainWindow, nullptr);
  EXPECT_EQ(app.idle_calls, 0) << "the loop was entered";
}

// The first two causes fail when the window is created and report EM_INVALIDWINDOW; a factory that
// returns null is reported as EM_OUTOFMEMORY.
INSTANTIATE_TEST_SUITE_P(Causes, StartFailureTest,
                         testing::Values(StartFailure{"ClassNotRegistered", MainOn(kCustomDialogId), EM_INVALIDWINDOW},
                                         StartFailure{"NoSuchTemplate", MainOn(kMissingDialogId), EM_INVALIDWINDOW},
                                         StartFailure{"NoObject", [] { return nullptr; }, EM_OUTOFMEMORY}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens the main dialog directly, without Run, so that a test can call ExecDialog itself. main_ is
// a second pointer to the object handed to app_, and the fixture does not delete it. The messages
// of the opening are pumped here, so that a test starts from a settled desktop.
class ExecDialogTest : public ClassLibraryTest {
 protected:
  void SetUp() override {
    main_ = new RecordingDialog(nullptr, kPlainDialogId);
    app_.MainWindow = main_;
    ASSERT_TRUE(main_->Create());
    ShowWindow(main_->HWindow, SW_SHOWNORMAL);
    testsupport::PumpMessages();
  }
  RecordingDialog* main_ = nullptr;
};

TEST_F(ExecDialogTest, RunsTheDialogOwnedByTheMainDialogAndFreesIt) {
  struct Case {
    unsigned key;
    int end_code;
  };
  for (Case c : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
    bool destroyed = false, main_disabled = false;
    HWND owner = nullptr;
    // Runs in the loop of the modal dialog, which is the active window then. The disabled state
    // has to be read here, because the main dialog is enabled again by the time ExecDialog
    // returns.
    WhenIdle([&] {
      main_disabled = !IsWindowEnabled(main_->HWindow);
      owner = GetParent(GetActiveWindow());
      PressKey(c.key);
    });
    // The dialog is freed before this returns, so its destructor reports through a flag that
    // belongs to the test.
    EXPECT_EQ(app_.ExecDialog(new RecordingDialog(nullptr, kPlainDialogId, &destroyed)), c.end_code);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(main_disabled);
    EXPECT_EQ(owner, main_->HWindow);
    EXPECT_TRUE(IsWindowEnabled(main_->HWindow));
  }
}

// One way a dialog cannot be run. The code shown to the user and the value returned to the caller
// are kept apart because they can differ: a missing object reports EM_OUTOFMEMORY but returns
// IDCANCEL.
struct RunFailure {
  const char* name;
  std::function<TWindowsObject*(bool* destroyed)> make;
  int reported_code;
  int result;
};

class ExecDialogFailureTest : public ExecDialogTest, public testing::WithParamInterface<RunFailure> {};

TEST_P(ExecDialogFailureTest, ReportsTheDialogThatCannotBeRun) {
  bool destroyed = false;
  std::string caption, text;
  WhenIdle([&] { text = ReadAndAnswerMessageBox(&caption); });
  TWindowsObject* dialog = GetParam().make(&destroyed);
  EXPECT_EQ(app_.ExecDialog(dialog), GetParam().result);
  EXPECT_EQ(caption, "Testprogramm");
  EXPECT_NE(text.find("Code " + std::to_string(GetParam().reported_code)), std::string::npos) << text;
  // The pointer is only compared with null here, as the object is gone. For the NoObject case
  // there was nothing to free, so the flag has to stay false.
  EXPECT_EQ(destroyed, dialog != nullptr) << "the runner frees the object";
  EXPECT_TRUE(IsWindowEnabled(main_->HWindow));
  // PumpMessages gives the code of a quit message it meets, or nullopt when there was none. Enter
  // chose Yes, so none may be waiting.
  EXPECT_EQ(testsupport::PumpMessages(), std::nullopt) << "going on after Yes";
}

INSTANTIATE_TEST_SUITE_P(Causes, ExecDialogFailureTest,
                         testing::Values(RunFailure{"NoObject", [](bool*) -> TWindowsObject* { return nullptr; },
                                                    EM_OUTOFMEMORY, IDCANCEL},
                                         RunFailure{"FailedObject",
                                                    [](bool* destroyed) -> TWindowsObject* {
                                                      auto* dialog =
                                                          new RecordingDialog(nullptr, kPlainDialogId, destroyed);
                                                      // The object is marked as failed before it is run,
                                                      // although its template exists. It gives IDCANCEL
                                                      // like a missing object, whereas a dialog that fails
                                                      // while being created gives the error code itself.
                                                      dialog->Status = EM_INVALIDCHILD;
                                                      return dialog;
                                                    },
                                                    EM_INVALIDCHILD, IDCANCEL},
                                         RunFailure{"NoSuchTemplate",
                                                    [](bool* destroyed) -> TWindowsObject* {
                                                      return new RecordingDialog(nullptr, kMissingDialogId, destroyed);
                                                    },
                                                    EM_INVALIDWINDOW, EM_INVALIDWINDOW}),
                         [](const auto& info) { return std::string(info.param.name); });

// Answering No makes Error return false and post a quit message with the code, which the pump then
// finds. Answering Yes returns true and posts nothing.
TEST_F(ExecDialogTest, AnsweringNoInTheErrorBoxEndsTheRunWithTheCode) {
  WhenIdle([] { PressKey('N', testsupport::kAlt); });  // "&Nein"
  EXPECT_FALSE(app_.Error(EM_INVALIDMODULE));
  EXPECT_EQ(testsupport::PumpMessages(), EM_INVALIDMODULE);

  WhenIdle([] { PressKey(VK_RETURN); });  // "&Ja"
  EXPECT_TRUE(app_.Error(EM_INVALIDMODULE));
  EXPECT_EQ(testsupport::PumpMessages(), std::nullopt);
}

}  // namespace
