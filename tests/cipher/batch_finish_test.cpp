// An interrupted batch finished from its record: the files its rewrites never
// reached are let go of together and without a key, each directory's removals
// made durable once; the files it reached need the key; a copy that is no
// longer the run's, or that a run still holds, is never removed.
#include "cipher/batch_finish.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cipher/batch_transform.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_locks.h"
#include "tests/cipher/run_fixture.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace run_test;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::SetKey;
using cipher_test::WriteBytes;
namespace fs = std::filesystem;

constexpr size_t kSizes[] = {3000, 70000, 200000, 5000};

class BatchFinish : public RunSafety {
 protected:
  void SetUp() override {
    RunSafety::SetUp();
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      names_.push_back("f" + std::to_string(i) + ".bin");
      WriteBytes(names_.back(), Plain(i));
    }
  }
  static Bytes Plain(size_t i) { return PatternBytes(kSizes[i], static_cast<uint32_t>(60 + i)); }

  // Runs the batch in a child that kills itself before its n-th call of this
  // kind on the i-th file; the runs it left, in the order of the files.
  std::vector<RunRecord> KilledBatch(faults::Call call, size_t i, int n) {
    const ChildEnd end = Child([&](int, int) {
      SetKey(kKey);
      AtCall(call, names_[i], n, [] { kill(getpid(), SIGKILL); });
      TransformBatch(names_);
    });
    EXPECT_EQ(end.code, SIGKILL);
    return SortedRuns();
  }

  // Runs the batch in a child that kills itself before the first call of
  // one of `calls` (on any file) once the last file's rewrite has written.
  std::vector<RunRecord> KilledAfterTheRewrites(std::initializer_list<faults::Call> calls) {
    const std::string last = names_.back();
    const ChildEnd end = Child([&](int, int) {
      SetKey(kKey);
      auto rewritten = std::make_shared<bool>(false);
      const std::vector<faults::Call> at(calls);
      faults::Observe([=](faults::Call call, const std::string& name) {
        if (*rewritten && std::find(at.begin(), at.end(), call) != at.end()) kill(getpid(), SIGKILL);
        *rewritten = *rewritten || (call == faults::Call::Write && cipher_test::Leaf(name) == last);
      });
      TransformBatch(names_);
    });
    EXPECT_EQ(end.code, SIGKILL);
    return SortedRuns();
  }

  static std::vector<RunRecord> SortedRuns() {
    std::vector<RunRecord> runs = RecordedRuns();
    std::sort(runs.begin(), runs.end(), [](const RunRecord& a, const RunRecord& b) {
      return cipher_test::Leaf(a.file).compare(cipher_test::Leaf(b.file)) < 0;
    });
    return runs;
  }

  Strings names_;
};

TEST_F(BatchFinish, WhatTheRewritesNeverReachedGoesWithoutAKeyAndTheRestWithIt) {
  struct Case {
    const char* what;
    faults::Call call;
    size_t file;
    int n;
    size_t reached;  // the files the rewrites reached, from the first
  };
  const Case cases[] = {
      {"while the copies were made", faults::Call::Read, 3, 1, 0},
      {"while the first file was rewritten", faults::Call::Write, 0, 1, 1},
      {"while the third was rewritten", faults::Call::Write, 2, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < names_.size(); ++i) WriteBytes(names_[i], Plain(i));
    const std::vector<RunRecord> runs = KilledBatch(c.call, c.file, c.n);
    ASSERT_EQ(runs.size(), names_.size());
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(NeedsKey(runs[i]), i < c.reached) << runs[i].file;

    // No key at all: what ClearRuns does must not depend on one.
    SetKey("");
    int syncs = 0;
    faults::Observe([&](faults::Call call, const std::string&) { syncs += call == faults::Call::Sync; });
    const std::vector<bool> cleared = ClearRuns(runs);
    faults::Clear();
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(cleared[i], i >= c.reached) << runs[i].file;
    // The removals, all in this directory, made durable with one sync.
    EXPECT_EQ(syncs, c.reached < runs.size() ? 1 : 0);
    EXPECT_EQ(RecordedRuns().size(), c.reached);

    for (const RunRecord& run : RecordedRuns()) {
      SetKey(kKey);
      EXPECT_TRUE(FinishRun(run).ok()) << run.file;
    }
    for (size_t i = 0; i < names_.size(); ++i)
      EXPECT_EQ(ReadBytes(names_[i]), i < c.reached ? Transformed(Plain(i)) : Plain(i)) << names_[i];
    Strings expected = names_;
    expected.push_back("data.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir_.Entries(), expected);
    EXPECT_EQ(Records(), Strings());
  }
}

TEST_F(BatchFinish, ACopyThatIsAnotherFileNowOrIsHeldByARunStays) {
  const std::vector<RunRecord> runs = KilledBatch(faults::Call::Read, 3, 1);
  ASSERT_EQ(runs.size(), names_.size());
  // Another file under the second run's copy's name, and the third's copy
  // held by a run that goes on.
  const Bytes stray = PatternBytes(kSizes[1], 99);
  fs::remove(runs[1].intermediate);
  WriteBytes(runs[1].intermediate, stray);
  const HFILE held_copy = _lopen(runs[2].intermediate.c_str(), OF_READWRITE);
  const HLOCK held = LockFile(held_copy);
  _lclose(held_copy);
  ASSERT_NE(held, kNoLock);

  EXPECT_EQ(ClearRuns(runs), std::vector<bool>({true, true, false, true}));
  EXPECT_EQ(ReadBytes(runs[1].intermediate), stray);
  EXPECT_TRUE(fs::exists(runs[2].intermediate));
  ASSERT_EQ(RecordedRuns().size(), 1u);
  EXPECT_EQ(RecordedRuns()[0].intermediate, runs[2].intermediate);

  UnlockFile(held);
  EXPECT_EQ(ClearRuns(RecordedRuns()), std::vector<bool>({true}));
  EXPECT_FALSE(fs::exists(runs[2].intermediate));
  EXPECT_EQ(ReadBytes(runs[1].intermediate), stray);
  for (size_t i = 0; i < names_.size(); ++i) EXPECT_EQ(ReadBytes(names_[i]), Plain(i)) << names_[i];
  EXPECT_EQ(Records(), Strings());
}

// Each case once for each of two ways.
template <typename Case, size_t N>
std::vector<std::pair<Case, bool>> CasesTimes(const Case (&cases)[N]) {
  std::vector<std::pair<Case, bool>> both;
  for (const Case& c : cases)
    for (const bool way : {false, true}) both.emplace_back(c, way);
  return both;
}

TEST_F(BatchFinish, AFileThatIsWhollyItsResultIsSettledWithoutAKeyAndOnlyTheRestNeedIt) {
  struct Case {
    const char* what;
    std::function<std::vector<RunRecord>()> kill;
    const char* without_key;  // for each file: d settled as done, u let go of as untouched, k left for the key
    size_t tampered;          // a file changed after its rewrite, or none
  };
  const size_t kNone = std::size(kSizes);
  const Case cases[] = {
      {"after the second file's rewrite", [this] { return KilledBatch(faults::Call::Write, 2, 1); }, "ddku", kNone},
      {"after every rewrite, before the sync",
       [this] {
         return KilledAfterTheRewrites({faults::Call::Sync, faults::Call::SyncFileSystem});
       },
       "dddd", kNone},
      {"after the sync, before the copies were removed",
       [this] { return KilledAfterTheRewrites({faults::Call::Remove}); }, "dddd", kNone},
      {"a file changed after its rewrite", [this] { return KilledAfterTheRewrites({faults::Call::Remove}); }, "dkdd",
       1},
  };
  // Settled each alone, or together (those whose files are whole) and then
  // the rest alone.
  for (const auto& [c, together] : CasesTimes(cases)) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(together ? "together" : "each alone");
    for (size_t i = 0; i < names_.size(); ++i) WriteBytes(names_[i], Plain(i));
    const std::vector<RunRecord> runs = c.kill();
    ASSERT_EQ(runs.size(), names_.size());
    if (c.tampered != kNone) {
      Bytes changed = ReadBytes(names_[c.tampered]);
      changed[changed.size() / 2] ^= 0x5A;
      WriteBytes(names_[c.tampered], changed);
    }

    // Each file is made durable before it is read against its checksum.
    SetKey("");
    std::set<std::string> synced, read_unsynced;
    faults::Observe([&](faults::Call call, const std::string& name) {
      const std::string leaf = cipher_test::Leaf(name);
      if (call == faults::Call::Sync) synced.insert(leaf);
      if (call == faults::Call::Read && synced.count(leaf) == 0) read_unsynced.insert(leaf);
    });
    const std::vector<bool> together_settled = together ? SettleRuns(runs) : std::vector<bool>(runs.size());
    std::vector<TransformResult> settled(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      if (together) {
        EXPECT_EQ(together_settled[i], c.without_key[i] == 'd') << names_[i];
      }
      settled[i].found_done = together_settled[i];
      if (!together_settled[i]) settled[i] = SettleRun(runs[i]);
    }
    faults::Clear();
    size_t left_for_the_key = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(names_[i]);
      switch (c.without_key[i]) {
        case 'd':
          EXPECT_TRUE(settled[i].ok() && settled[i].found_done) << static_cast<int>(settled[i].failed_step);
          EXPECT_EQ(read_unsynced.count(names_[i]), 0u);
          EXPECT_FALSE(fs::exists(runs[i].intermediate));
          break;
        case 'u':
          EXPECT_TRUE(settled[i].ok() && !settled[i].found_done) << static_cast<int>(settled[i].failed_step);
          break;
        default:
          ++left_for_the_key;
          EXPECT_EQ(settled[i].failed_step, TransformStep::Unfinished);
          EXPECT_EQ(settled[i].kept_intermediate, runs[i].intermediate);
          EXPECT_TRUE(fs::exists(runs[i].intermediate));
      }
    }
    EXPECT_EQ(RecordedRuns().size(), left_for_the_key);

    for (const RunRecord& run : RecordedRuns()) {
      SetKey(kKey);
      EXPECT_TRUE(FinishRun(run).ok()) << run.file;
    }
    for (size_t i = 0; i < names_.size(); ++i)
      EXPECT_EQ(ReadBytes(names_[i]), c.without_key[i] == 'u' ? Plain(i) : Transformed(Plain(i))) << names_[i];
    Strings expected = names_;
    expected.push_back("data.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir_.Entries(), expected);
    EXPECT_EQ(Records(), Strings());
  }
}

TEST_F(BatchFinish, ASingleRunIsSettledWithoutAKeyOnlyOnceItsRewriteIsWhole) {
  struct Case {
    const char* what;
    faults::Call call;
    const char* file;
    int n;
    bool whole;
  };
  const Case cases[] = {
      {"killed half-way through its rewrite", faults::Call::Write, "data.bin", 3, false},
      {"killed before its copy was removed", faults::Call::Remove, "temp.dat", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("data.bin", plain_);
    KilledAt(c.call, c.file, c.n);
    const Bytes left = ReadBytes("data.bin");
    const std::optional<RunRecord> record = UnfinishedRunOf("data.bin");
    ASSERT_TRUE(record);
    SetKey("");
    const TransformResult settled = SettleRun(*record);
    if (c.whole) {
      EXPECT_TRUE(settled.ok() && settled.found_done) << static_cast<int>(settled.failed_step);
      EXPECT_FALSE(fs::exists(record->intermediate));
      EXPECT_EQ(Records(), Strings());
    } else {
      EXPECT_EQ(settled.failed_step, TransformStep::Unfinished);
      EXPECT_EQ(ReadBytes("data.bin"), left);
      EXPECT_EQ(ReadBytes("temp.dat"), StageOneCopy());
      SetKey(kKey);
      EXPECT_TRUE(FinishRun(*record).ok());
    }
    EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
    EXPECT_EQ(Records(), Strings());
  }
}

}  // namespace
