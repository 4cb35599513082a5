// The program on a Wayland desktop, as on X11: the dialog appears at its
// size, floating on a tiling compositor, and typing and Enter transform the
// file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/program_run.h"
#include "tests/e2e/sway_server.h"
#include "tests/realwindow/child_process.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace fs = std::filesystem;

namespace {

// What sway's tree says of the window with this title: its kind of node and
// the size of its content, or nothing while there is no such window.
struct SwayWindow {
  std::string type;
  int width = 0, height = 0;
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

TEST(Wayland, TheDialogFloatsAtItsSizeAndTypingAndEnterTransformTheFile) {
  std::vector<std::string> missing = SwayServer::MissingTools();
  ASSERT_TRUE(missing.empty()) << "missing " << missing.front() << ": install sway, wtype and grim";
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

// A dense output: the program draws every pixel twice, and the compositor
// still sees the dialog at its size.
TEST(Wayland, TheOutputsScaleIsTheProgramsScale) {
  for (int output_scale : {1, 2}) {
    SCOPED_TRACE(output_scale);
    SwayServer sway(output_scale);
    ASSERT_TRUE(sway.ok()) << sway.error();
    ChildProcess app({REALWINDOW_APP}, sway.ProgramEnvironment());
    std::optional<std::string> scale = app.ReadLineStartingWith("scale", 10000);
    ASSERT_TRUE(scale) << app.ErrorOutput();
    EXPECT_EQ(*scale, "scale " + std::to_string(output_scale));
    std::optional<SwayWindow> main = WaitForWindow(sway, "VelmarDialog");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->type, "floating_con");
    EXPECT_EQ(main->width, 334);
    EXPECT_EQ(main->height, 234);
  }
}

}  // namespace
