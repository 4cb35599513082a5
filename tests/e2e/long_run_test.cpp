// A run over a file of some gigabytes, as a user meets it in a real window:
// the program stays alive meanwhile (it answers the desktop's pings and
// paints what another window uncovers), its progress window shows a share
// that grows, and stopping it while the file is copied leaves the file as it
// was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/window/paint.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/x_probe.h"
#include "tests/realwindow/x_server.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kMainTitle = "VelmarDialog";
constexpr const char* kProgressTitle = "Fortschritt";
constexpr const char* kKeyConfirmationTitle = "Schl.*ssel best.*tigen";
constexpr const char* kKey = "Geheim7";
constexpr int64_t kGiB = int64_t{1} << 30;
// Written at the start, in the middle and at the end of the file; the rest
// is holes, which read as zeros, so that a big file costs no time to make.
constexpr size_t kStretch = 65536;
constexpr int kPingLimitMs = 1000;

int64_t Milliseconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// The key's mirrored pair at every position of a group, and the stage-2
// block, for checking bytes far into the file.
struct Mirror {
  explicit Mirror(const std::string& key) : length(static_cast<int>(key.size())), block(65535 / length) {
    for (int r = 0; r < length; ++r) pair[r] = static_cast<uint8_t>(key[r] ^ key[length - 1 - r]);
  }
  uint8_t At(int64_t offset) const { return pair[(offset % block) % length]; }
  int length;
  int64_t block;
  uint8_t pair[20] = {};
};

class LongRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new XServer();
    installed_ = InstallProgramCopy(VELMAR_PROGRAM, true);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    fs::remove_all(installed_);
  }

  void TearDown() override {
    run_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A scratch directory where a file of `size` bytes and its copy fit: in
  // memory when there is room, which no disk can match for speed.
  void MakeFile(int64_t size, const std::string& name = "gross.bin") {
    ASSERT_TRUE(server_->ok()) << server_->error();
    fs::path base = fs::temp_directory_path();
    struct statvfs room;
    if (statvfs("/dev/shm", &room) == 0 && static_cast<int64_t>(room.f_bavail * room.f_frsize) >= 2 * size + kGiB)
      base = "/dev/shm";
    std::string pattern = (base / "velmar-long-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    size_ = size;
    file_ = dir_ / name;
    stretches_ = {0, (size / 2) & ~int64_t{4095}, size - static_cast<int64_t>(kStretch)};
    int fd = open(file_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    for (size_t i = 0; i < stretches_.size(); ++i) {
      original_[i] = cipher_test::PatternBytes(kStretch, static_cast<uint32_t>(i + 1));
      ASSERT_EQ(pwrite(fd, original_[i].data(), kStretch, stretches_[i]), static_cast<ssize_t>(kStretch));
    }
    close(fd);
    // The program runs as an ordinary user when the tests are root.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir_.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
      ASSERT_EQ(chown(file_.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId), 0);
    }
  }

  // The program started on the file with the key, and "&Ok" pressed.
  void StartRun() {
    run_ = std::make_unique<ProgramRun>(installed_ / "velmar", server_->display(), dir_.string());
    TypeTheRequest();
  }

  void TypeTheRequest() {
    main_ = server_->FindWindow(kMainTitle, 5000).value_or("");
    ASSERT_FALSE(main_.empty());
    ASSERT_TRUE(server_->Run({"xdotool", "windowfocus", "--sync", main_}));
    ASSERT_TRUE(server_->Run({"xdotool", "type", "--delay", "15", "--", file_.filename().string()}));
    ASSERT_TRUE(server_->Run({"xdotool", "key", "Tab"}));
    ASSERT_TRUE(server_->Run({"xdotool", "type", "--delay", "15", "--", kKey}));
    ASSERT_TRUE(server_->Run({"xdotool", "key", "Return"}));
    // "Crypt" asks for the key once more before it transforms anything.
    const std::string confirmation = server_->FindWindow(kKeyConfirmationTitle, 5000).value_or("");
    ASSERT_FALSE(confirmation.empty()) << "the key was not asked for again";
    ASSERT_TRUE(server_->Run({"xdotool", "windowfocus", "--sync", confirmation}));
    ASSERT_TRUE(server_->Run({"xdotool", "type", "--delay", "15", "--", kKey}));
    ASSERT_TRUE(server_->Run({"xdotool", "key", "Return"}));
    started_ = Clock::now();
  }

  static unsigned long Id(const std::string& window) { return std::stoul(window); }

  // How much of the progress window shows the bar's fill.
  static int64_t FilledPixels(XProbe& x, const std::string& window) {
    const COLORREF fill = GetSysColor(COLOR_HIGHLIGHT);
    const uint32_t rgb = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
    std::optional<ScreenRect> where = x.Geometry(Id(window));
    if (!where) return -1;
    std::vector<uint32_t> pixels = x.Pixels(*where);
    return std::count(pixels.begin(), pixels.end(), rgb);
  }

  // The file holds what was written into it, and zeros everywhere else.
  void ExpectFileUnchanged() {
    ASSERT_EQ(static_cast<int64_t>(fs::file_size(file_)), size_);
    int fd = open(file_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> chunk(8 << 20);
    std::vector<uint8_t> expected(chunk.size());
    int64_t differing = 0;
    for (int64_t at = 0; at < size_;) {
      const ssize_t got = pread(fd, chunk.data(), chunk.size(), at);
      ASSERT_GT(got, 0);
      std::fill(expected.begin(), expected.begin() + got, 0);
      for (size_t i = 0; i < stretches_.size(); ++i) {
        const int64_t from = std::max(at, stretches_[i]);
        const int64_t to = std::min(at + got, stretches_[i] + static_cast<int64_t>(kStretch));
        for (int64_t p = from; p < to; ++p) expected[p - at] = original_[i][p - stretches_[i]];
      }
      if (std::memcmp(chunk.data(), expected.data(), static_cast<size_t>(got)) != 0) ++differing;
      at += got;
    }
    close(fd);
    EXPECT_EQ(differing, 0) << "chunks of 8 MiB that changed";
  }

  void ExpectOnlyTheFileLeft() {
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_EQ(entry.path(), file_) << "left behind: " << entry.path();
  }

  static XServer* server_;
  static fs::path installed_;
  fs::path dir_;
  fs::path file_;
  int64_t size_ = 0;
  std::vector<int64_t> stretches_;
  std::vector<uint8_t> original_[3];
  std::unique_ptr<ProgramRun> run_;
  std::string main_;
  Clock::time_point started_;
};

XServer* LongRunTest::server_ = nullptr;
fs::path LongRunTest::installed_;

TEST_F(LongRunTest, TheWindowsStayAliveAndTheProgressGrowsUntilTheFileIsTransformed) {
  MakeFile(3 * kGiB);
  XProbe x(server_->display());
  ASSERT_TRUE(x.ok());
  StartRun();
  const std::string progress = server_->FindWindow(kProgressTitle, 5000).value_or("");
  ASSERT_FALSE(progress.empty()) << "no progress window";
  EXPECT_GE(Milliseconds(Clock::now() - started_), 400) << "a run shows its progress only after half a second";

  for (const std::string& window : {main_, progress}) {
    std::optional<int> answer = x.Ping(Id(window), kPingLimitMs);
    ASSERT_TRUE(answer) << "no answer to a ping within " << kPingLimitMs << " ms";
  }
  const int64_t filled_before = FilledPixels(x, progress);
  const Clock::time_point first_look = Clock::now();

  // A window laid over the main dialog's fields for a moment: what it
  // uncovers is painted again.
  std::optional<ScreenRect> main_rect = x.Geometry(Id(main_));
  ASSERT_TRUE(main_rect);
  const ScreenRect fields{main_rect->x, main_rect->y, main_rect->width, 40};
  const std::vector<uint32_t> shown = x.Pixels(fields);
  const uint32_t kMagenta = 0xFF00FF;
  ASSERT_EQ(std::count(shown.begin(), shown.end(), kMagenta), 0);
  unsigned long cover = x.Cover(fields, kMagenta);
  std::vector<uint32_t> covered = x.Pixels(fields);
  EXPECT_EQ(std::count(covered.begin(), covered.end(), kMagenta), static_cast<ptrdiff_t>(covered.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  x.Uncover(cover);
  const Clock::time_point uncovered = Clock::now();
  while (x.Pixels(fields) != shown && Milliseconds(Clock::now() - uncovered) < 1000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(x.Pixels(fields), shown) << "the uncovered part is not painted again within a second";
  const int64_t repaint_ms = Milliseconds(Clock::now() - uncovered);

  std::this_thread::sleep_for(std::chrono::milliseconds(600) - (Clock::now() - first_look));
  ASSERT_TRUE(server_->FindWindow(kProgressTitle, 0)) << "the run ended too soon to watch it; make the file bigger";
  EXPECT_GT(FilledPixels(x, progress), filled_before) << "the share done does not grow";

  // To its end, the main dialog answers every ping within the limit.
  int pings = 0, slowest = 0;
  while (run_->Running()) {
    std::optional<int> answer = x.Ping(Id(main_), kPingLimitMs);
    if (!answer) {
      EXPECT_FALSE(run_->Running()) << "no answer to a ping within " << kPingLimitMs << " ms";
      break;
    }
    ++pings;
    slowest = std::max(slowest, *answer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(run_->Wait(60000), 0);
  const int64_t run_ms = Milliseconds(Clock::now() - started_);
  std::printf("run of %lld ms: %d pings answered, the slowest in %d ms; repainted in %lld ms\n",
              static_cast<long long>(run_ms), pings, slowest, static_cast<long long>(repaint_ms));

  ExpectOnlyTheFileLeft();
  ASSERT_EQ(static_cast<int64_t>(fs::file_size(file_)), size_);
  const Mirror mirror(kKey);
  int fd = open(file_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (size_t i = 0; i < stretches_.size(); ++i) {
    SCOPED_TRACE(stretches_[i]);
    std::vector<uint8_t> got(kStretch);
    ASSERT_EQ(pread(fd, got.data(), kStretch, stretches_[i]), static_cast<ssize_t>(kStretch));
    std::vector<uint8_t> expected = original_[i];
    if (stretches_[i] == 0) {
      expected = oracle::TransformedBytes(original_[i], kKey);
    } else {
      for (size_t p = 0; p < kStretch; ++p) expected[p] ^= mirror.At(stretches_[i] + static_cast<int64_t>(p));
    }
    EXPECT_EQ(got, expected);
  }
  close(fd);
}

TEST_F(LongRunTest, AbbrechenWhileTheFileIsCopiedLeavesItAsItWasWithoutACopy) {
  // Big enough that copying it lasts well beyond the moment of the click.
  MakeFile(6 * kGiB);
  XProbe x(server_->display());
  ASSERT_TRUE(x.ok());
  StartRun();
  const std::string progress = server_->FindWindow(kProgressTitle, 5000).value_or("");
  ASSERT_FALSE(progress.empty()) << "no progress window";
  std::optional<ScreenRect> where = x.Geometry(Id(progress));
  ASSERT_TRUE(where);
  // "&Abbrechen" sits in the middle of the window's width, low in it.
  const int button_x = where->x + where->width / 2;
  const int button_y = where->y + where->height * 66 / 82;
  ASSERT_TRUE(server_->Run({"xdotool", "mousemove", std::to_string(button_x), std::to_string(button_y), "click", "1"}));
  const Clock::time_point clicked = Clock::now();
  while (server_->FindWindow(kProgressTitle, 0) && Milliseconds(Clock::now() - clicked) < 5000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(server_->FindWindow(kProgressTitle, 0)) << "the progress window stays";

  // The run is over, the program is not: the dialog waits for the next request.
  ASSERT_TRUE(run_->Running());
  ASSERT_TRUE(server_->FindWindow(kMainTitle, 0));
  EXPECT_FALSE(server_->FindWindow("FehlerMeldung", 0)) << "a stop asked for is no failure";
  EXPECT_TRUE(x.Ping(Id(main_), kPingLimitMs));
  ExpectOnlyTheFileLeft();
  ExpectFileUnchanged();

  ASSERT_TRUE(server_->Run({"xdotool", "windowfocus", "--sync", main_}));
  ASSERT_TRUE(server_->Run({"xdotool", "key", "Escape"}));
  EXPECT_EQ(run_->Wait(), 0);
}

// To a window manager the progress window is what the other dialogs are: a
// modal dialog of the main dialog. A name too long for its line ends in "…".
TEST_F(LongRunTest, TheProgressWindowIsAModalDialogAndALongNameEndsInAnEllipsis) {
  MakeFile(6 * kGiB, "Jahresabschluss der Vereinigten H\xC3\xBCttenwerke Oberhausen 1994 mit allen Anlagen.bin");
  XProbe x(server_->display());
  ASSERT_TRUE(x.ok());
  StartRun();
  const std::string progress = server_->FindWindow(kProgressTitle, 5000).value_or("");
  ASSERT_FALSE(progress.empty()) << "no progress window";
  const std::string properties = server_->Run({"xprop", "-id", progress}).value_or("");
  std::ostringstream owner;
  owner << "WM_TRANSIENT_FOR(WINDOW): window id # 0x" << std::hex << Id(main_);
  for (const std::string& expected :
       {std::string("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"), owner.str(),
        std::string("_NET_WM_STATE_MODAL"), std::string("_NET_WM_STATE_SKIP_TASKBAR")})
    EXPECT_NE(properties.find(expected), std::string::npos) << expected << " in\n" << properties;

  // The name's line, 8, 27, 140 x 9 dialog units, two pixels each: its
  // rightmost ink is the last dot of "…", low in the line and no taller than
  // it is wide, where a name cut at the edge would end in a whole letter.
  ScreenRect line{0, 0, 280, 18};
  std::vector<uint32_t> pixels;
  auto ink = [&](int column, int row) { return (pixels[row * line.width + column] & 0xFF) < 0x60; };
  int last = -1;
  // The window is mapped, and may still be placed, before its first paint
  // has reached the server.
  for (const Clock::time_point shown = Clock::now();;) {
    std::optional<ScreenRect> where = x.Geometry(Id(progress));
    ASSERT_TRUE(where);
    line.x = where->x + 16;
    line.y = where->y + 54;
    pixels = x.Pixels(line);
    last = -1;
    for (int column = 0; column < line.width; ++column)
      for (int row = 0; row < line.height; ++row)
        if (ink(column, row)) last = column;
    if (last > line.width / 2 || Milliseconds(Clock::now() - shown) >= 5000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(last, line.width / 2) << "the name is not shown";
  int top = line.height, bottom = -1;
  for (int column = std::max(0, last - 1); column <= last; ++column)
    for (int row = 0; row < line.height; ++row)
      if (ink(column, row)) top = std::min(top, row), bottom = std::max(bottom, row);
  EXPECT_GE(top, line.height / 2) << "the line ends in a letter, not in a dot";
  EXPECT_LE(bottom - top, 3) << "the line ends in a letter, not in a dot";
  server_->Run({"import", "-window", progress, VELMAR_ARTEFACT_DIR "/progress-long-name.png"});

  // Stopped while the file is copied, as the user would.
  ASSERT_TRUE(server_->Run({"xdotool", "key", "Escape"}));
  const Clock::time_point stopped = Clock::now();
  while (server_->FindWindow(kProgressTitle, 0) && Milliseconds(Clock::now() - stopped) < 5000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ExpectFileUnchanged();
  ASSERT_TRUE(server_->Run({"xdotool", "windowfocus", "--sync", main_}));
  ASSERT_TRUE(server_->Run({"xdotool", "key", "Escape"}));
  EXPECT_EQ(run_->Wait(), 0);
}

TEST_F(LongRunTest, SigtermWhileTheFileIsRewrittenEndsTheProgramAndTheNextStartFinishesTheRun) {
  MakeFile(kGiB);
  StartRun();
  // The rewrite has begun once the file's first bytes have changed.
  auto rewriting = [&] {
    std::vector<uint8_t> first(kStretch);
    const int fd = open(file_.c_str(), O_RDONLY);
    const bool read = fd >= 0 && pread(fd, first.data(), kStretch, 0) == static_cast<ssize_t>(kStretch);
    if (fd >= 0) close(fd);
    return read && first != original_[0];
  };
  while (run_->Running() && !rewriting() && Milliseconds(Clock::now() - started_) < 60000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(run_->Running()) << "the run ended before its rewrite could be stopped; make the file bigger";
  run_->Signal(SIGTERM);
  EXPECT_EQ(run_->Wait(20000), 128 + SIGTERM) << "the exit status says the run did not complete";
  ASSERT_TRUE(fs::exists(dir_ / "temp.dat"));

  // The next start, with the same state directory, offers to finish it.
  ProgramRun next(installed_ / "velmar", server_->display(), dir_.string(), {}, {{"XDG_STATE_HOME", run_->State()}});
  const std::string offer = server_->FindWindow("Ver- oder Entschl.*sseln unterbrochen", 5000).value_or("");
  ASSERT_FALSE(offer.empty()) << "no offer to finish the run";
  ASSERT_TRUE(server_->Run({"xdotool", "windowfocus", "--sync", offer}));
  ASSERT_TRUE(server_->Run({"xdotool", "key", "Return"}));
  // The file is named in the dialog; the key and Enter finish the run.
  main_ = server_->FindWindow(kMainTitle, 5000).value_or("");
  ASSERT_FALSE(main_.empty());
  ASSERT_TRUE(server_->Run({"xdotool", "windowfocus", "--sync", main_}));
  ASSERT_TRUE(server_->Run({"xdotool", "type", "--delay", "15", "--", kKey}));
  ASSERT_TRUE(server_->Run({"xdotool", "key", "Return"}));
  EXPECT_EQ(next.Wait(60000), 0);
  ExpectOnlyTheFileLeft();

  // Every byte is what one whole run would have made of it.
  const Mirror mirror(kKey);
  const std::vector<uint8_t> head = oracle::TransformedBytes(original_[0], kKey);
  int fd = open(file_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Stage 2 repeats with every block of the intermediate file: one period
  // of it, with the original's stretches laid over, is what to expect.
  std::vector<uint8_t> period(static_cast<size_t>(mirror.block));
  for (int64_t p = 0; p < mirror.block; ++p) period[p] = mirror.At(p);
  std::vector<uint8_t> chunk(static_cast<size_t>(mirror.block) * 512), expected(chunk.size());
  int64_t wrong = 0;
  for (int64_t at = 0; at < size_;) {
    const ssize_t got = pread(fd, chunk.data(), chunk.size(), at);
    ASSERT_GT(got, 0);
    for (size_t k = 0; k < expected.size(); k += period.size())
      std::copy(period.begin(), period.end(), expected.begin() + k);
    for (size_t i = 0; i < stretches_.size(); ++i) {
      const int64_t from = std::max(at, stretches_[i]);
      const int64_t to = std::min(at + got, stretches_[i] + static_cast<int64_t>(kStretch));
      for (int64_t p = from; p < to; ++p) {
        expected[p - at] = i == 0 ? head[p] : expected[p - at] ^ original_[i][p - stretches_[i]];
      }
    }
    if (std::memcmp(chunk.data(), expected.data(), static_cast<size_t>(got)) != 0) ++wrong;
    at += got;
  }
  close(fd);
  EXPECT_EQ(wrong, 0) << "chunks that differ from one whole run's";
}

}  // namespace
