// Finishing a run whose file another program replaced or cut: the data comes
// out of the copy into a new file, whatever the writer does, only with the
// run's key, and the copy and the record go only once the new file holds it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "cipher/run_finish.h"
#include "cipher/run_signals.h"
#include "tests/cipher/run_fixture.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace run_test;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::SetKey;
using cipher_test::WriteBytes;
namespace fs = std::filesystem;

class FinishIntoNewFile : public RunSafety {
 protected:
  // A run killed half-way through its rewrite, and its file then replaced.
  RunRecord KilledAndReplaced() {
    WriteBytes("data.bin", plain_);
    KilledAt(faults::Call::Write, "data.bin", 3);
    const std::optional<RunRecord> record = UnfinishedRunOf("data.bin");
    EXPECT_TRUE(record);
    WriteBytes("neu.tmp", theirs_);
    fs::rename(dir_.Name("neu.tmp"), dir_.Name("data.bin"));
    return record.value_or(RunRecord{});
  }
  // The writer: what stage 2 makes of the copy, into `written`.
  NewFileWriter Writer(bool succeeds) {
    return [this, succeeds](const RunRecord& record, StreamTransform& stage_two) {
      ++writes_;
      written_ = ReadBytes(record.intermediate);
      stage_two.Next(written_.data(), written_.size());
      return succeeds;
    };
  }
  void ExpectAllKept(const RunRecord& record) {
    EXPECT_EQ(ReadBytes("data.bin"), theirs_);
    EXPECT_EQ(ReadBytes("temp.dat"), StageOneCopy());
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_TRUE(fs::exists(record.record));
  }

  const Bytes theirs_ = PatternBytes(3000, 11);
  Bytes written_;
  int writes_ = 0;
};

TEST_F(FinishIntoNewFile, OnlyTheRunsKeyReachesTheWriterAndOnlyItsSuccessEndsTheRun) {
  const RunRecord record = KilledAndReplaced();
  ASSERT_FALSE(record.record.empty());
  EXPECT_FALSE(FileIsAsRecorded(record));
  // A key of the run's length that is not the run's, and one of another length.
  for (const char* wrong : {"Schl\xFC"
                            "ssek",
                            "x"}) {
    SetKey(wrong);
    const TransformResult refused = FinishRunInto(record, Writer(true));
    EXPECT_EQ(refused.failed_step, TransformStep::WrongKey) << wrong;
    EXPECT_EQ(refused.kept_intermediate, dir_.Name("temp.dat"));
    EXPECT_EQ(writes_, 0);
    ExpectAllKept(record);
  }
  SetKey(kKey);
  const TransformResult failed = FinishRunInto(record, Writer(false));
  EXPECT_EQ(failed.failed_step, TransformStep::WriteOutput);
  EXPECT_TRUE(failed.run_recorded);
  ExpectAllKept(record);

  SetKey(kKey);
  const TransformResult finished = FinishRunInto(record, Writer(true));
  ASSERT_TRUE(finished.ok()) << static_cast<int>(finished.failed_step);
  EXPECT_EQ(written_, Transformed(plain_));
  EXPECT_EQ(ReadBytes("data.bin"), theirs_);
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
  EXPECT_EQ(Records(), Strings());
  for (unsigned char byte : KeyBuffer) EXPECT_EQ(byte, 0);
}

TEST_F(FinishIntoNewFile, ACopyThatCannotBeRemovedIsNamedAndItsRecordStillGoes) {
  const RunRecord record = KilledAndReplaced();
  ASSERT_FALSE(record.record.empty());
  faults::Inject({.call = faults::Call::Remove, .file = "temp.dat", .error = EBUSY});
  SetKey(kKey);
  const TransformResult result = FinishRunInto(record, Writer(true));
  faults::Clear();
  EXPECT_EQ(result.failed_step, TransformStep::RemoveIntermediate);
  EXPECT_EQ(result.error, EBUSY);
  EXPECT_EQ(result.kept_intermediate, dir_.Name("temp.dat"));
  EXPECT_FALSE(result.run_recorded);
  EXPECT_EQ(written_, Transformed(plain_));
  EXPECT_EQ(Records(), Strings());
}

TEST_F(FinishIntoNewFile, ARunThatCanBeFinishedInPlaceOrWhoseCopyChangedIsNotWritten) {
  WriteBytes("data.bin", plain_);
  KilledAt(faults::Call::Write, "data.bin", 3);
  const std::optional<RunRecord> record = UnfinishedRunOf("data.bin");
  ASSERT_TRUE(record);
  SetKey(kKey);
  EXPECT_EQ(FinishRunInto(*record, Writer(true)).failed_step, TransformStep::Unfinished);
  // Cut, and a copy that another program changed after the run: the key
  // gives the recorded result over it no more.
  fs::resize_file(dir_.Name("data.bin"), 1000);
  const Bytes cut = ReadBytes("data.bin");
  Bytes copy = ReadBytes("temp.dat");
  copy[100000] ^= 1;
  std::FILE* f = std::fopen(dir_.Name("temp.dat").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fwrite(copy.data(), 1, copy.size(), f);
  std::fclose(f);
  SetKey(kKey);
  EXPECT_EQ(FinishRunInto(*record, Writer(true)).failed_step, TransformStep::WrongKey);
  EXPECT_EQ(writes_, 0);
  EXPECT_TRUE(fs::exists(dir_.Name("temp.dat")));
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(ReadBytes("data.bin"), cut);
}

TEST(RunSignals, ARunWithinARunKeepsWhatWasNotedAndTheLastReleasePutsBackTheDispositions) {
  CatchRunSignals();
  raise(SIGTERM);
  CatchRunSignals();
  EXPECT_EQ(RunSignal(), SIGTERM);
  ReleaseRunSignals();
  raise(SIGHUP);  // still only noted
  EXPECT_EQ(RunSignal(), SIGHUP);
  ReleaseRunSignals();
  struct sigaction now = {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
