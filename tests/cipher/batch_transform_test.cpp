// Batches of runs: every file of a batch ends as it would have ended alone,
// the batch costs one record and one sync of the file system a step, and an
// interrupted batch is finished from its one record.
#include "cipher/batch_transform.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "platform/kernel/file_locks.h"
#include "platform/kernel/file_system_sync.h"
#include "tests/cipher/run_fixture.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace run_test;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::SetKey;
using cipher_test::WriteBytes;
namespace fs = std::filesystem;

// The tests make files with bytes of their own in the scratch directory, run them through
// TransformBatch, here or in a child that can be killed, and compare what is left with Plain or
// Transformed. Since the bytes depend on a file's index, a batch that mixed up two files would
// show.
class Batch : public RunSafety {
 protected:
  // Files of the sizes given, as f0.bin, f1.bin, ... with bytes of their own.
  Strings MakeFiles(const std::vector<size_t>& sizes) {
    Strings names;
    for (size_t i = 0; i < sizes.size(); ++i) {
      names.push_back("f" + std::to_string(i) + ".bin");
      WriteBytes(names.back(), PatternBytes(sizes[i], static_cast<uint32_t>(40 + i)));
    }
    return names;
  }
  // Gives back what MakeFiles wrote as file i without reading it, so the seed 40 + i has to stay
  // the same in both. The size is passed in because it is not kept.
  static Bytes Plain(size_t i, size_t size) { return PatternBytes(size, static_cast<uint32_t>(40 + i)); }
  static std::vector<TransformResult> Transform(const Strings& names) {
    SetKey(kKey);
    return TransformBatch(names);
  }
};

TEST_F(Batch, TransformsEachFileExactlyAndLeavesNothingBehind) {
  // An empty file, a single byte, and one byte below, at and above 4096 check the edges of a
  // block; the last two take many blocks.
  const std::vector<size_t> sizes = {0, 1, 4095, 4096, 4097, 70000, 300000};
  Strings names = MakeFiles(sizes);
  fs::create_directory("sub");
  WriteBytes("sub/g.bin", plain_);
  // Puts a second directory into the batch, so that copies and removals are not all in one place.
  names.push_back(dir_.Name("sub/g.bin"));
  // The transformation undoes itself under the same key: the first pass has to give
  // Transformed(plain), the second the plain bytes again.
  for (const bool again : {false, true}) {
    const std::vector<TransformResult> results = Transform(names);
    ASSERT_EQ(results.size(), names.size());
    // names has one entry more than sizes, the file in sub, which is checked after the loop
    // through results.back().
    for (size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_TRUE(results[i].ok()) << names[i] << " step " << static_cast<int>(results[i].failed_step);
      EXPECT_EQ(ReadBytes(names[i]), again ? Plain(i, sizes[i]) : Transformed(Plain(i, sizes[i]))) << names[i];
    }
    EXPECT_TRUE(results.back().ok());
    EXPECT_EQ(ReadBytes("sub/g.bin"), again ? plain_ : Transformed(plain_));
  }
  // data.bin comes from the fixture and is not in the batch. The whole listing is compared, so a
  // copy left behind in this directory fails the test.
  Strings expected = {"data.bin", "sub"};
  for (size_t i = 0; i < sizes.size(); ++i) expected.push_back(names[i]);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir_.Entries(), expected);
  EXPECT_EQ(fs::directory_iterator("sub")->path().filename(), "g.bin");
  EXPECT_EQ(Records(), Strings());
}

TEST_F(Batch, EachFileFailsAsItWouldAloneAndTheOthersAreDone) {
  struct Case {
    const char* what;
    std::function<void()> set_up;  // on data.bin
    TransformStep step;
  };
  // Lives outside the case's set_up because the lock must still be held while the batch runs; it
  // is given back at the end of each turn.
  HLOCK held = kNoLock;
  const Case cases[] = {
      {"missing", [] { fs::remove("data.bin"); }, TransformStep::CheckFile},
      {"a directory",
       [] {
         fs::remove("data.bin");
         fs::create_directory("data.bin");
       },
       TransformStep::CheckFile},
      {"locked by another run",
       [&] {
         const HFILE file = _lopen("data.bin", OF_READWRITE);
         held = LockFile(file);
         // The lock has to outlast the handle it was taken through: the case expects Locked
         // although the file is closed here.
         _lclose(file);
       },
       TransformStep::Locked},
      {"left half rewritten by a run that was killed", [this] { KilledAt(faults::Call::Write, "data.bin", 3); },
       TransformStep::Unfinished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all and not remove, since an earlier case leaves a directory under this name.
    fs::remove_all("data.bin");
    for (const std::string& entry : dir_.Entries()) fs::remove_all(entry);
    // Drops the records too, so that no run recorded in an earlier case can be taken for one on
    // the data.bin written next.
    fs::remove_all(dir_.state() / "velmar");
    WriteBytes("data.bin", plain_);
    const Strings others = MakeFiles({5000, 6000});
    c.set_up();
    // Read after set_up, not taken from plain_: the killed run leaves the file half rewritten, and
    // the batch must leave just those bytes alone. A missing file or a directory has none to
    // compare.
    const Bytes before = fs::is_regular_file("data.bin") ? ReadBytes("data.bin") : Bytes();
    // The failing file stands between two good ones, so its failure may stop neither the file
    // before it nor the one after.
    const std::vector<TransformResult> results = Transform({others[0], "data.bin", others[1]});
    EXPECT_EQ(results[1].failed_step, c.step);
    EXPECT_FALSE(results[1].output_touched);
    if (fs::is_regular_file("data.bin")) {
      EXPECT_EQ(ReadBytes("data.bin"), before);
    }
    for (const size_t i : {0, 1}) {
      // i * 2 turns 0 and 1 into results 0 and 2, passing over data.bin at 1.
      EXPECT_TRUE(results[i * 2].ok());
      EXPECT_EQ(ReadBytes(others[i]), Transformed(Plain(i, i == 0 ? 5000 : 6000)));
    }
    UnlockFile(held);
    held = kNoLock;
  }
}

TEST_F(Batch, TheIntermediateFileOfAnotherRunIsRefused) {
  // Leaves data.bin half rewritten with its copy in temp.dat. The batch is then asked to transform
  // that copy, which would spoil what the run is finished from; the FinishRun below shows that it
  // stayed usable.
  KilledAt(faults::Call::Write, "data.bin", 3);
  const Strings others = MakeFiles({5000});
  const std::vector<TransformResult> results = Transform({"temp.dat", others[0]});
  EXPECT_EQ(results[0].failed_step, TransformStep::Intermediate);
  EXPECT_TRUE(results[1].ok());
  ASSERT_EQ(RecordedRuns().size(), 1u);
  SetKey(kKey);
  EXPECT_TRUE(FinishRun(RecordedRuns()[0]).ok());
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
}

TEST_F(Batch, OneRecordAndOneSyncOfTheFileSystemForEachStep) {
  const HFILESYSTEM here = OpenFileSystem(".");
  // The counts below hold only where the file system can be synced as a whole; the ramfs test
  // covers the other way.
  if (here == kNoFileSystem) GTEST_SKIP() << "this file system is synced file by file";
  CloseFileSystem(here);
  const Strings names = MakeFiles(std::vector<size_t>(20, 3000));
  int syncs = 0, whole_syncs = 0;
  std::vector<RunRecord> while_rewriting;
  faults::Observe([&](faults::Call call, const std::string& name) {
    syncs += call == faults::Call::Sync;
    whole_syncs += call == faults::Call::SyncFileSystem;
    // The observer is called before the write is made, so this reads the record as the eleventh of
    // twenty files is about to change. The copies have other names and do not match.
    if (call == faults::Call::Write && cipher_test::Leaf(name) == names[10]) while_rewriting = RecordedRuns();
  });
  for (const TransformResult& result : Transform(names)) EXPECT_TRUE(result.ok());
  faults::Clear();
  // The record's own sync; the copies, the rewritten files and the removals.
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(whole_syncs, 3);
  ASSERT_EQ(while_rewriting.size(), names.size());
  for (const RunRecord& run : while_rewriting) {
    EXPECT_EQ(run.record, while_rewriting[0].record);
    // A file is recorded as one that may be rewritten only once its rewrite is at hand.
    const auto at = std::find(names.begin(), names.end(), cipher_test::Leaf(run.file)) - names.begin();
    // Files 0 to 10 are marked as Rewriting, the one at hand included, and 11 to 19 are still
    // Copying. Were the mark set only after the write, a kill between the two would leave a
    // changed file recorded as untouched.
    EXPECT_EQ(run.progress, at <= 10 ? RunProgress::Rewriting : RunProgress::Copying) << run.file;
  }
  EXPECT_EQ(Records(), Strings());
}

TEST_F(Batch, WhereTheFileSystemIsNotSyncedAsAWholeEachFileIsSyncedAsAlone) {
  // ramfs is none of the file systems whose sync of the whole is known to be enough.
  fs::create_directory("ram");
  // The mount is made in a child with mounts of its own, so it does not show in the parent. Failed
  // expectations in a child would not reach the parent either, so the outcome is gathered in one
  // string and sent.
  const ChildEnd end = Child([&](int to_parent, int) {
    // Returning without a word leaves end.sent empty, which the parent takes as the reason to
    // skip.
    if (!cipher_test::EnterPrivateMounts() || mount("velmar", "ram", "ramfs", 0, nullptr) != 0) return;
    Strings names;
    for (int i = 0; i < 5; ++i) {
      names.push_back(dir_.Name("ram/f" + std::to_string(i)));
      WriteBytes(names.back(), Plain(static_cast<size_t>(i), 3000));
    }
    int syncs = 0, whole_syncs = 0;
    faults::Observe([&](faults::Call call, const std::string&) {
      syncs += call == faults::Call::Sync;
      whole_syncs += call == faults::Call::SyncFileSystem;
    });
    bool done = true;
    for (const TransformResult& result : Transform(names)) done = done && result.ok();
    faults::Clear();
    for (size_t i = 0; i < names.size(); ++i) done = done && ReadBytes(names[i]) == Transformed(Plain(i, 3000));
    // Exactly the five files may be left, so a copy that was not removed clears done.
    done = done && fs::directory_iterator("ram") != fs::directory_iterator() &&
           std::distance(fs::directory_iterator("ram"), fs::directory_iterator()) == 5;
    const std::string said = std::to_string(syncs) + " " + std::to_string(whole_syncs) + (done ? " done" : "");
    [[maybe_unused]] const ssize_t n = write(to_parent, said.data(), said.size());
  });
  if (end.sent.empty()) GTEST_SKIP() << "no private mount namespace here";
  // The record; each copy and their directory once; each rewritten file; the
  // directory of the removals once.
  EXPECT_EQ(end.sent, "13 0 done");
}

TEST_F(Batch, AKilledBatchIsFinishedFileByFileFromItsOneRecordAndWhatItNeverReachedStays) {
  const Strings names = MakeFiles({3000, 70000, 200000, 5000});
  const ChildEnd end = Child([&](int, int) {
    SetKey(kKey);
    // In the middle of the third file's rewrite.
    AtCall(faults::Call::Write, names[2], 2, [] { kill(getpid(), SIGKILL); });
    TransformBatch(names);
  });
  ASSERT_EQ(end.code, SIGKILL);
  // Read once, before anything is finished: each FinishRun below works from these entries while
  // the record on disk shrinks from 4 runs to 0.
  std::vector<RunRecord> runs = RecordedRuns();
  ASSERT_EQ(runs.size(), names.size());
  // Last first: the record keeps the runs not yet finished.
  for (size_t left = runs.size(); left > 0; --left) {
    SetKey(kKey);
    const TransformResult result = FinishRun(runs[left - 1]);
    EXPECT_TRUE(result.ok()) << runs[left - 1].file;
    EXPECT_EQ(RecordedRuns().size(), left - 1);
  }
  // The fourth file was never rewritten: its run is let go of, and the file stays.
  for (size_t i = 0; i < names.size(); ++i) {
    const Bytes plain = Plain(i, fs::file_size(names[i]));
    EXPECT_EQ(ReadBytes(names[i]), i < 3 ? Transformed(plain) : plain) << names[i];
  }
  EXPECT_EQ(Records(), Strings());
}

TEST_F(Batch, ASignalDuringTheRewritesEndsTheFileAtHandAndLeavesTheRestUnchanged) {
  const Strings names = MakeFiles({3000, 3000, 3000, 3000});
  const ChildEnd end = Child([&](int to_parent, int) {
    SetKey(kKey);
    // The signal arrives before the first write of the second file, yet that file is still
    // completed; only the two after it are cancelled.
    AtCall(faults::Call::Write, names[1], 1, [] { kill(getpid(), SIGINT); });
    std::string steps;
    for (const TransformResult& result : TransformBatch(names))
      steps += static_cast<char>('A' + static_cast<int>(result.failed_step));
    [[maybe_unused]] const ssize_t n = write(to_parent, steps.data(), steps.size());
  });
  // The child has to end by itself: SIGINT is handled by the batch and does not kill the process.
  ASSERT_TRUE(end.exited);
  const auto step = [](TransformStep s) { return static_cast<char>('A' + static_cast<int>(s)); };
  EXPECT_EQ(end.sent, std::string({step(TransformStep::None), step(TransformStep::None), step(TransformStep::Cancelled),
                                   step(TransformStep::Cancelled)}));
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ReadBytes(names[i]), i < 2 ? Transformed(Plain(i, 3000)) : Plain(i, 3000)) << names[i];
  EXPECT_EQ(Records(), Strings());
}

TEST_F(Batch, AFileSystemWhoseSyncFailsKeepsEveryCopyThatMayBeNeeded) {
  const HFILESYSTEM here = OpenFileSystem(".");
  if (here == kNoFileSystem) GTEST_SKIP() << "this file system is synced file by file";
  CloseFileSystem(here);
  const Strings names = MakeFiles({3000, 4000});
  struct Case {
    const char* what;
    // With 0 the first sync fails, the one of the copies, before any file is rewritten; with 1
    // that one passes and the sync after the rewrites fails.
    int passes;  // syncs of the file system that succeed first
    TransformStep step;
    bool touched;
  };
  const Case cases[] = {
      {"the copies' sync", 0, TransformStep::WriteIntermediate, false},
      {"the rewritten files' sync", 1, TransformStep::SyncOutput, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    faults::Inject(
        {.call = faults::Call::SyncFileSystem, .file = "", .passes = c.passes, .error = EIO, .lasting = false});
    const std::vector<TransformResult> results = Transform(names);
    faults::Clear();
    for (const TransformResult& result : results) {
      EXPECT_EQ(result.failed_step, c.step);
      EXPECT_EQ(result.error, EIO);
      EXPECT_EQ(result.output_touched, c.touched);
      // Untouched files need neither record nor copy. Once rewritten without a sync that
      // succeeded, a file may not be durable, so both have to stay for FinishRun.
      EXPECT_EQ(result.run_recorded, c.touched);
      EXPECT_EQ(result.kept_intermediate.empty(), !c.touched);
    }
    EXPECT_EQ(RecordedRuns().size(), c.touched ? names.size() : 0u);
    for (const RunRecord& run : RecordedRuns()) {
      SetKey(kKey);
      EXPECT_TRUE(FinishRun(run).ok());
    }
    for (size_t i = 0; i < names.size(); ++i) {
      const Bytes plain = Plain(i, i == 0 ? 3000 : 4000);
      EXPECT_EQ(ReadBytes(names[i]), c.touched ? Transformed(plain) : plain);
      // Puts the plain bytes back, as the next case starts from the same files.
      WriteBytes(names[i], plain);
    }
    EXPECT_EQ(Records(), Strings());
  }
}

TEST(BatchLimit, TakesFilesUpToItsCountBytesAndRecordAndLeavesLargeOnesAlone) {
  BatchLimit limit(3);
  // The bound is inclusive: a file of kAloneFrom bytes is refused even by an empty batch, one a
  // byte smaller is taken.
  EXPECT_FALSE(limit.Takes("big", BatchLimit::kAloneFrom));
  EXPECT_TRUE(limit.Takes("a", BatchLimit::kAloneFrom - 1));
  for (const char* name : {"a", "b", "c"}) {
    // Takes only asks and Add counts, so the "a" asked about above used up no place and three
    // files still fit.
    ASSERT_TRUE(limit.Takes(name, 10));
    limit.Add(name, 10);
  }
  EXPECT_FALSE(limit.Takes("d", 10));
  limit.Clear();
  // By bytes: the copies of one batch stay below its limit.
  BatchLimit by_bytes;
  int64_t bytes = 0;
  while (by_bytes.Takes("x", BatchLimit::kAloneFrom - 1)) {
    by_bytes.Add("x", BatchLimit::kAloneFrom - 1);
    bytes += BatchLimit::kAloneFrom - 1;
  }
  EXPECT_LE(bytes, BatchLimit::kBytes);
  // One more such file would have passed the limit, so the loop ended because of the bytes and not
  // too early.
  EXPECT_GT(bytes + BatchLimit::kAloneFrom, BatchLimit::kBytes);
  // By the record: long names make fewer runs to a record.
  BatchLimit by_names;
  const std::string long_name = "/" + std::string(4000, 'n');
  while (by_names.Takes(long_name, 1)) by_names.Add(long_name, 1);
  // With one byte a file, it is the names that end the loop. At 4001 characters each, 11 to 99
  // files are about 44,000 to 396,000 characters of names.
  EXPECT_LT(by_names.files(), 100u);
  EXPECT_GT(by_names.files(), 10u);
}

}  // namespace
