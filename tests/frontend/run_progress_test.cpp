// The progress of a run as the main dialog shows it, on the headless screen:
// the hook the transform calls between blocks is called here directly, as
// a run of some seconds would call it.
#include "frontend/run_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "frontend/cipher_app.h"
#include "frontend/progress_bar.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/library.h"
#include "resources/program_resources.h"
#include "tests/support/cipher_support.h"
#include "tests/support/desktop.h"
#include "tests/support/user_input.h"

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// Longer than the hook's pause between two looks at the windows.
constexpr auto kNextLook = 60ms;
// Longer than a run lasts before its progress window shows.
constexpr auto kLongRun = 550ms;
// Reports count thousandths of a file of a thousand of these.
constexpr int64_t kMiB = 1 << 20;

class RunProgressTest : public DesktopTest {
 protected:
  void SetUp() override {
    controls_ = LoadLibrary("BWCC.DLL");
    ASSERT_GE(reinterpret_cast<uintptr_t>(controls_), kLibraryHandleMin);
    char no_arguments[] = "";
    app_ = std::make_unique<TCipherApp>("MyApp", RegisterModuleResources(&ProgramResources()), nullptr, no_arguments,
                                        SW_SHOWNORMAL);
    app_->InitInstance();
    ASSERT_EQ(app_->Status, 0);
    main_ = app_->MainWindow->HWindow;
    PumpMessages();
    // As the dialog starts a run: the wait cursor, the mouse captured.
    SetCapture(main_);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }

  void TearDown() override {
    progress_.reset();
    app_.reset();
    if (reinterpret_cast<uintptr_t>(controls_) >= kLibraryHandleMin) FreeLibrary(controls_);
  }

  void StartRun() {
    progress_ = std::make_unique<TRunProgress>(static_cast<TDialog*>(app_->MainWindow), "/daten/Bericht 2026.txt");
  }

  // One call of the hook, after the pause that lets it look at the windows.
  bool Report(TransformStage stage, int64_t thousandths, int64_t extra_bytes = 0) {
    std::this_thread::sleep_for(kNextLook);
    return TransformProgress(stage, thousandths * kMiB + extra_bytes, 1000 * kMiB);
  }

  // The run has lasted long enough for its progress window, which is open.
  HWND LongRun() {
    std::this_thread::sleep_for(kLongRun);
    EXPECT_TRUE(TransformProgress(TransformStage::Copy, 100 * kMiB, 1000 * kMiB));
    EXPECT_NE(progress_->Window(), nullptr);
    return progress_->Window() != nullptr ? progress_->Window()->HWindow : nullptr;
  }

  std::string Text(HWND window, int id) { return WindowText(GetDlgItem(window, id)); }
  bool Shown(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)) != FALSE; }

  // The program's start looks at the records of interrupted runs: the test's
  // own, empty ones, not the user's, whose offer would wait for an answer.
  cipher_test::ScratchDir scratch_;
  HINSTANCE controls_ = nullptr;
  std::unique_ptr<TCipherApp> app_;
  std::unique_ptr<TRunProgress> progress_;
  HWND main_ = nullptr;
};

TEST_F(RunProgressTest, AShortRunShowsNoWindowAndTheDialogTakesNoInput) {
  StartRun();
  ASSERT_NE(TransformProgress, nullptr);
  ASSERT_NE(WhileWaitingForDisk, nullptr);
  SetFocus(GetDlgItem(main_, kFileNameField));
  TypeText("x");
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(Report(TransformStage::Copy, 500));
  EXPECT_TRUE(Report(TransformStage::Rewrite, 500));
  EXPECT_EQ(progress_->Window(), nullptr);
  EXPECT_EQ(FindTopLevel("Fortschritt"), nullptr);
  EXPECT_EQ(WindowText(GetDlgItem(main_, kFileNameField)), "") << "typing reaches no field while busy";
  EXPECT_TRUE(IsWindow(main_)) << "Escape does not close the dialog mid-run";
  EXPECT_EQ(Screen().CurrentCursor(), screen::Cursor::Wait);

  progress_.reset();
  EXPECT_EQ(TransformProgress, nullptr);
  EXPECT_EQ(WhileWaitingForDisk, nullptr);
  PumpMessages();
  EXPECT_EQ(WindowText(GetDlgItem(main_, kFileNameField)), "") << "nor afterwards";
}

TEST_F(RunProgressTest, ALongRunShowsTheFileAndTheShareAndAbbrechenStopsTheCopy) {
  StartRun();
  HWND window = LongRun();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, FindTopLevel("Fortschritt"));
  EXPECT_EQ(GetParent(window), main_) << "owned by the main dialog";
  EXPECT_FALSE(IsWindowEnabled(main_));
  EXPECT_TRUE(Screen().Window(Screen().FindShownWindow("Fortschritt"))->modal) << "to the desktop, a modal dialog";
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(GetCapture(), main_) << "the run's capture stays";
  EXPECT_EQ(Text(window, kProgressFileName), "Bericht 2026.txt");
  EXPECT_TRUE(Shown(window, kProgressCopyNote));
  EXPECT_FALSE(Shown(window, kProgressRewriteNote));

  // The copy is the first half of the run.
  EXPECT_TRUE(Report(TransformStage::Copy, 740));
  EXPECT_EQ(Text(window, kProgressShare), "37 %");
  EXPECT_EQ(SendDlgItemMessage(window, kProgressBar, PBM_GETSHARE, 0, 0), 370);

  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));
  ClickControl(GetDlgItem(window, IDCANCEL));
  EXPECT_FALSE(Report(TransformStage::Copy, 760)) << "Abbrechen stops the copy";
  EXPECT_TRUE(IsWindow(window)) << "the window stays until the run is over";

  progress_.reset();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_EQ(GetActiveWindow(), main_);
}

TEST_F(RunProgressTest, EscapeAndTheCloseCommandStopTheCopyAsAbbrechenDoes) {
  for (bool by_escape : {true, false}) {
    SCOPED_TRACE(by_escape ? "Escape" : "close command");
    StartRun();
    HWND window = LongRun();
    ASSERT_NE(window, nullptr);
    if (by_escape)
      PressKey(VK_ESCAPE);
    else
      Screen().PushCloseRequest(Screen().FindShownWindow("Fortschritt"));
    // A few blocks on from the last look the clock is not even read.
    EXPECT_TRUE(Report(TransformStage::Copy, 100, 64 * 1024));
    EXPECT_TRUE(Screen().HasPendingInput());
    EXPECT_FALSE(Report(TransformStage::Copy, 200));
    EXPECT_TRUE(IsWindow(window));
    progress_.reset();
  }
}

TEST_F(RunProgressTest, OnceTheCopyIsCompleteAbbrechenIsNoLongerOffered) {
  StartRun();
  HWND window = LongRun();
  ASSERT_NE(window, nullptr);
  // The last block of the copy; then the wait for the disk before the rewrite.
  EXPECT_TRUE(Report(TransformStage::Copy, 1000));
  EXPECT_EQ(Text(window, kProgressShare), "50 %");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));
  PressKey(VK_ESCAPE);
  std::this_thread::sleep_for(kNextLook);
  WhileWaitingForDisk();
  EXPECT_FALSE(progress_->Window()->CancelRequested());
}

TEST_F(RunProgressTest, TheRewriteSaysItCannotBeStoppedAndIsNot) {
  StartRun();
  HWND window = LongRun();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Report(TransformStage::Rewrite, 500));
  EXPECT_EQ(Text(window, kProgressShare), "75 %");
  EXPECT_FALSE(Shown(window, kProgressCopyNote));
  EXPECT_TRUE(Shown(window, kProgressRewriteNote));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));

  PressKey(VK_ESCAPE);
  Screen().PushCloseRequest(Screen().FindShownWindow("Fortschritt"));
  EXPECT_TRUE(Report(TransformStage::Rewrite, 900));
  EXPECT_TRUE(Report(TransformStage::Rewrite, 1000));
  EXPECT_FALSE(progress_->Window()->CancelRequested());
  EXPECT_EQ(Text(window, kProgressShare), "100 %");

  // While the rewritten file is made durable, which can take seconds, the
  // windows live on.
  Screen().PushCloseRequest(Screen().FindShownWindow("Fortschritt"));
  std::this_thread::sleep_for(kNextLook);
  WhileWaitingForDisk();
  EXPECT_FALSE(Screen().HasPendingInput());
  EXPECT_EQ(Text(window, kProgressShare), "100 %");
}

// Finishing an interrupted run checks the key against the data before it
// rewrites the file; the window says so, one note of its stage at a time, and
// the check, which writes nothing, may be stopped as a copy may.
TEST_F(RunProgressTest, FinishingARunSaysTheKeyIsCheckedAndThenTheFileRewritten) {
  StartRun();
  HWND window = LongRun();
  ASSERT_NE(window, nullptr);
  struct Step {
    TransformStage stage;
    int shown_note;
  } steps[] = {{TransformStage::Check, kProgressCheckNote}, {TransformStage::Rewrite, kProgressRewriteNote}};
  for (const Step& step : steps) {
    EXPECT_TRUE(Report(step.stage, 500));
    for (int note : {kProgressCopyNote, kProgressRewriteNote, kProgressCheckNote})
      EXPECT_EQ(Shown(window, note), note == step.shown_note) << note;
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(window, IDCANCEL)) != FALSE, step.stage == TransformStage::Check);
  }
}

}  // namespace
