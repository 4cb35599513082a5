// The program as its users meet it: started in a real window on an X server,
// driven with the keyboard and the desktop's close button, on files made here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/kernel/file_calls.h"
#include "tests/analysis/sample_files.h"
#include "tests/e2e/bell_watcher.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/x_close_request.h"
#include "tests/e2e/x_file_drop.h"
#include "tests/e2e/x_spare_keys.h"
#include "tests/realwindow/x_server.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace fs = std::filesystem;

namespace {

using cipher_test::ReadBytes;
using cipher_test::WriteBytes;

constexpr const char* kMainTitle = "VelmarDialog";
// xdotool matches titles byte by byte, and "Ö" is two bytes in UTF-8.
constexpr const char* kFileDialogTitle = "Datei .*ffnen";
constexpr const char* kKeyConfirmationTitle = "Schl.*ssel best.*tigen";

class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new XServer();
    installed_ = InstallCopy(true);
    without_controls_ = InstallCopy(false);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    fs::remove_all(installed_);
    fs::remove_all(without_controls_);
  }

  static std::string InstallCopy(bool with_controls) { return InstallProgramCopy(VELMAR_PROGRAM, with_controls); }

  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    char pattern[] = "/tmp/velmar-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The program runs as an ordinary user when the tests are root.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir_.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
    }
    original_ = cipher_test::PatternBytes(10000, 7);
    WriteBytes(dir_ / "data.bin", original_);
    if (geteuid() == 0) {
      ASSERT_EQ(chown((dir_ / "data.bin").c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
    }
  }

  void TearDown() override {
    run_.reset();
    fs::remove_all(dir_);
  }

  // Starts the program and waits for its main dialog to take the keyboard.
  void Start(const fs::path& installed = installed_) {
    run_ = std::make_unique<ProgramRun>(installed / "velmar", server_->display(), dir_.string());
  }
  // The window with this title (a pattern matched byte by byte), waited for.
  static std::string WaitForWindow(const std::string& title, int timeout_ms = 5000) {
    return server_->FindWindow(title, timeout_ms).value_or("");
  }
  static bool WindowExists(const std::string& title) { return server_->FindWindow(title, 0).has_value(); }
  // The key that closes a window is sent once the server has it; the program
  // may not have read it yet. True once the window has gone, false when it
  // stays for `timeout_ms`.
  static bool Vanishes(const std::string& title, int timeout_ms = 5000) {
    for (int waited = 0; WindowExists(title); waited += 20) {
      if (waited >= timeout_ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  static bool Focus(const std::string& window) {
    return server_->Run({"xdotool", "windowfocus", "--sync", window}).has_value();
  }
  static void Screenshot(const std::string& window, const std::string& png) {
    server_->Run({"import", "-window", window, png});
  }
  std::string WaitForMain() {
    std::string window = WaitForWindow(kMainTitle);
    if (!window.empty()) Focus(window);
    return window;
  }
  void Type(const std::string& utf8) { ASSERT_TRUE(server_->Run({"xdotool", "type", "--delay", "15", "--", utf8})); }
  void Keys(const std::string& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "30"};
    std::istringstream words(keys);
    for (std::string key; words >> key;) argv.push_back(key);
    ASSERT_TRUE(server_->Run(argv));
  }
  // Waits for a window and gives it the keyboard, as a user looking at it
  // would; the window, or empty when it did not appear or take the keyboard.
  std::optional<std::string> Appears(const std::string& title) {
    std::string window = WaitForWindow(title);
    if (window.empty() || !Focus(window)) return std::nullopt;
    return window;
  }
  void ExpectEndedWith(int status) {
    EXPECT_EQ(run_->Wait(), status);
    EXPECT_FALSE(WindowExists(kMainTitle));
  }
  // The error box has come up: it closes with Enter, the program goes on, and
  // nothing was transformed; Escape then ends it.
  void ExpectABoxAndNothingTransformed(const std::string& screenshot) {
    std::optional<std::string> box = Appears("FehlerMeldung");
    ASSERT_TRUE(box);
    Screenshot(*box, screenshot);
    Keys("Return");
    ASSERT_FALSE(WaitForMain().empty());
    EXPECT_TRUE(run_->Running());
    EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
    ExpectNoIntermediateFile();
    Keys("Escape");
    ExpectEndedWith(0);
  }
  void ExpectNoIntermediateFile() {
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename(), "data.bin") << "left behind: " << entry.path();
  }

  // A file for the program, which runs as an ordinary user when the tests are root.
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(dir_ / name, bytes);
    if (geteuid() == 0) {
      ASSERT_EQ(chown((dir_ / name).c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
    }
  }
  // With "Crypt" selected the program asks for the key once more.
  void ConfirmKey(const std::string& key_utf8) {
    ASSERT_TRUE(Appears(kKeyConfirmationTitle)) << "the key was not asked for again";
    Type(key_utf8);
    Keys("Return");
  }

  // One whole run: name and key typed, then Enter; with "Crypt" (no mode
  // keys) the key once more.
  void TransformWith(const std::string& key_utf8, const std::string& mode_keys = "") {
    Start();
    ASSERT_FALSE(WaitForMain().empty());
    Type("data.bin");
    Keys("Tab");
    Type(key_utf8);
    if (!mode_keys.empty()) Keys(mode_keys);
    Keys("Return");
    if (mode_keys.empty()) ConfirmKey(key_utf8);
    ExpectEndedWith(0);
    ExpectNoIntermediateFile();
  }

  static XServer* server_;
  static fs::path installed_;
  static fs::path without_controls_;
  fs::path dir_;
  std::vector<uint8_t> original_;
  std::unique_ptr<ProgramRun> run_;
};

XServer* ProgramTest::server_ = nullptr;
fs::path ProgramTest::installed_;
fs::path ProgramTest::without_controls_;

TEST_F(ProgramTest, EnterTransformsTheFileAndASecondRunRestoresIt) {
  TransformWith("Geheim7");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "Geheim7"));
  TransformWith("Geheim7");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
}

TEST_F(ProgramTest, CryptAndDeCryptGiveTheSameFile) {
  // A file enciphered with the key, which "DeCrypt" takes without a question.
  original_ = oracle::TransformedBytes(samples::GermanText(10000), "Schalter");
  WriteFile("data.bin", original_);
  // From the key field, Tab passes the three buttons and lands on the checked
  // radio button; Down checks "DeCrypt". Enter then presses "&Ok".
  TransformWith("Schalter", "Tab Tab Tab Tab Down");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "Schalter"));
}

TEST_F(ProgramTest, TypedKeysBecomeCodePage1252Bytes) {
  struct Case {
    const char* typed;  // UTF-8, as the keyboard delivers it
    std::string cp1252;
  };
  const Case cases[] = {
      {"Grüße€1",
       "Gr\xFC\xDF"
       "e\x80"
       "1"},
      {"Schlüssel€7",
       "Schl\xFCssel\x80"
       "7"},
      // Only the first 19 characters of a longer key count.
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteBytes(dir_ / "data.bin", original_);
    TransformWith(c.typed);
    EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, c.cp1252));
  }
}

TEST_F(ProgramTest, AMissingNameOpensTheFileDialogAndTheChosenFileIsTransformedOnTheNextOk) {
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Type("fehlt.txt");
  Keys("Tab");
  Type("abc");
  Keys("Return");
  ASSERT_TRUE(Appears(kFileDialogTitle));
  // The name field has the focus with the pattern selected.
  Type("data.bin");
  Keys("Return");
  ASSERT_TRUE(Vanishes(kFileDialogTitle));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(run_->Running());
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_) << "choosing a file transforms nothing";
  ASSERT_FALSE(WaitForMain().empty());
  Keys("Return");
  ConfirmKey("abc");
  ExpectEndedWith(0);
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "abc"));
}

TEST_F(ProgramTest, CancellingTheFileDialogKeepsBothFields) {
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Type("data.bi");
  Keys("Tab");
  Type("xyz");
  Keys("shift+Tab Return");
  ASSERT_TRUE(Appears(kFileDialogTitle));
  Keys("Escape");
  ASSERT_FALSE(WaitForMain().empty());
  // Completing the kept name and pressing Enter uses the kept key.
  Keys("End");
  Type("n");
  Keys("Return");
  ConfirmKey("xyz");
  ExpectEndedWith(0);
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "xyz"));
}

TEST_F(ProgramTest, AnEmptyKeyWithAMissingNameOpensTheFileDialogNotTheKeyError) {
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Keys("Return");
  ASSERT_TRUE(Appears(kFileDialogTitle));
  EXPECT_FALSE(WindowExists("FehlerMeldung"));
  Keys("Escape");
  ASSERT_FALSE(WaitForMain().empty());
  Keys("Escape");
  ExpectEndedWith(0);
}

TEST_F(ProgramTest, AnEmptyKeyShowsTheKeyErrorAndTheDialogStays) {
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Type("data.bin");
  Keys("Return");
  std::optional<std::string> box = Appears("FehlerMeldung");
  ASSERT_TRUE(box);
  Screenshot(*box, VELMAR_ARTEFACT_DIR "/e2e-key-error.png");
  Keys("Return");
  ASSERT_FALSE(WaitForMain().empty());
  EXPECT_TRUE(run_->Running());
  Keys("Escape");
  ExpectEndedWith(0);
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
}

TEST_F(ProgramTest, HelpShowsTheInformationDialog) {
  Start();
  std::string main = WaitForMain();
  ASSERT_FALSE(main.empty());
  Screenshot(main, VELMAR_ARTEFACT_DIR "/e2e-main.png");
  Keys("alt+h");
  std::optional<std::string> information = Appears("Information");
  ASSERT_TRUE(information);
  Screenshot(*information, VELMAR_ARTEFACT_DIR "/e2e-information.png");
  Keys("Return");
  EXPECT_TRUE(Vanishes("Information"));
  ASSERT_FALSE(WaitForMain().empty());
  Keys("alt+a");
  ExpectEndedWith(0);
}

TEST_F(ProgramTest, EveryWayOfClosingEndsWithStatusZeroAndTouchesNothing) {
  enum class Way { Escape, CancelButton, CloseButton };
  for (Way way : {Way::Escape, Way::CancelButton, Way::CloseButton}) {
    SCOPED_TRACE(static_cast<int>(way));
    Start();
    std::string main = WaitForMain();
    ASSERT_FALSE(main.empty());
    Type("data.bin");
    switch (way) {
      case Way::Escape:
        Keys("Escape");
        break;
      case Way::CancelButton:
        Keys("alt+a");
        break;
      case Way::CloseButton:
        ASSERT_TRUE(SendCloseRequest(server_->display(), std::stoul(main)));
        break;
    }
    ExpectEndedWith(0);
    EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
  }
}

// What a run would refuse at once is refused before the key is asked for a
// second time; the dialog stays usable.
TEST_F(ProgramTest, AFileThatCannotBeTransformedIsRefusedBeforeTheKeyIsAskedAgain) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;
  } cases[] = {
      {"read-only",
       [](const fs::path& file) {
         // Owned by root when the tests are root, so the program, running as
         // an ordinary user, cannot write it either.
         if (geteuid() == 0) {
           ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
         }
         ASSERT_EQ(chmod(file.c_str(), 0444), 0);
       },
       "zum Lesen und Schreiben"},
      {"directory",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       "Verzeichnis"},
      {"fifo",
       [](const fs::path& file) {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
       },
       "keine gewöhnliche Datei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_ / c.name;
    WriteFile(c.name, original_);
    c.make(target);
    Start();
    ASSERT_FALSE(WaitForMain().empty());
    Type(c.name);
    Keys("Tab");
    Type("abc");
    Keys("Return");
    std::optional<std::string> box = Appears("FehlerMeldung");
    ASSERT_TRUE(box) << "no refusal";
    EXPECT_FALSE(WindowExists(kKeyConfirmationTitle));
    Screenshot(*box, VELMAR_ARTEFACT_DIR "/e2e-failure-" + std::string(c.name) + ".png");
    Keys("Return");
    ASSERT_FALSE(WaitForMain().empty());
    EXPECT_TRUE(run_->Running());
    Keys("Escape");
    ExpectEndedWith(0);
    fs::remove_all(target);
  }
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
  ExpectNoIntermediateFile();
}

// Started with a file, as "open with" starts it, the key is what the user
// types next.
TEST_F(ProgramTest, StartedWithAFileTheKeyIsTypedAtOnce) {
  run_ = std::make_unique<ProgramRun>(installed_ / "velmar", server_->display(), dir_.string(),
                                      std::vector<std::string>{"data.bin"});
  ASSERT_FALSE(WaitForMain().empty());
  Type("Geheim7");
  Keys("Return");
  ConfirmKey("Geheim7");
  ExpectEndedWith(0);
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "Geheim7"));
}

// "Datei Öffnen" opens where the typed name points, the name's last part
// ready to be completed; the file chosen, the key is next again.
TEST_F(ProgramTest, TheFileDialogOpensWhereTheTypedNamePoints) {
  fs::create_directories(dir_ / "Briefe" / "alt");
  for (const fs::path& own : {dir_ / "Briefe", dir_ / "Briefe" / "alt"}) {
    if (geteuid() == 0) {
      ASSERT_EQ(chown(own.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
    }
  }
  WriteFile("Briefe/alt/brief.txt", original_);
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Type("Briefe/alt/brief");
  Keys("Tab");
  Type("abc");
  Keys("Return");
  ASSERT_TRUE(Appears(kFileDialogTitle));
  Keys("End");
  Type(".txt");
  Keys("Return");
  ASSERT_TRUE(Vanishes(kFileDialogTitle));
  ASSERT_FALSE(WaitForMain().empty());
  // The key field has the focus, the key still in it, and Enter presses "&Ok".
  Keys("Return");
  ConfirmKey("abc");
  ExpectEndedWith(0);
  EXPECT_EQ(ReadBytes(dir_ / "Briefe" / "alt" / "brief.txt"), oracle::TransformedBytes(original_, "abc"));
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
}

TEST_F(ProgramTest, CryptAsksForTheKeyAgainAndRefusesOneThatDiffers) {
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Type("data.bin");
  Keys("Tab");
  Type("Geheim7");
  Keys("Return");
  std::optional<std::string> confirmation = Appears(kKeyConfirmationTitle);
  ASSERT_TRUE(confirmation) << "the key was not asked for again";
  Type("Geheim8");
  Screenshot(*confirmation, VELMAR_ARTEFACT_DIR "/e2e-key-confirmation.png");
  Keys("Return");
  ExpectABoxAndNothingTransformed(VELMAR_ARTEFACT_DIR "/e2e-keys-differ.png");
}

TEST_F(ProgramTest, DeCryptOnAPlainPdfWarnsAndEscapeLeavesItUntouched) {
  const std::vector<uint8_t> pdf = samples::MinimalPdf();
  WriteFile("data.bin", pdf);
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Type("data.bin");
  Keys("Tab");
  Type("Geheim7");
  Keys("Tab Tab Tab Tab Down Return");
  std::optional<std::string> warning = Appears("Warnung");
  ASSERT_TRUE(warning) << "no warning";
  Screenshot(*warning, VELMAR_ARTEFACT_DIR "/e2e-mode-warning.png");
  Keys("Escape");
  // Turning away from the question answers Nein.
  EXPECT_TRUE(Vanishes("Warnung"));
  ASSERT_FALSE(WaitForMain().empty());
  EXPECT_TRUE(run_->Running());
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), pdf);
  ExpectNoIntermediateFile();
  Keys("Escape");
  ExpectEndedWith(0);
}

TEST_F(ProgramTest, WithoutTheCustomControlsTheLibraryReportsAndTheStatusIsNotZero) {
  // A copy of the program without the library beside it.
  Start(without_controls_);
  std::optional<std::string> message = Appears("MyApp");
  ASSERT_TRUE(message);
  Screenshot(*message, VELMAR_ARTEFACT_DIR "/e2e-library-error.png");
  EXPECT_FALSE(WindowExists(kMainTitle));
  // Whatever the answer, the program cannot go on without its main dialog.
  for (int i = 0; i < 3 && run_->Running(); ++i) {
    if (WaitForWindow("MyApp", 1000).empty()) break;
    Keys("Return");
  }
  int status = run_->Wait();
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1) << "still running";
}

// Names as the file system has them: any script, bytes that are not UTF-8,
// paths of thousands of bytes. Each reaches the transform byte for byte,
// whichever way the user gave it, and no other file is touched.
class NamesTest : public ProgramTest {
 protected:
  // A file or directory below the scratch directory that the program, an
  // ordinary user when the tests are root, may use.
  fs::path Own(const fs::path& path) {
    if (geteuid() == 0) {
      EXPECT_EQ(chown(path.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
    }
    return path;
  }
  fs::path MakeFile(const std::string& relative) {
    WriteBytes(dir_ / relative, original_);
    return Own(dir_ / relative);
  }
  // Nested directories of `component` each, until the path is about `bytes` long.
  fs::path MakeDeepDirectory(const std::string& component, size_t bytes) {
    fs::path deep = dir_;
    while (deep.string().size() + component.size() + 1 < bytes) {
      deep /= component;
      fs::create_directory(deep);
      Own(deep);
    }
    return deep;
  }

  // The clipboard holds `text` while a desktop tool serves it.
  std::unique_ptr<ChildProcess> OfferOnClipboard(const std::string& text) {
    if (clip_dir_.empty()) {
      char pattern[] = "/tmp/velmar-clip-XXXXXX";
      EXPECT_NE(mkdtemp(pattern), nullptr);
      clip_dir_ = pattern;
    }
    WriteBytes(clip_dir_ / "text", std::vector<uint8_t>(text.begin(), text.end()));
    auto owner = std::make_unique<ChildProcess>(
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", (clip_dir_ / "text").string()},
        server_->Environment());
    // Read back as a line: the tool's output ends in a newline.
    for (int i = 0; i < 100; ++i) {
      if (server_->Run({"xclip", "-selection", "clipboard", "-o"}) == text + "\n") return owner;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the clipboard did not take the text: " << owner->ErrorOutput();
    return owner;
  }
  // Characters beyond the keyboard's own, each typed on a key bound to it
  // for good: xdotool would bind one for a moment only.
  void TypeAnyScript(const std::string& utf8) {
    std::optional<std::vector<int>> keys = KeysTyping(server_->display(), utf8);
    ASSERT_TRUE(keys) << "no free keys for " << utf8;
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "30"};
    for (int key : *keys) argv.push_back(std::to_string(key));
    ASSERT_TRUE(server_->Run(argv));
  }
  // The tool serves the clipboard until the next paste or the test's end, as
  // a desktop's clipboard stays: the program asks for the text only once it
  // has read the key, which under load can be well after the key was sent.
  void Paste(const std::string& text) {
    clipboard_owner_.reset();
    clipboard_owner_ = OfferOnClipboard(text);
    Keys("ctrl+v");
  }

  // Name and key into the main dialog, the name given as `give` gives it.
  void RunOn(const std::function<void(const std::string& main)>& give, bool names_move_to_key = false,
             const std::string& key = "Geheim7") {
    Start();
    std::string main = WaitForMain();
    ASSERT_FALSE(main.empty());
    give(main);
    // Typed or pasted, the name waits for Tab; a dropped file moves the focus
    // to the key itself.
    if (!names_move_to_key) Keys("Tab");
    Type(key);
    Keys("Return");
    ConfirmKey(key);
    ExpectEndedWith(0);
  }
  // The file was transformed with the key, and every other one left alone.
  void ExpectOnlyTransformed(const fs::path& file, const std::string& key = "Geheim7") {
    EXPECT_EQ(ReadBytes(file), oracle::TransformedBytes(original_, key)) << file;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_regular_file() && entry.path() != file) {
        EXPECT_EQ(ReadBytes(entry.path()), original_) << entry.path();
      }
    }
  }

  // Each property's text as the desktop's tools read it, in a UTF-8 locale.
  std::vector<std::string> TitleProperties(const std::string& window) {
    std::optional<std::string> out =
        server_->Run({"env", "LC_ALL=C.UTF-8", "xprop", "-id", window, "WM_NAME", "_NET_WM_NAME"});
    std::vector<std::string> titles;
    std::istringstream lines(out.value_or(""));
    for (std::string line; std::getline(lines, line);) {
      size_t start = line.find(" = \"");
      if (start != std::string::npos && line.back() == '"')
        titles.push_back(line.substr(start + 4, line.size() - start - 5));
    }
    return titles;
  }

  void TearDown() override {
    ProgramTest::TearDown();
    clipboard_owner_.reset();
    if (!clip_dir_.empty()) fs::remove_all(clip_dir_);
  }

  fs::path clip_dir_;
  std::unique_ptr<ChildProcess> clipboard_owner_;
};

// "ł" and "ó" are not in code page 1252, the Cyrillic letters and the emoji
// in no code page of the old platform: a name with them was cut to another.
constexpr const char* kScriptsName = "łódź Жук 😀.txt";

TEST_F(NamesTest, ANameOfAnyScriptTypedPastedOrDroppedTransformsExactlyThatFile) {
  MakeFile("ódź  .txt");  // what the name became when its letters were dropped
  const fs::path target = MakeFile(kScriptsName);
  const std::string full = target.string();
  const std::tuple<const char*, std::function<void(const std::string&)>, bool> ways[] = {
      {"typed", [&](const std::string&) { TypeAnyScript(kScriptsName); }, false},
      {"pasted", [&](const std::string&) { Paste(kScriptsName); }, false},
      {"dropped",
       [&](const std::string& main) { EXPECT_TRUE(DropFile(server_->display(), std::stoul(main), full, 60, 30)); },
       true},
  };
  for (const auto& [way, give, moves_to_key] : ways) {
    SCOPED_TRACE(way);
    RunOn(give, moves_to_key);
    ExpectOnlyTransformed(target);
    WriteBytes(target, original_);
  }
}

// A name that is not valid UTF-8 (a file from an old Latin-1 system) is listed
// with a replacement mark, and chosen it names that very file.
TEST_F(NamesTest, NamesChosenInTheFileDialogTransformThatFileWhateverTheirBytes) {
  for (const std::string& name : {std::string(kScriptsName), std::string("latin1-\xFC.dat")}) {
    SCOPED_TRACE(name);
    const fs::path target = MakeFile(name);
    const std::string first_letter = name.substr(0, name[0] == 'l' ? 1 : 2);  // "l", or the two bytes of "ł"
    Start();
    ASSERT_FALSE(WaitForMain().empty());
    Type("fehlt");
    Keys("Tab");
    Type("Geheim7");
    Keys("Return");
    std::optional<std::string> dialog = Appears(kFileDialogTitle);
    ASSERT_TRUE(dialog);
    Screenshot(*dialog, VELMAR_ARTEFACT_DIR "/e2e-file-dialog-names.png");
    // "&Dateien:" leads to the file list; a letter picks the first name with it.
    Keys("alt+d");
    TypeAnyScript(first_letter);
    Keys("Return");
    ASSERT_FALSE(WaitForMain().empty());
    Keys("Return");
    ConfirmKey("Geheim7");
    ExpectEndedWith(0);
    ExpectOnlyTransformed(target);
    WriteBytes(target, original_);
  }
}

TEST_F(NamesTest, LongPathsWorkWhole) {
  // 300 characters below the scratch directory, and some 4,000 bytes in all
  // with two-byte letters: far past the old platform's 259.
  fs::create_directory(dir_ / std::string(150, 'd'));
  Own(dir_ / std::string(150, 'd'));
  const std::string three_hundred = std::string(150, 'd') + "/" + std::string(149, 'f');
  const fs::path deep = MakeDeepDirectory(std::string(100, 'l') + "łłłłłłłłłł", 3900);
  const fs::path four_thousand = MakeFile(fs::relative(deep / std::string(4000 - deep.string().size() - 1, 'x'), dir_));
  ASSERT_EQ(four_thousand.string().size(), 4000u);
  const fs::path targets[] = {MakeFile(three_hundred), four_thousand};
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string().size());
    const std::string name = target == four_thousand ? target.string() : three_hundred;
    RunOn([&](const std::string&) { Paste(name); });
    ExpectOnlyTransformed(target);
    WriteBytes(target, original_);
  }
}

TEST_F(NamesTest, APasteLongerThanTheNameFieldTakesChangesNothingAndRingsTheBell) {
  BellWatcher bells(server_->display());
  ASSERT_TRUE(bells.ok());
  int rang = 0;
  RunOn([&](const std::string&) {
    Type("data.bin");
    Keys("ctrl+a");
    // One byte more than the longest name the file system takes.
    Paste(std::string(kMaxPath, 'x'));
    rang = bells.Bells(3000);
  });
  EXPECT_GT(rang, 0);
  ExpectOnlyTransformed(dir_ / "data.bin");
}

TEST_F(NamesTest, AKeyWithACharacterTheOldProgramCouldNotHoldIsRefusedAndNothingIsTransformed) {
  Start();
  ASSERT_FALSE(WaitForMain().empty());
  Type("data.bin");
  Keys("Tab");
  TypeAnyScript("Schłüssel");
  Keys("Return");
  ExpectABoxAndNothingTransformed(VELMAR_ARTEFACT_DIR "/e2e-key-refused.png");
}

TEST_F(NamesTest, BothTitlePropertiesOfEveryWindowHoldItsTitle) {
  Start();
  std::string main = WaitForMain();
  ASSERT_FALSE(main.empty());
  auto expect_titles = [&](const std::string& window, const std::string& title) {
    EXPECT_EQ(TitleProperties(window), (std::vector<std::string>{title, title})) << title;
  };
  expect_titles(main, kMainTitle);
  Keys("Return");  // no name: the file dialog
  std::optional<std::string> dialog = Appears(kFileDialogTitle);
  ASSERT_TRUE(dialog);
  expect_titles(*dialog, "Datei Öffnen");
  Keys("Escape");
  ASSERT_FALSE(WaitForMain().empty());
  Type("data.bin");
  Keys("Return");  // no key: the key error
  std::optional<std::string> box = Appears("FehlerMeldung");
  ASSERT_TRUE(box);
  expect_titles(*box, "FehlerMeldung");
  Keys("Return");
  ASSERT_FALSE(WaitForMain().empty());
  Keys("alt+h");
  std::optional<std::string> information = Appears("Information");
  ASSERT_TRUE(information);
  expect_titles(*information, "Information");
  Keys("Return");
  ASSERT_FALSE(WaitForMain().empty());
  Keys("Escape");
  ExpectEndedWith(0);
}

}  // namespace
