// The program on a Wayland desktop, as on X11: the dialog appears at its
// size, floating on a tiling compositor, and typing and Enter transform the
// file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/e2e/program_run.h"
#include "tests/e2e/sway_server.h"
#include "tests/realwindow/child_process.h"
#include "tests/realwindow/x_server.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace fs = std::filesystem;

namespace {

// What sway's tree says of the window with this title: its kind of node and
// the size of its content, or nothing while there is no such window.
struct SwayWindow {
  std::string type;
  std::string shell;  // "xdg_shell" for a native client
  bool focused = false;
  int width = 0, height = 0;
  int x = 0, y = 0, outer_width = 0, outer_height = 0;  // with the compositor's frame
};

int NumberAfter(const std::string& text, size_t from, const std::string& key) {
  size_t at = text.find("\"" + key + "\":", from);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 3);
}

std::optional<SwayWindow> FindWindow(const SwayServer& sway, const std::string& title) {
  std::optional<std::string> tree = sway.Run({"swaymsg", "-r", "-t", "get_tree"});
  if (!tree) return std::nullopt;
  size_t name = tree->find("\"name\": \"" + title + "\"");
  if (name == std::string::npos) return std::nullopt;
  // A node's type and rectangles come before its name.
  size_t type = tree->rfind("\"type\": \"", name);
  size_t rect = tree->rfind("\"window_rect\":", name);
  if (type == std::string::npos || rect == std::string::npos) return std::nullopt;
  type += 9;
  SwayWindow window;
  window.type = tree->substr(type, tree->find('"', type) - type);
  window.width = NumberAfter(*tree, rect, "width");
  window.height = NumberAfter(*tree, rect, "height");
  size_t outer = tree->rfind("\"rect\":", name);
  window.x = NumberAfter(*tree, outer, "x");
  window.y = NumberAfter(*tree, outer, "y");
  window.outer_width = NumberAfter(*tree, outer, "width");
  window.outer_height = NumberAfter(*tree, outer, "height");
  size_t focused = tree->rfind("\"focused\": ", name);
  window.focused = focused != std::string::npos && tree->compare(focused + 11, 4, "true") == 0;
  size_t shell = tree->find("\"shell\": \"", name);
  if (shell != std::string::npos) window.shell = tree->substr(shell + 10, tree->find('"', shell + 10) - shell - 10);
  return window;
}

std::optional<SwayWindow> WaitForWindow(const SwayServer& sway, const std::string& title) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::optional<SwayWindow> window = FindWindow(sway, title);
    if ((window && window->width > 0) || std::chrono::steady_clock::now() >= deadline) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A directory the program's user owns, with one file of its own in it.
fs::path OwnedDirectoryWith(const std::string& name, const std::vector<uint8_t>& bytes) {
  char pattern[] = "/tmp/velmar-wayland-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  fs::path dir = pattern;
  cipher_test::WriteBytes(dir / name, bytes);
  if (geteuid() == 0) {
    if (chown(dir.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId) != 0 ||
        chown((dir / name).c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId) != 0)
      return {};
  }
  return dir;
}

// A Wayland session sets DISPLAY as well, for its X server; the program is a
// native client all the same, unless SDL_VIDEODRIVER asks for X11.
TEST(Wayland, ANativeClientWhereX11IsThereTooUnlessX11IsAskedFor) {
  SwayServer sway;
  ASSERT_TRUE(sway.ok()) << sway.error();
  XServer x;
  ASSERT_TRUE(x.ok()) << x.error();
  const fs::path installed = InstallProgramCopy(VELMAR_PROGRAM, true);
  struct Case {
    const char* driver;
    bool on_wayland;
  } cases[] = {{"", true}, {"x11", false}, {"wayland", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    std::map<std::string, std::string> environment = sway.ProgramEnvironment();
    environment["SDL_VIDEODRIVER"] = c.driver;
    environment.erase("DISPLAY");  // the X server's, which the run sets
    ProgramRun run((installed / "velmar").string(), x.display(), "/tmp", {}, environment);
    if (c.on_wayland) {
      std::optional<SwayWindow> main = WaitForWindow(sway, "VelmarDialog");
      ASSERT_TRUE(main) << "not on the Wayland desktop";
      EXPECT_EQ(main->shell, "xdg_shell");
      EXPECT_FALSE(x.FindWindow("VelmarDialog", 300)) << "on X11 as well";
    } else {
      EXPECT_TRUE(x.FindWindow("VelmarDialog", 5000)) << "not on X11";
      EXPECT_FALSE(FindWindow(sway, "VelmarDialog")) << "on the Wayland desktop";
    }
    run.Signal(SIGTERM);
    run.Wait();
  }
  fs::remove_all(installed);
}

// Focusing the main dialog, as a click on it does, while "Crypt" asks for the
// key again: the confirmation comes back on top, and what is typed then goes
// into the field the user sees. As a native client, and as an X client of
// the compositor's X server, whose window manager leaves the owner on top.
TEST(Wayland, AModalDialogComesBackOnTopWhenItsOwnerIsFocused) {
  const std::string confirmation = "Schl\xC3\xBCssel best\xC3\xA4tigen";
  for (bool on_x : {false, true}) {
    SCOPED_TRACE(on_x ? "Xwayland" : "Wayland");
    SwayServer sway(1, on_x);
    ASSERT_TRUE(sway.ok()) << sway.error();
    // wtype's keyboard brings a keymap of its own, which SDL's X11 driver
    // does not follow; on X the keys come through the X server.
    auto type = [&](const std::string& text, bool enter) {
      if (!on_x) {
        std::vector<std::string> argv{"wtype", "-s", "300", text};
        if (enter) argv.insert(argv.end(), {"-k", "Return"});
        return sway.Run(argv).has_value();
      }
      bool typed = text.empty() || sway.RunOnX({"xdotool", "type", "--delay", "40", text}).has_value();
      return typed && (!enter || sway.RunOnX({"xdotool", "key", "Return"}).has_value());
    };
    const std::vector<uint8_t> original = cipher_test::PatternBytes(3000, 5);
    const fs::path dir = OwnedDirectoryWith("brief.txt", original);
    ASSERT_FALSE(dir.empty());
    const fs::path installed = InstallProgramCopy(VELMAR_PROGRAM, true);
    std::map<std::string, std::string> environment = sway.ProgramEnvironment();
    if (on_x) environment.erase("DISPLAY"), environment["SDL_VIDEODRIVER"] = "x11";
    {
      ProgramRun run((installed / "velmar").string(), sway.XDisplay(), dir.string(), {"brief.txt"}, environment);
      std::optional<SwayWindow> main = WaitForWindow(sway, "VelmarDialog");
      ASSERT_TRUE(main);
      EXPECT_EQ(main->shell, on_x ? "xwayland" : "xdg_shell");
      ASSERT_TRUE(type("geheim", true));
      ASSERT_TRUE(WaitForWindow(sway, confirmation)) << "the key was not asked for again";
      ASSERT_TRUE(sway.Run({"swaymsg", "[title=\"^VelmarDialog$\"] focus"}));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_TRUE(type("geheim", false));
      std::optional<SwayWindow> asked = FindWindow(sway, confirmation);
      ASSERT_TRUE(asked);
      EXPECT_TRUE(asked->focused) << "the confirmation is not the focused window";
      main = FindWindow(sway, "VelmarDialog");
      ASSERT_TRUE(main);
      EXPECT_FALSE(main->focused);
      ASSERT_TRUE(type("", true));
      EXPECT_EQ(run.Wait(5000), 0) << "the typed key did not reach the confirmation";
    }
    EXPECT_EQ(cipher_test::ReadBytes(dir / "brief.txt"), oracle::TransformedBytes(original, "geheim"));
    fs::remove_all(dir);
    fs::remove_all(installed);
  }
}

TEST(Wayland, TheDialogFloatsAtItsSizeAndTypingAndEnterTransformTheFile) {
  std::vector<std::string> missing = SwayServer::MissingTools();
  ASSERT_TRUE(missing.empty()) << "missing " << missing.front() << ": install sway, xwayland, wtype, grim and xdotool";
  SwayServer sway;
  ASSERT_TRUE(sway.ok()) << sway.error();

  char pattern[] = "/tmp/velmar-wayland-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::vector<uint8_t> original = cipher_test::PatternBytes(5000, 3);
  cipher_test::WriteBytes(dir / "data.bin", original);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
    ASSERT_EQ(chown((dir / "data.bin").c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
  }
  const fs::path installed = InstallProgramCopy(VELMAR_PROGRAM, true);
  {
    ProgramRun run((installed / "velmar").string(), "", dir.string(), {}, sway.ProgramEnvironment());
    std::optional<SwayWindow> main = WaitForWindow(sway, "VelmarDialog");
    ASSERT_TRUE(main) << "the dialog did not appear";
    EXPECT_EQ(main->type, "floating_con") << "a tiling compositor stretched the dialog";
    EXPECT_EQ(main->width, 334);
    EXPECT_EQ(main->height, 234);
    sway.Run({"grim", VELMAR_ARTEFACT_DIR "/wayland-main-dialog.png"});

    // One keyboard for the whole entry, given time to arrive first: SDL
    // 2.26 can fall over keys that come on the heels of a new keyboard's
    // layout, and loses the first of them. "ü", "ß" and "€" arrive as text.
    ASSERT_TRUE(sway.Run({"wtype", "-s", "300", "data.bin", "-k", "Tab",
                          "Gr\xC3\xBC\xC3\x9F"
                          "e\xE2\x82\xAC",
                          "-k", "Return"}));
    // "Crypt" asks for the key once more.
    ASSERT_TRUE(WaitForWindow(sway, "Schl\xC3\xBCssel best\xC3\xA4tigen")) << "the key was not asked for again";
    ASSERT_TRUE(sway.Run({"wtype", "-s", "300",
                          "Gr\xC3\xBC\xC3\x9F"
                          "e\xE2\x82\xAC",
                          "-k", "Return"}));
    EXPECT_EQ(run.Wait(5000), 0);
  }
  EXPECT_EQ(cipher_test::ReadBytes(dir / "data.bin"), oracle::TransformedBytes(original,
                                                                               "Gr\xFC\xDF"
                                                                               "e\x80"));
  fs::remove_all(dir);
  fs::remove_all(installed);
}

// A dense output: the program draws at the output's scale, and the
// compositor still sees the dialog at its size. sway announces a fractional
// output's scale as the next whole one and reduces what the program drew.
TEST(Wayland, TheOutputsScaleIsTheProgramsScale) {
  struct Case {
    double output_scale;
    const char* program_scale;
    const char* picture;
  } cases[] = {
      {1, "scale 1", "sway-main-dialog-1x.png"},
      {1.5, "scale 2", "sway-main-dialog-1.5x.png"},
      {2, "scale 2", "sway-main-dialog-2x.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output_scale);
    SwayServer sway(c.output_scale);
    ASSERT_TRUE(sway.ok()) << sway.error();
    ChildProcess app({REALWINDOW_APP}, sway.ProgramEnvironment());
    std::optional<std::string> scale = app.ReadLineStartingWith("scale", 10000);
    ASSERT_TRUE(scale) << app.ErrorOutput();
    EXPECT_EQ(*scale, c.program_scale);
    std::optional<SwayWindow> main = WaitForWindow(sway, "VelmarDialog");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->type, "floating_con");
    EXPECT_EQ(main->width, 334);
    EXPECT_EQ(main->height, 234);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string region = std::to_string(main->x) + "," + std::to_string(main->y) + " " +
                               std::to_string(main->outer_width) + "x" + std::to_string(main->outer_height);
    EXPECT_TRUE(sway.Run({"grim", "-g", region, std::string(VELMAR_ARTEFACT_DIR "/") + c.picture}));
  }
}

}  // namespace
