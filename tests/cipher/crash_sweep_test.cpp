// A run, and the finishing of a run, stopped at every system call they make:
// killed there (kill -9), or with the power lost there, when only what was
// made durable before remains. After each, what the program does next (a new
// start, "velmar-cli resume") leaves the file either as it was or
// transformed, byte for byte, and nothing of the user's data anywhere else.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cipher/batch_transform.h"
#include "cipher/file_transform.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "platform/kernel/file_identity.h"
#include "tests/cipher/run_fixture.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace run_test;
using cipher_test::Leaf;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::SetKey;
using cipher_test::WriteBytes;
namespace fs = std::filesystem;

constexpr faults::Call kEveryCall[] = {faults::Call::Open,   faults::Call::Create, faults::Call::Read,
                                       faults::Call::Write,  faults::Call::Sync,   faults::Call::Close,
                                       faults::Call::Remove, faults::Call::Rename, faults::Call::SyncFileSystem};
// The files of a batch beside data.bin, and their sizes: one of a single
// block, and an empty one.
const Strings kBatchFiles = {"data.bin", "b.bin", "c.bin"};
constexpr size_t kSmallSizes[] = {5000, 0};

class CrashSweep : public RunSafety {
 protected:
  // What a start of the program, or "velmar-cli resume" with the key, does
  // with what it finds. A run that turns out never to have touched its file
  // is let go of, not finished (the file then has to be as it was).
  static void RecoverAsTheProgramDoes() {
    ClearRecordLeftovers();
    for (const RunRecord& record : RecordedRuns()) {
      SetKey(NeedsKey(record) ? kKey : "");
      const TransformResult result = FinishRun(record);
      EXPECT_TRUE(result.ok() || result.failed_step == TransformStep::NeverRewritten)
          << "record " << record.record << " step " << static_cast<int>(result.failed_step);
    }
  }
  // The file is one of `allowed`, nothing else is in its directory but empty
  // files, and no record is left.
  void ExpectNothingLost(const std::vector<Bytes>& allowed) {
    const Bytes now = ReadBytes("data.bin");
    EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), now) != allowed.end()) << "the file is neither";
    ExpectOnlyEmptyFilesBesides({"data.bin"});
  }
  void ExpectOnlyEmptyFilesBesides(const Strings& files) {
    for (const std::string& entry : dir_.Entries()) {
      if (std::find(files.begin(), files.end(), entry) == files.end()) {
        EXPECT_EQ(fs::file_size(entry), 0u) << entry << " holds data";
      }
    }
    EXPECT_EQ(Records(), Strings());
  }
  // Each file of the batch is as it was or transformed, and so on.
  void ExpectNothingOfTheBatchLost() {
    for (size_t i = 0; i < kBatchFiles.size(); ++i) {
      const Bytes plain = PlainOf(i), now = ReadBytes(kBatchFiles[i]);
      EXPECT_TRUE(now == plain || now == Transformed(plain)) << kBatchFiles[i] << " is neither";
    }
    ExpectOnlyEmptyFilesBesides(kBatchFiles);
  }
  Bytes PlainOf(size_t i) const { return i == 0 ? plain_ : PatternBytes(kSmallSizes[i - 1], static_cast<uint32_t>(i)); }
  // How many calls of the file calls `action` makes, left to its end.
  static int CallsOf(const std::function<void()>& action) {
    int calls = 0;
    faults::Observe([&](faults::Call, const std::string&) { ++calls; });
    action();
    faults::Clear();
    return calls;
  }
  // The run killed in the middle of its rewrite, for the sweeps of finishing.
  RunRecord Interrupted() {
    KilledAt(faults::Call::Write, "data.bin", 3);
    return RecordedRuns().at(0);
  }
  void Fresh() {
    for (const std::string& entry : dir_.Entries()) fs::remove(entry);
    fs::remove_all(dir_.state() / "velmar");
    WriteBytes("data.bin", plain_);
  }
  void FreshBatch() {
    Fresh();
    for (size_t i = 1; i < kBatchFiles.size(); ++i) WriteBytes(kBatchFiles[i], PlainOf(i));
  }
  static void TransformTheBatch() {
    SetKey(kKey);
    TransformBatch(kBatchFiles);
  }
};

// ---- kill -9 ----

TEST_F(CrashSweep, AKillAtAnyCallOfARunLosesNothing) {
  const int calls = CallsOf([] { TransformFile("data.bin"); });
  ASSERT_GT(calls, 20);
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE("killed before call " + std::to_string(n) + " of " + std::to_string(calls));
    Fresh();
    const ChildEnd end = Child([&](int, int) {
      SetKey(kKey);
      auto seen = std::make_shared<int>(0);
      faults::Observe([=](faults::Call, const std::string&) {
        if (++*seen == n) kill(getpid(), SIGKILL);
      });
      TransformFile("data.bin");
    });
    ASSERT_EQ(end.code, SIGKILL);
    RecoverAsTheProgramDoes();
    ExpectNothingLost({plain_, Transformed(plain_)});
  }
}

TEST_F(CrashSweep, AKillAtAnyCallOfFinishingLosesNothing) {
  const RunRecord record = Interrupted();
  const Bytes left = ReadBytes("data.bin");
  const int calls = CallsOf([&] {
    SetKey(kKey);
    FinishRun(record);
  });
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE("killed before call " + std::to_string(n) + " of " + std::to_string(calls));
    Fresh();
    const RunRecord again = Interrupted();
    const ChildEnd end = Child([&](int, int) {
      SetKey(kKey);
      auto seen = std::make_shared<int>(0);
      faults::Observe([=](faults::Call, const std::string&) {
        if (++*seen == n) kill(getpid(), SIGKILL);
      });
      FinishRun(again);
    });
    ASSERT_EQ(end.code, SIGKILL);
    RecoverAsTheProgramDoes();
    ExpectNothingLost({Transformed(plain_)});
  }
}

TEST_F(CrashSweep, AKillAtAnyCallOfABatchLosesNothing) {
  FreshBatch();
  const int calls = CallsOf(TransformTheBatch);
  ASSERT_GT(calls, 40);
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE("killed before call " + std::to_string(n) + " of " + std::to_string(calls));
    FreshBatch();
    const ChildEnd end = Child([&](int, int) {
      auto seen = std::make_shared<int>(0);
      faults::Observe([=](faults::Call, const std::string&) {
        if (++*seen == n) kill(getpid(), SIGKILL);
      });
      TransformTheBatch();
    });
    ASSERT_EQ(end.code, SIGKILL);
    RecoverAsTheProgramDoes();
    ExpectNothingOfTheBatchLost();
    if (HasFatalFailure()) return;
  }
}

// ---- Power loss ----

// What a power loss at a call leaves: what was made durable before it. Files
// are tracked by name in the scratch and the state directory; a file's sync
// makes its bytes and its name durable (the kernel syncs the directory of a
// file it made, and a record is renamed before its sync), a directory's sync
// the names in it, a sync of the file system everything on it. Each call is
// seen before it is made, so that a sync is known to be done when the next
// call comes.
class PowerLoss {
 public:
  PowerLoss(const cipher_test::ScratchDir& dir, int at, bool first_page_too)
      : dir_(dir), at_(at), first_page_too_(first_page_too) {
    for (const std::string& directory : {dir.path().string(), RecordDirectory()})
      for (const std::string& name : Names(directory)) durable_[name] = ReadBytes(name);
  }

  // The seam's observer.
  void Before(faults::Call call, const std::string& name) {
    KeepCopies();
    if (!synced_.empty()) whole_ ? CommitFileSystemOf(synced_) : Commit(synced_);
    synced_ = call == faults::Call::Sync || call == faults::Call::SyncFileSystem ? name : "";
    whole_ = call == faults::Call::SyncFileSystem;
    if (++seen_ != at_) return;
    image_ = durable_;
    if (first_page_too_) {
      // One page of the rewrite reached the disk, the first.
      Bytes& file = *image_[dir_.Name("data.bin")];
      const Bytes now = ReadBytes("data.bin");
      std::copy(now.begin(), now.begin() + std::min<size_t>(4096, now.size()), file.begin());
    }
    // The power is gone: nothing more reaches the disk.
    for (const faults::Call every : kEveryCall)
      faults::Inject({.call = every, .file = "", .passes = 0, .error = EIO, .lasting = true});
  }

  // Puts the files back as the power loss left them, after a start of the
  // machine: a copy that was removed comes back as the file it was.
  void Restore() {
    // What the loss took along: names whose making never became durable.
    std::vector<std::string> present = Names(RecordDirectory());
    for (const std::string& entry : dir_.Entries()) present.push_back(dir_.Name(entry));
    for (const std::string& name : present) {
      const auto kept = image_.find(name);
      if (!Leaf(name).starts_with(".kept-") && (kept == image_.end() || !kept->second)) fs::remove(name);
    }
    for (const auto& [name, bytes] : image_) {
      if (!bytes) continue;
      if (!fs::exists(name) && fs::exists(Kept(name))) fs::create_hard_link(Kept(name), name);
      std::string text(bytes->begin(), bytes->end());
      if (name.starts_with(RecordDirectory())) text = AnotherStart(text);
      WriteBytes(name, Bytes(text.begin(), text.end()));
    }
    for (const std::string& entry : dir_.Entries())
      if (entry.starts_with(".kept-")) fs::remove(entry);
  }
  bool Reached() const { return seen_ >= at_; }

 private:
  std::string RecordDirectory() const { return (dir_.state() / "velmar").string(); }
  std::string Kept(const std::string& name) const { return dir_.Name(".kept-" + Leaf(name)); }
  static std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    if (!fs::exists(directory)) return names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().string());
    return names;
  }
  // A copy that the run removes keeps its inode through a link of the test's.
  void KeepCopies() {
    for (const std::string& copy : Names(dir_.path().string())) {
      const std::string leaf = Leaf(copy);
      if (leaf.starts_with("temp") && leaf.ends_with(".dat") && !fs::exists(Kept(copy)))
        fs::create_hard_link(copy, Kept(copy));
    }
  }
  // Names and bytes of both directories, where they lie on the file system
  // of `directory`.
  void CommitFileSystemOf(const std::string& directory) {
    for (const std::string& tracked : {dir_.path().string(), RecordDirectory()}) {
      if (!fs::exists(tracked) || DeviceOf(tracked) != DeviceOf(directory)) continue;
      Commit(tracked);
      for (const std::string& name : Names(tracked))
        if (!Leaf(name).starts_with(".kept-")) Commit(name);
    }
  }
  static dev_t DeviceOf(const std::string& name) {
    struct stat st = {};
    stat(name.c_str(), &st);
    return st.st_dev;
  }
  void Commit(const std::string& name) {
    if (fs::is_directory(name)) {
      // Its names now, and their bytes as they were synced.
      for (auto& [tracked, bytes] : durable_)
        if (fs::path(tracked).parent_path() == name && !fs::exists(tracked)) bytes.reset();
      for (const std::string& present : Names(name))
        if (!Leaf(present).starts_with(".kept-") && !durable_[present]) durable_[present] = ReadBytes(present);
      return;
    }
    // A record renamed after it was opened is synced under its new name.
    std::string now = name;
    if (!fs::exists(now) && now.ends_with(".new")) {
      durable_[now].reset();
      now.resize(now.size() - 4);
    }
    if (fs::exists(now)) durable_[fs::path(now).is_absolute() ? now : dir_.Name(now)] = ReadBytes(now);
  }
  // The record as read after the machine was started again: each of its runs
  // names another start.
  static std::string AnotherStart(std::string text) {
    for (size_t boot = text.find("\nboot="); boot != std::string::npos; boot = text.find("\nboot=", boot + 1)) {
      const size_t end = text.find('\n', boot + 1);
      text.replace(boot, end - boot, "\nboot=0");
    }
    return text;
  }

  const cipher_test::ScratchDir& dir_;
  const int at_;
  const bool first_page_too_;
  int seen_ = 0;
  std::string synced_;  // the name the last call synced
  bool whole_ = false;  // ... as a whole file system
  std::map<std::string, std::optional<Bytes>> durable_, image_;
};

// Sweeps `action` with a power loss before each of its calls, with and
// without the rewrite's first page durable; `prepare` sets each time up.
void SweepPowerLoss(CrashSweep* test, const cipher_test::ScratchDir& dir, const std::function<void()>& prepare,
                    const std::function<void()>& action, const std::vector<Bytes>& allowed,
                    const std::function<void()>& recover, const std::function<void(const std::vector<Bytes>&)>& check) {
  prepare();
  int calls = 0;
  faults::Observe([&](faults::Call, const std::string&) { ++calls; });
  action();
  faults::Clear();
  for (int n = 1; n <= calls; ++n) {
    for (const bool first_page : {false, true}) {
      SCOPED_TRACE("power lost before call " + std::to_string(n) + " of " + std::to_string(calls) +
                   (first_page ? ", the first page of the rewrite durable" : ""));
      prepare();
      PowerLoss loss(dir, n, first_page);
      faults::Observe([&](faults::Call call, const std::string& name) { loss.Before(call, name); });
      action();
      faults::Clear();
      ASSERT_TRUE(loss.Reached());
      loss.Restore();
      recover();
      check(allowed);
      if (test->HasFatalFailure()) return;
    }
  }
}

TEST_F(CrashSweep, APowerLossAtAnyCallOfARunLosesNothing) {
  SweepPowerLoss(
      this, dir_, [this] { Fresh(); },
      [] {
        SetKey(kKey);
        TransformFile("data.bin");
      },
      {plain_, Transformed(plain_)}, RecoverAsTheProgramDoes,
      [this](const std::vector<Bytes>& allowed) { ExpectNothingLost(allowed); });
}

TEST_F(CrashSweep, APowerLossAtAnyCallOfABatchLosesNothing) {
  SweepPowerLoss(
      this, dir_, [this] { FreshBatch(); }, TransformTheBatch, {}, RecoverAsTheProgramDoes,
      [this](const std::vector<Bytes>&) { ExpectNothingOfTheBatchLost(); });
}

TEST_F(CrashSweep, APowerLossAtAnyCallOfFinishingLosesNothing) {
  RunRecord record;
  SweepPowerLoss(
      this, dir_,
      [&] {
        Fresh();
        record = Interrupted();
      },
      [&] {
        SetKey(kKey);
        FinishRun(record);
      },
      {Transformed(plain_)}, RecoverAsTheProgramDoes,
      [this](const std::vector<Bytes>& allowed) { ExpectNothingLost(allowed); });
}

}  // namespace
