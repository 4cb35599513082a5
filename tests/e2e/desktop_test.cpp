// What the desktop learns from the program's windows, read back as a window
// manager reads it: the icon, the kind of each window, whom it belongs to,
// its placement and size at each scale, and the bell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/e2e/bell_watcher.h"
#include "tests/e2e/program_run.h"
#include "tests/realwindow/child_process.h"
#include "tests/realwindow/x_server.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMainTitle = "VelmarDialog";

std::string Hex(const std::string& decimal_window) {
  std::ostringstream out;
  out << "0x" << std::hex << std::stoul(decimal_window);
  return out.str();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A selection's text as xclip gives it, without the line end the harness
// adds; waited for until it is `expected` (or, without one, until there is
// any), for the program takes its time to read the key that set it.
std::string Selection(const XServer& server, const char* selection, const std::string& expected = "") {
  std::string text;
  for (int waited = 0; waited < 5000; waited += 20) {
    text = server.Run({"xclip", "-o", "-selection", selection}).value_or("");
    if (text.ends_with('\n')) text.pop_back();
    if (expected.empty() ? !text.empty() : text == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return text;
}

// A scratch directory the program, running as an ordinary user, can write.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/velmar-desktop-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    if (geteuid() == 0 && chown(pattern, ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId) != 0) path_.clear();
  }
  ~ScratchDirectory() {
    if (!path_.empty()) fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }
  fs::path File(const std::string& name, const std::vector<uint8_t>& bytes) const {
    fs::path file = path_ / name;
    cipher_test::WriteBytes(file, bytes);
    if (geteuid() == 0 && chown(file.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId) != 0) return {};
    return file;
  }

 private:
  fs::path path_;
};

class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installed_ = InstallProgramCopy(VELMAR_PROGRAM, true); }
  static void TearDownTestSuite() { fs::remove_all(installed_); }

  void Start(const XServer& server, const std::vector<std::string>& arguments = {},
             const std::map<std::string, std::string>& environment = {}) {
    run_ = std::make_unique<ProgramRun>((fs::path(installed_) / "velmar").string(), server.display(),
                                        scratch_.path().string(), arguments, environment);
  }
  static std::string WaitForWindow(const XServer& server, const std::string& title) {
    std::string window = server.FindWindow(title, 5000).value_or("");
    if (!window.empty()) server.Run({"xdotool", "windowfocus", "--sync", window});
    return window;
  }
  static void Keys(const XServer& server, const std::string& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "30"};
    std::istringstream words(keys);
    for (std::string key; words >> key;) argv.push_back(key);
    ASSERT_TRUE(server.Run(argv));
  }
  static void Type(const XServer& server, const std::string& text) {
    ASSERT_TRUE(server.Run({"xdotool", "type", "--delay", "15", "--", text}));
  }
  static std::string Properties(const XServer& server, const std::string& window) {
    return server.Run({"xprop", "-id", window}).value_or("");
  }
  static std::string Geometry(const XServer& server, const std::string& window) {
    std::string out = server.Run({"xdotool", "getwindowgeometry", window}).value_or("");
    size_t at = out.find("Geometry: ");
    return at == std::string::npos ? "" : out.substr(at + 10, out.find('\n', at) - at - 10);
  }

  static fs::path installed_;
  ScratchDirectory scratch_;
  std::unique_ptr<ProgramRun> run_;
};

fs::path DesktopTest::installed_;

TEST_F(DesktopTest, WindowsShowTheIconAndModalDialogsBelongToTheirOwner) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_FALSE(scratch_.File("data.bin", {1, 2, 3}).empty());
  Start(server);
  std::string main = WaitForWindow(server, kMainTitle);
  ASSERT_FALSE(main.empty());
  std::string properties = Properties(server, main);
  // Every size a task bar or switcher asks for, the design size first.
  EXPECT_TRUE(Has(properties, "_NET_WM_ICON(CARDINAL) = \tIcon (32 x 32)")) << properties;
  for (const char* size : {"16 x 16", "24 x 24", "48 x 48", "64 x 64", "128 x 128"})
    EXPECT_TRUE(Has(properties, std::string("Icon (") + size + ")")) << size;
  EXPECT_TRUE(Has(properties, "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL")) << properties;
  EXPECT_FALSE(Has(properties, "WM_TRANSIENT_FOR")) << properties;
  EXPECT_FALSE(Has(properties, "_NET_WM_STATE_MODAL")) << properties;
  EXPECT_TRUE(Has(properties, "program specified location")) << properties;
  EXPECT_FALSE(Has(properties, "user specified location")) << properties;

  struct Case {
    const char* title;
    const char* open_keys;  // in the main dialog
    const char* typed;      // before the keys
    bool bell;
  } cases[] = {
      {"FehlerMeldung", "Return", "data.bin", true},  // the key is missing
      {"Information", "alt+h", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    BellWatcher bells(server.display());
    ASSERT_TRUE(bells.ok());
    if (*c.typed != '\0') Type(server, c.typed);
    Keys(server, c.open_keys);
    std::string dialog = WaitForWindow(server, c.title);
    ASSERT_FALSE(dialog.empty());
    properties = Properties(server, dialog);
    EXPECT_TRUE(Has(properties, "_NET_WM_ICON(CARDINAL) = \tIcon (32 x 32)")) << properties;
    EXPECT_TRUE(Has(properties, "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG")) << properties;
    EXPECT_TRUE(Has(properties, "WM_TRANSIENT_FOR(WINDOW): window id # " + Hex(main))) << properties;
    EXPECT_TRUE(Has(properties, "_NET_WM_STATE_MODAL")) << properties;
    EXPECT_TRUE(Has(properties, "_NET_WM_STATE_SKIP_TASKBAR")) << properties;
    EXPECT_TRUE(Has(properties, "program specified location")) << properties;
    EXPECT_FALSE(Has(properties, "user specified location")) << properties;
    EXPECT_EQ(bells.Bells(c.bell ? 3000 : 200) > 0, c.bell);
    Keys(server, "Return");
    ASSERT_FALSE(WaitForWindow(server, kMainTitle).empty());
  }
  Keys(server, "Escape");
  EXPECT_EQ(run_->Wait(), 0);
}

// i3 answers the user who focuses the main dialog while the key is asked
// again by raising the main dialog over the confirmation and marking it as
// focused, and leaves the keyboard with the confirmation, now hidden: what
// the user types next would go where nobody sees it. The confirmation comes
// back on top, and what is typed reaches it.
TEST_F(DesktopTest, UnderI3AModalDialogComesBackOnTopWhenItsOwnerIsFocused) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const fs::path config = scratch_.path() / "i3-config";
  std::ofstream(config) << "focus_follows_mouse no\n";
  ChildProcess i3({"i3", "-c", config.string()}, server.Environment());
  bool ready = false;
  for (int waited = 0; waited < 5000 && !ready; waited += 50) {
    ready = server.Run({"i3-msg", "-t", "get_version"}, 2000).has_value();
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(ready) << "i3 did not start: " << i3.ErrorOutput();
  const std::vector<uint8_t> original = cipher_test::PatternBytes(3000, 7);
  const fs::path file = scratch_.File("data.bin", original);
  ASSERT_FALSE(file.empty());
  Start(server, {file.string()});
  ASSERT_FALSE(WaitForWindow(server, kMainTitle).empty());
  Type(server, "Schluss");
  Keys(server, "Return");
  const std::string confirmation = WaitForWindow(server, "Schl.*ssel best.*tigen");
  ASSERT_FALSE(confirmation.empty()) << "the key was not asked for again";

  ASSERT_TRUE(server.Run({"i3-msg", "[title=\"^VelmarDialog$\"] focus"}));
  // The top-most window comes last in the window manager's list.
  std::string top;
  for (int waited = 0; waited < 3000; waited += 50) {
    const std::string stacking = server.Run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).value_or("");
    top = stacking.substr(stacking.find_last_of(" ,#") + 1);
    if (!top.empty() && top.back() == '\n') top.pop_back();
    if (top == Hex(confirmation)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(top, Hex(confirmation)) << "the confirmation stays under the main dialog";
  Type(server, "Schluss");
  Keys(server, "Return");
  EXPECT_EQ(run_->Wait(), 0);
  EXPECT_EQ(cipher_test::ReadBytes(file), oracle::TransformedBytes(original, "Schluss"));
}

// The bell is rung for the window that has the keyboard, so that a visual
// bell flashes that one: the main dialog as its error box comes up, the file
// dialog when it refuses an empty name.
TEST_F(DesktopTest, TheBellRingsForTheWindowThatHasTheKeyboard) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_FALSE(scratch_.File("data.bin", {1, 2, 3}).empty());
  Start(server);
  const std::string main = WaitForWindow(server, kMainTitle);
  ASSERT_FALSE(main.empty());
  struct Step {
    const char* keys;     // in the window that has the keyboard
    const char* dialog;   // the window that has it then
    const char* ringing;  // the window the bell is rung for
  } steps[] = {
      {"d a t a period b i n Return", "FehlerMeldung", kMainTitle},  // the key is missing
      {"Return", kMainTitle, nullptr},
      {"ctrl+a BackSpace Return", "Datei .*ffnen", nullptr},          // no name: the file dialog
      {"ctrl+a BackSpace Return", "Datei .*ffnen", "Datei .*ffnen"},  // no name there either
  };

  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    BellWatcher bells(server.display());
    ASSERT_TRUE(bells.ok());
    Keys(server, step.keys);
    ASSERT_FALSE(WaitForWindow(server, step.dialog).empty());
    if (step.ringing == nullptr) continue;
    ASSERT_GT(bells.Bells(3000), 0);
    const std::string ringing = server.FindWindow(step.ringing, 0).value_or("");
    ASSERT_FALSE(ringing.empty());
    EXPECT_EQ(bells.LastWindow(), std::stoul(ringing)) << "rung for the display, or for another window";
  }
  Keys(server, "Escape");
  ASSERT_FALSE(WaitForWindow(server, kMainTitle).empty());
  Keys(server, "Escape");
  EXPECT_EQ(run_->Wait(), 0);
}

// The darkest grey in a part of a screenshot, 0 black to 255 white.
int Darkest(const XServer& server, const std::string& png, int x, int y, int width, int height) {
  std::string crop =
      std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  std::optional<std::string> out = server.Run(
      {"convert", png, "-crop", crop, "+repage", "-colorspace", "Gray", "-depth", "8", "-format", "%[min]", "info:"});
  return out && !out->empty() ? std::atoi(out->c_str()) : -1;
}

// The main dialog is 167 x 117 dialog units, 334 x 234 pixels at the design
// resolution; a dense desktop scales every pixel, by whole multiples or by
// fractions, and the program draws it at the device's resolution. The
// pictures are kept for the documentation.
TEST_F(DesktopTest, TheWindowGrowsByTheScaleTheDesktopAsksFor) {
  struct Case {
    const char* name;
    std::vector<std::string> server_options;
    const char* resources;  // the X resources, or none
    std::map<std::string, std::string> environment;
    const char* geometry;
    double scale;
    const char* picture;  // the screenshot's name, or none
  } cases[] = {
      {"96 dpi", {}, "Xft.dpi:\t96\n", {}, "334x234", 1, "x11-main-dialog-1x.png"},
      {"Xft.dpi 144", {}, "Xft.dpi:\t144\n", {}, "501x351", 1.5, "x11-main-dialog-1.5x.png"},
      {"Xft.dpi 192", {"-dpi", "192"}, "Xft.dpi:\t192\n", {}, "668x468", 2, "x11-main-dialog-2x.png"},
      {"Xft.dpi 120", {}, "Xft.dpi:\t120\n", {}, "418x293", 1.25, nullptr},
      {"QT_SCALE_FACTOR 1.75", {}, nullptr, {{"QT_SCALE_FACTOR", "1.75"}}, "585x410", 1.75, nullptr},
      {"GDK_SCALE 2", {"-dpi", "192"}, nullptr, {{"GDK_SCALE", "2"}}, "668x468", 2, nullptr},
      {"GDK_DPI_SCALE 1.5", {}, nullptr, {{"GDK_DPI_SCALE", "1.5"}}, "501x351", 1.5, nullptr},
      {"GDK_SCALE before Xft.dpi", {"-dpi", "192"}, "Xft.dpi:\t192\n", {{"GDK_SCALE", "1"}}, "334x234", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XServer server(c.server_options);
    ASSERT_TRUE(server.ok()) << server.error();
    if (c.resources != nullptr) {
      ASSERT_TRUE(
          server.Run({"xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", c.resources}));
    }
    Start(server, {}, c.environment);
    std::string main = WaitForWindow(server, kMainTitle);
    ASSERT_FALSE(main.empty());
    EXPECT_EQ(Geometry(server, main), c.geometry);
    if (c.picture != nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const std::string png = std::string(VELMAR_ARTEFACT_DIR "/") + c.picture;
      ASSERT_TRUE(server.Run({"import", "-window", main, png}));
      // "Dateiname :" is centred in 7 to 56 dialog units beside its field at
      // 56: the last 5 logical pixels before the field hold no text.
      const int field_left = static_cast<int>(112 * c.scale);
      EXPECT_GT(Darkest(server, png, field_left - static_cast<int>(5 * c.scale), static_cast<int>(26 * c.scale),
                        static_cast<int>(4 * c.scale), static_cast<int>(16 * c.scale)),
                150)
          << "a label runs into its field";
      // The label's text itself is there, black on the dialog's grey.
      EXPECT_LT(Darkest(server, png, static_cast<int>(20 * c.scale), static_cast<int>(26 * c.scale),
                        static_cast<int>(80 * c.scale), static_cast<int>(16 * c.scale)),
                60);
    }
    Keys(server, "Escape");
    EXPECT_EQ(run_->Wait(), 0);
  }
}

TEST_F(DesktopTest, AFileGivenAtStartIsNamedByItsFullPathAndNothingRunsBeforeOk) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const std::vector<uint8_t> original = cipher_test::PatternBytes(3000, 5);
  const fs::path file = scratch_.File("data.bin", original);
  ASSERT_FALSE(file.empty());
  // As the desktop's "open with" passes it, and as a shell would: relative.
  Start(server, {"./data.bin"});
  std::string main = WaitForWindow(server, kMainTitle);
  ASSERT_FALSE(main.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(run_->Running());
  EXPECT_EQ(cipher_test::ReadBytes(file), original) << "transformed before Ok";

  // The file given, the key is what the user types next.
  Type(server, "Schluss");
  // The name field holds the full path, read back through the clipboard: the
  // focus coming back selects it whole. The server's clipboard is empty until
  // the program has read Ctrl+C and taken it.
  Keys(server, "shift+Tab ctrl+c");
  EXPECT_EQ(Selection(server, "clipboard", file.string()), file.string());
  Keys(server, "Tab Return");
  // "Crypt" asks for the key once more.
  const std::string confirmation = WaitForWindow(server, "Schl.*ssel best.*tigen");
  ASSERT_FALSE(confirmation.empty()) << "the key was not asked for again";
  ASSERT_TRUE(server.Run({"xdotool", "windowfocus", "--sync", confirmation}));
  Type(server, "Schluss");
  Keys(server, "Return");
  EXPECT_EQ(run_->Wait(), 0);
  EXPECT_EQ(cipher_test::ReadBytes(file), oracle::TransformedBytes(original, "Schluss"));
}

// The name field as people edit without thinking: by words, with undo, and
// with the middle button that pastes what was selected anywhere on the
// desktop.
TEST_F(DesktopTest, TheNameFieldEditsByWordsUndoesAndPastesThePrimarySelection) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const std::vector<uint8_t> original = cipher_test::PatternBytes(2000, 9);
  const fs::path file = scratch_.File("data.bin", original);
  ASSERT_FALSE(file.empty());
  Start(server);
  std::string main = WaitForWindow(server, kMainTitle);
  ASSERT_FALSE(main.empty());
  auto field_text = [&](const std::string& expected) {
    Keys(server, "End shift+Home ctrl+c End");
    return Selection(server, "clipboard", expected);
  };

  Type(server, "/srv/alt/Brief 2.txt");
  Keys(server, "ctrl+BackSpace ctrl+BackSpace ctrl+Left ctrl+Delete");
  EXPECT_EQ(field_text("/srv/alt/"), "/srv/alt/");
  Keys(server, "ctrl+z");
  EXPECT_EQ(field_text("/srv/alt/Brief "), "/srv/alt/Brief ");
  Keys(server, "ctrl+z");
  EXPECT_EQ(field_text("/srv/alt/"), "/srv/alt/") << "undone again";
  Keys(server, "ctrl+z ctrl+BackSpace ctrl+BackSpace ctrl+z");
  EXPECT_EQ(field_text("/srv/alt/Brief "), "/srv/alt/Brief ") << "a run of deleting is one step";
  // What is selected in the field is the desktop's primary selection.
  Keys(server, "Home ctrl+shift+Right ctrl+shift+Right");
  EXPECT_EQ(Selection(server, "primary", "/srv/"), "/srv/");
  Keys(server, "End");

  // Another program's selection, pasted by the middle button into the
  // emptied field.
  // Emptied first: selecting all would make the field's text the selection.
  Keys(server, "ctrl+a BackSpace");
  const fs::path offered = scratch_.File("offered.txt", {'d', 'a', 't', 'a', '.', 'b', 'i', 'n'});
  ChildProcess offering({"xclip", "-quiet", "-selection", "primary", "-i", offered.string()}, server.Environment());
  ASSERT_EQ(Selection(server, "primary", "data.bin"), "data.bin");
  ASSERT_TRUE(server.Run({"xdotool", "mousemove", "--window", main, "--sync", "260", "36", "click", "2"}));
  EXPECT_EQ(field_text("data.bin"), "data.bin");
  Keys(server, "Tab");
  Type(server, "Mitte");
  Keys(server, "Return");
  // "Crypt" asks for the key once more.
  const std::string confirmation = WaitForWindow(server, "Schl.*ssel best.*tigen");
  ASSERT_FALSE(confirmation.empty()) << "the key was not asked for again";
  Type(server, "Mitte");
  Keys(server, "Return");
  EXPECT_EQ(run_->Wait(), 0);
  EXPECT_EQ(cipher_test::ReadBytes(file), oracle::TransformedBytes(original, "Mitte"));
}

// A failure box names the file by its full path: one of 214 characters is
// broken after its separators, and the box stays on the 1024-pixel screen.
TEST_F(DesktopTest, AMessageBoxWithALongPathStaysOnTheScreen) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  fs::path dir = scratch_.path();
  while ((dir / "Schreibgeschuetzte-Datei.txt").string().size() < 214)
    dir /= "Unterverzeichnis-" + std::to_string(dir.string().size());
  fs::create_directories(dir);
  fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (fs::path step = dir; step != scratch_.path(); step = step.parent_path())
    fs::permissions(step, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const fs::path file = dir / "Schreibgeschuetzte-Datei.txt";
  cipher_test::WriteBytes(file, {'H', 'a', 'l', 'l', 'o', ' ', 'W', 'e', 'l', 't', '\n'});
  fs::permissions(file, fs::perms::owner_read | fs::perms::others_read);  // and root's: nobody may write it
  Start(server, {file.string()});
  ASSERT_FALSE(WaitForWindow(server, kMainTitle).empty());
  Type(server, "Lang");
  Keys(server, "Return");
  // Refused before the key is asked for again.
  std::string box = WaitForWindow(server, "FehlerMeldung");
  ASSERT_FALSE(box.empty());
  std::string out = server.Run({"xdotool", "getwindowgeometry", box}).value_or("");
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + out.find("Position: "), "Position: %d,%d", &x, &y), 2) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + out.find("Geometry: "), "Geometry: %dx%d", &width, &height), 2) << out;
  EXPECT_GE(x, 0);
  EXPECT_LE(x + width, 1024);
  EXPECT_LE(y + height, 768);
  EXPECT_GT(height, 100) << "the path takes lines of its own";
  server.Run({"import", "-window", box, VELMAR_ARTEFACT_DIR "/desktop-long-path-box.png"});
  Keys(server, "Return");
  ASSERT_FALSE(WaitForWindow(server, kMainTitle).empty());
  Keys(server, "Escape");
  EXPECT_EQ(run_->Wait(), 0);
}

TEST(CommandLine, HelpAndVersionAnswerInGermanAndAnythingElseIsAUsageError) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* output;  // the start of standard output
    const char* error;   // part of standard error
  } cases[] = {
      {{"--help"}, 0, "Aufruf: velmar [DATEI]\nVerschl\xC3\xBCsselt oder entschl\xC3\xBCsselt", ""},
      {{"-h"}, 0, "Aufruf: velmar [DATEI]\n", ""},
      {{"--version"}, 0, "velmar 1.", ""},
      {{"-V"}, 0, "velmar 1.", ""},
      {{"--schnell"}, 2, "", "velmar: unbekannte Option \xC2\xBB--schnell\xC2\xAB\nAufruf: velmar [DATEI]"},
      {{"-x"}, 2, "", "unbekannte Option \xC2\xBB-x\xC2\xAB"},
      {{"eins", "zwei"}, 2, "", "nur eine Datei"},
      {{""}, 2, "", "leerer Dateiname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> argv{VELMAR_PROGRAM};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // No display: none of these may need one.
    ChildProcess program(argv, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    std::string output;
    while (std::optional<std::string> line = program.ReadLine(5000)) output += *line + "\n";
    EXPECT_EQ(program.WaitForExit(5000), c.status);
    EXPECT_TRUE(output.starts_with(c.output)) << output;
    EXPECT_TRUE(Has(program.ErrorOutput(), c.error)) << program.ErrorOutput();
  }
}

TEST(MissingControls, StandardErrorNamesTheLibraryAndWhereItWasLookedFor) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const fs::path copy = InstallProgramCopy(VELMAR_PROGRAM, false);
  ASSERT_FALSE(copy.empty());
  std::map<std::string, std::string> environment = server.Environment();
  environment["LD_LIBRARY_PATH"] = copy.string();
  ChildProcess program({(copy / "velmar").string()}, environment);
  // The library's own box asks whether to go on; whatever the answer, the
  // program cannot.
  for (int i = 0; i < 3 && server.FindWindow("MyApp", i == 0 ? 5000 : 300); ++i)
    server.Run({"xdotool", "key", "Return"});
  EXPECT_NE(program.WaitForExit(5000).value_or(0), 0);
  EXPECT_TRUE(Has(program.ErrorOutput(), "velmar: BWCC.DLL nicht gefunden in " + copy.string() + "/\n"))
      << program.ErrorOutput();
  fs::remove_all(copy);
}

}  // namespace
