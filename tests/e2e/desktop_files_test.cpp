// What the desktop learns of the program from the files it installs: the
// desktop entry and the metainfo as their own validators read them, the icon
// in every size the icon theme looks for, both manual pages as man shows
// them, and the documentation.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/realwindow/child_process.h"
#include "tests/support/cipher_support.h"

namespace fs = std::filesystem;

namespace {

class DesktopFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = cipher_test::MakeTempDir("velmar-install");
    installed_ok_ = RunToEnd({VELMAR_CMAKE, "--install", VELMAR_BUILD_DIR, "--prefix", "/usr"},
                             {{"DESTDIR", root_.string()}}, 60000)
                        .has_value();
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  void SetUp() override { ASSERT_TRUE(installed_ok_) << "cmake --install failed"; }
  static fs::path Installed(const std::string& path) { return root_ / "usr" / path; }

  static fs::path root_;
  static bool installed_ok_;
};

fs::path DesktopFiles::root_;
bool DesktopFiles::installed_ok_ = false;

TEST_F(DesktopFiles, TheDesktopEntryAndTheMetainfoValidate) {
  const fs::path entry = Installed("share/applications/velmar.desktop");
  ASSERT_TRUE(fs::exists(entry));
  // The tools fail with output of their own; a pass prints nothing or a note.
  EXPECT_TRUE(RunToEnd({"desktop-file-validate", entry.string()}, {}, 20000)) << "desktop-file-validate";
  const fs::path metainfo = Installed("share/metainfo/io.github.velmar.Velmar.metainfo.xml");
  ASSERT_TRUE(fs::exists(metainfo));
  EXPECT_TRUE(RunToEnd({"appstreamcli", "validate", "--no-net", metainfo.string()}, {}, 20000))
      << "appstreamcli validate";
  std::string text = RunToEnd({"cat", entry.string()}, {}, 5000).value_or("");
  EXPECT_NE(text.find("MimeType=application/octet-stream;"), std::string::npos) << "\"open with\" does not offer it";
  EXPECT_NE(text.find("Keywords="), std::string::npos);
}

TEST_F(DesktopFiles, TheIconComesInEverySizeAndScalable) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
    const fs::path png = Installed("share/icons/hicolor/" + dimension + "/apps/velmar.png");
    ASSERT_TRUE(fs::exists(png));
    EXPECT_EQ(RunToEnd({"identify", "-format", "%wx%h", png.string()}, {}, 10000).value_or(""), dimension + "\n");
  }
  const fs::path svg = Installed("share/icons/hicolor/scalable/apps/velmar.svg");
  ASSERT_TRUE(fs::exists(svg));
  const std::vector<uint8_t> bytes = cipher_test::ReadBytes(svg);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("viewBox=\"0 0 32 32\""), std::string::npos);
  EXPECT_NE(text.find("<rect"), std::string::npos);
}

// groff knows English hyphenation only: "Verze‐ichnis". Neither page breaks a
// word at any width a terminal has.
TEST_F(DesktopFiles, BothManualPagesInstallAndBreakNoWord) {
  for (const char* page : {"velmar.1", "velmar-cli.1"}) {
    SCOPED_TRACE(page);
    const fs::path installed = Installed(std::string("share/man/man1/") + page);
    ASSERT_TRUE(fs::exists(installed));
    for (int width : {40, 50, 60, 72, 80, 100}) {
      SCOPED_TRACE(width);
      std::optional<std::string> shown = RunToEnd(
          {"man", "-l", installed.string()},
          {{"LC_ALL", "C.UTF-8"}, {"MANWIDTH", std::to_string(width)}, {"MANPAGER", "cat"}, {"PAGER", "cat"}}, 20000);
      ASSERT_TRUE(shown && !shown->empty());
      std::istringstream lines(*shown);
      for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.ends_with("\xE2\x80\x90")) << "a word broken: " << line;
    }
  }
}

TEST_F(DesktopFiles, TheDocumentationIsInstalled) {
  for (const char* doc : {"README.md", "recovery.md", "file-format.md"})
    EXPECT_TRUE(fs::exists(Installed(std::string("share/doc/velmar/") + doc))) << doc;
}

}  // namespace
