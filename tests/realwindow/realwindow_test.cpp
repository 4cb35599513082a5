// The main dialog in a real window on an X server of its own, typed into and
// clicked as a user would with a German keyboard, and photographed.
#include <cairo.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/realwindow/child_process.h"
#include "tests/realwindow/x_server.h"

namespace {

constexpr int kWaitMs = 10000;

// One "control" line of the dialog program, in pixels relative to the dialog's client area.
struct ControlRect {
  int x = 0, y = 0, width = 0, height = 0;
  std::string Middle() const { return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2); }
};

// Shares one X server among the tests of the suite, while each test starts its own dialog process.
// Suite set-up cannot fail a test by itself here, so it leaves its reason in setup_error_ and
// SetUp fails each test with that text.
class RealWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> missing = XServer::MissingTools();
    if (!missing.empty()) {
      std::string names;
      for (const std::string& tool : missing) names += " " + tool;
      setup_error_ = "missing" + names + ": install xvfb, x11-xkb-utils, xdotool and imagemagick";
      return;
    }
    server_ = new XServer;
    // A server that failed to start is kept all the same, and TearDownTestSuite deletes it.
    if (!server_->ok()) setup_error_ = server_->error();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(setup_error_.empty()) << setup_error_; }

  // Starts the dialog and reads what it says about itself up to its first frame.
  std::unique_ptr<ChildProcess> StartDialog() {
    auto app = std::make_unique<ChildProcess>(std::vector<std::string>{REALWINDOW_APP}, server_->Environment());
    std::optional<std::string> ready = app->ReadLineStartingWith("ready", kWaitMs);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. Callers therefore
    // check HasFailure() before they use the result.
    EXPECT_TRUE(ready) << "no first frame; stderr: " << app->ErrorOutput();
    // The program prints its controls before it shows the dialog, so by the time "ready" is read
    // their lines are already in lines().
    for (const std::string& line : app->lines()) {
      std::istringstream in(line);
      std::string word;
      int id;
      ControlRect r;
      // "control 105 20 60 90 18" would store {20, 60, 90, 18} under 105. Other lines drop out:
      // "scale 1" runs out of numbers and "ready window=..." has none after its first word.
      if (in >> word >> id >> r.x >> r.y >> r.width >> r.height && word == "control") controls_[id] = r;
    }
    return app;
  }

  bool Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return server_->Run(args).has_value();
  }

  static XServer* server_;
  static std::string setup_error_;
  // Filled by StartDialog, keyed by control id; fresh for each test, since GoogleTest builds a new
  // fixture object every time.
  std::map<int, ControlRect> controls_;
};

XServer* RealWindowTest::server_ = nullptr;
std::string RealWindowTest::setup_error_;

TEST_F(RealWindowTest, TypedTabbedClickedAndConfirmed) {
  std::unique_ptr<ChildProcess> app = StartDialog();
  ASSERT_FALSE(HasFailure());
  std::optional<std::string> window = server_->FindWindow("VelmarDialog", kWaitMs);
  ASSERT_TRUE(window) << "the dialog's window did not appear";
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", *window}));

  // The focus starts in the file name field. "ü" and "ß" are keys of the
  // German layout; "€" and "@" are AltGr+E and AltGr+Q, never mnemonics.
  ASSERT_TRUE(Xdotool({"type", "--delay", "15", "Grüße"}));
  // ISO_Level3_Shift is the X name of AltGr. With the space, these keys complete the file name to
  // "Grüße €@".
  ASSERT_TRUE(Xdotool({"key", "--delay", "15", "space", "ISO_Level3_Shift+e", "ISO_Level3_Shift+q"}));
  ASSERT_TRUE(Xdotool({"key", "Tab"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "15", "Kö1"}));
  // Checked first because operator[] below would quietly insert an all-zero rectangle for an
  // unknown id and the click would land elsewhere.
  ASSERT_TRUE(controls_.contains(105));
  // With --window the coordinates count from the window's corner, matching the reported ones. The
  // click lands 8 pixels inside the left edge at half height: y 60 and height 18 give 69.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", *window, "--sync", std::to_string(controls_[105].x + 8),
                       std::to_string(controls_[105].y + controls_[105].height / 2), "click", "1"}));
  std::optional<std::string> clicked = app->ReadLineStartingWith("command 105", kWaitMs);
  ASSERT_TRUE(clicked) << "the click on DeCrypt did not arrive";
  // One line proves the typing, the Tab to the key field and the click, because the program reads
  // both fields and the radio button as the command arrives.
  EXPECT_EQ(*clicked, "command 105 file=[Grüße €@] key=[Kö1] mode=decrypt");

  // A picture of the real window, typed text and all, as the test's artefact.
  const std::string shot = std::string(ARTEFACT_DIR) + "/realwindow-main-dialog.png";
  ASSERT_TRUE(server_->Run({"import", "-window", *window, shot})) << "no screenshot";
  cairo_surface_t* picture = cairo_image_surface_create_from_png(shot.c_str());
  // cairo reports an unreadable file through the surface's status, not through a null pointer.
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(picture), 334);
  EXPECT_EQ(cairo_image_surface_get_height(picture), 234);
  cairo_surface_destroy(picture);

  // Enter on a radio button presses "&Ok".
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  // The short prefix accepts whichever command comes next, so a wrong one shows up in the
  // comparison instead of being skipped.
  std::optional<std::string> confirmed = app->ReadLineStartingWith("command", kWaitMs);
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(*confirmed, "command 1 file=[Grüße €@] key=[Kö1] mode=decrypt");
  // A timeout fails here too, since an empty optional does not equal 0.
  EXPECT_EQ(app->WaitForExit(kWaitMs), 0) << app->ErrorOutput();
}

TEST_F(RealWindowTest, AltLetterIsAMnemonicAndTypesNothing) {
  std::unique_ptr<ChildProcess> app = StartDialog();
  ASSERT_FALSE(HasFailure());
  std::optional<std::string> window = server_->FindWindow("VelmarDialog", kWaitMs);
  ASSERT_TRUE(window);
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", *window}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "15", "x"}));
  ASSERT_TRUE(Xdotool({"key", "alt+h"}));
  std::optional<std::string> help = app->ReadLineStartingWith("command", kWaitMs);
  ASSERT_TRUE(help);
  // The file name is still "x", so Alt+H added no letter. The mode is the one the dialog sets when
  // it is initialised.
  EXPECT_EQ(*help, "command 998 file=[x] key=[] mode=crypt");
  // Command 998 leaves the dialog open; Escape sends 2, which closes it and ends the program.
  ASSERT_TRUE(Xdotool({"key", "Escape"}));
  std::optional<std::string> cancelled = app->ReadLineStartingWith("command", kWaitMs);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, "command 2 file=[x] key=[] mode=crypt");
  EXPECT_EQ(app->WaitForExit(kWaitMs), 0) << app->ErrorOutput();
}

// Without a display there is no window, whatever SDL could fall back to.
TEST(NoDisplay, RefusesWithAMessageInsteadOfAnInvisibleWindow) {
  // Every row names all three variables, so a desktop on the test machine cannot leak in; an empty
  // value removes the variable.
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* message;
  } cases[] = {
      {"nothing set",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
       "keine grafische Oberfläche gefunden"},
      {"offscreen asked for",
       {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}},
       "SDL_VIDEODRIVER=offscreen wird nicht unterstützt"},
      {"display that is not there",
       {{"DISPLAY", ":32123"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
       "die grafische Oberfläche lässt sich nicht öffnen"},
      {"compositor that is not there",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "velmar-none"}, {"SDL_VIDEODRIVER", ""}},
       "die grafische Oberfläche lässt sich nicht öffnen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess app({REALWINDOW_APP}, c.environment);
    // Returns as soon as the program exits and its output closes, so the full wait passes only if
    // it hangs.
    EXPECT_FALSE(app.ReadLine(kWaitMs)) << "it said something on standard output";
    EXPECT_EQ(app.WaitForExit(kWaitMs), 1);
    // Read after the exit, when the whole message is already in the pipe.
    EXPECT_NE(app.ErrorOutput().find(c.message), std::string::npos) << app.ErrorOutput();
  }
}

}  // namespace
