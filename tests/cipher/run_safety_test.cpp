// What keeps a run safe from the world around it, each made for real: other
// programs that replace or lengthen the file, a second run on it, signals,
// and a kill at any moment followed by finishing the run from its record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "cipher/run_signals.h"
#include "platform/kernel/file_faults.h"
#include "tests/cipher/run_fixture.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace {

using namespace run_test;
using cipher_test::Leaf;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::SetKey;
using cipher_test::WriteBytes;

// ---- The same file throughout ----

TEST_F(RunSafety, AFileChangedBetweenTheStagesIsNotWritten) {
  const Bytes other = PatternBytes(300000, 34);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool gone;
  };
  const Case cases[] = {
      // As editors save: a new version written beside it and renamed over the name.
      {"renamed over",
       [&] {
         WriteBytes("new.bin", other);
         std::filesystem::rename("new.bin", "data.bin");
       },
       false},
      {"removed", [] { std::filesystem::remove("data.bin"); }, true},
      {"lengthened",
       [] {
         Append("data.bin", {1, 2, 3});
       },
       false},
      {"rewritten in place, same length",
       [&] {
         WriteBytes("data.bin", other);
         const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
         utimensat(AT_FDCWD, "data.bin", later, 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("data.bin", plain_);
    SetKey(kKey);
    Bytes after;
    // The first close of the file ends stage 1; stage 2 opens it again by its name.
    AtCall(faults::Call::Close, "data.bin", 1, [&] {
      c.change();
      if (!c.gone) after = ReadBytes("data.bin");
    });
    const TransformResult result = TransformFile("data.bin");
    faults::Clear();
    EXPECT_EQ(result.failed_step, TransformStep::Changed);
    EXPECT_FALSE(result.output_touched);
    EXPECT_TRUE(result.kept_intermediate.empty());
    EXPECT_FALSE(result.run_recorded);
    if (c.gone) {
      EXPECT_EQ(dir_.Entries(), Strings());
    } else {
      EXPECT_EQ(ReadBytes("data.bin"), after);  // the other program's version, as it left it
      EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
    }
    EXPECT_EQ(Records(), Strings());
  }
}

TEST_F(RunSafety, AFileThatGrowsWhileItIsCopiedIsNotWritten) {
  AtCall(faults::Call::Read, "data.bin", 2, [] { Append("data.bin", Bytes(5000, 7)); });
  const TransformResult result = TransformFile("data.bin");
  EXPECT_EQ(result.failed_step, TransformStep::Changed);
  Bytes grown = plain_;
  grown.insert(grown.end(), 5000, 7);
  EXPECT_EQ(ReadBytes("data.bin"), grown);
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
}

TEST_F(RunSafety, AShortFirstReadStillPutsTheKeystreamOnTheFirst4096Bytes) {
  // The file has 100 bytes when the first read reaches its end; more arrive
  // before the next one, so the first block is short.
  plain_ = PatternBytes(100, 35);
  WriteBytes("data.bin", plain_);
  const Bytes more = PatternBytes(10000, 36);
  Bytes copy;
  int reads = 0;
  faults::Observe([&](faults::Call call, const std::string& name) {
    if (call == faults::Call::Read && Leaf(name) == "data.bin" && ++reads == 3) Append("data.bin", more);
    if (call == faults::Call::Sync && Leaf(name) == "temp.dat") copy = ReadBytes("temp.dat");
  });
  const TransformResult result = TransformFile("data.bin");
  Bytes whole = plain_;
  whole.insert(whole.end(), more.begin(), more.end());
  Bytes expected = whole;
  const Bytes keystream = oracle::Keystream(oracle::SeedBits(kKey), 4096);
  for (size_t p = 0; p < 4096; ++p) expected[p] ^= keystream[p];
  EXPECT_EQ(copy, expected);
  // The file grew under the run: it is left as it is.
  EXPECT_EQ(result.failed_step, TransformStep::Changed);
  EXPECT_EQ(ReadBytes("data.bin"), whole);
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
}

TEST_F(RunSafety, AFileThatGrowsWhileItIsRewrittenFailsWithTheCopyNamed) {
  const Bytes appended = PatternBytes(777, 37);
  AtCall(faults::Call::Write, "data.bin", 2, [&] { Append("data.bin", appended); });
  const TransformResult result = TransformFile("data.bin");
  EXPECT_EQ(result.failed_step, TransformStep::Grew);
  EXPECT_TRUE(result.output_touched);
  EXPECT_EQ(result.kept_intermediate, dir_.Name("temp.dat"));
  EXPECT_FALSE(result.run_recorded);  // the rewrite itself is complete: nothing to finish
  Bytes expected = Transformed(plain_);
  expected.insert(expected.end(), appended.begin(), appended.end());
  EXPECT_EQ(ReadBytes("data.bin"), expected);
  EXPECT_EQ(Records(), Strings());
}

// ---- One run per file ----

TEST_F(RunSafety, ASecondRunOnTheSameFileFailsAtOnceAndChangesNothing) {
  // The first run, in another process, is held inside its copying.
  const ChildEnd first = Child(
      [&](int up, int down) {
        SetKey(kKey);
        AtCall(faults::Call::Write, "temp.dat", 1, [&] {
          Say(up, 'h');
          Hear(down);
        });
        const TransformResult result = TransformFile("data.bin");
        Say(up, result.ok() ? 'k' : 'f');
      },
      [&](pid_t, int from_child, int to_child) {
        ASSERT_EQ(Hear(from_child), 'h');
        // The second run: this process, the same file under another name.
        std::filesystem::create_hard_link("data.bin", "other-name.bin");
        std::filesystem::create_directory("elsewhere");
        std::filesystem::current_path("elsewhere");
        SetKey(kKey);
        const TransformResult second = TransformFile(dir_.Name("other-name.bin").c_str());
        std::filesystem::current_path(dir_.path());
        EXPECT_EQ(second.failed_step, TransformStep::Locked);
        EXPECT_EQ(second.error, EAGAIN);
        EXPECT_FALSE(second.output_touched);
        EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
        // Nor can the first run be "finished" while it goes on.
        const std::vector<RunRecord> records = RecordedRuns();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(RunGoesOn(records[0]));
        EXPECT_EQ(FinishRun(records[0]).failed_step, TransformStep::Locked);
        EXPECT_TRUE(std::filesystem::exists("temp.dat"));
        Say(to_child, 'g');
      });
  EXPECT_TRUE(first.exited);
  EXPECT_EQ(first.sent, "k");
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));  // transformed once
  EXPECT_EQ(Records(), Strings());
}

// ---- The record of a run ----

TEST_F(RunSafety, TheRecordLastsAsLongAsTheRunAndHoldsNoKey) {
  std::vector<RunRecord> while_copying, while_rewriting;
  std::string text;
  faults::Observe([&](faults::Call call, const std::string& name) {
    if (call == faults::Call::Write && Leaf(name) == "temp.dat" && while_copying.empty())
      while_copying = RecordedRuns();
    if (call == faults::Call::Write && Leaf(name) == "data.bin" && while_rewriting.empty()) {
      while_rewriting = RecordedRuns();
      for (const auto& entry : std::filesystem::directory_iterator(dir_.state() / "velmar")) {
        const Bytes bytes = ReadBytes(entry.path());
        text.assign(bytes.begin(), bytes.end());
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      }
    }
  });
  struct stat st;
  ASSERT_EQ(stat("data.bin", &st), 0);
  ASSERT_TRUE(TransformFile("data.bin").ok());
  ASSERT_EQ(while_copying.size(), 1u);
  ASSERT_EQ(while_rewriting.size(), 1u);
  const RunRecord& copying = while_copying[0];
  EXPECT_EQ(copying.file, dir_.Name("data.bin"));
  EXPECT_EQ(copying.intermediate, dir_.Name("temp.dat"));
  EXPECT_EQ(copying.identity.device, st.st_dev);
  EXPECT_EQ(copying.identity.inode, st.st_ino);
  EXPECT_EQ(copying.identity.size, static_cast<int64_t>(plain_.size()));
  EXPECT_NE(copying.intermediate_identity.inode, 0u);
  EXPECT_EQ(copying.key_length, 9);
  EXPECT_EQ(copying.result, "");
  EXPECT_EQ(copying.progress, RunProgress::Copying);
  RunRecord rewriting = copying;
  rewriting.progress = RunProgress::Rewriting;
  rewriting.intermediate_size = static_cast<int64_t>(plain_.size());
  rewriting.result = while_rewriting[0].result;
  EXPECT_EQ(rewriting.result.size(), 32u);
  EXPECT_EQ(while_rewriting[0], rewriting);
  // Names, identities, numbers, the key's length and the result's checksum, nothing else.
  for (const char* line : {"velmar run 2", "file=", "device=", "inode=", "born=", "size=", "modified=", "intermediate=",
                           "intermediate-device=", "intermediate-inode=", "intermediate-born=", "intermediate-size=",
                           "key-length=9", "result=", "progress=rewriting", "boot="})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The run as first written, and the update that says it rewrites.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16 + 6);
  EXPECT_NE(text.find("\nupdate\nfile="), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "end\n");
  EXPECT_EQ(text.find("ssel"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(dir_.state() / "velmar").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(Records(), Strings());
}

TEST_F(RunSafety, NamesWithLineBreaksAndOddBytesSurviveTheRecord) {
  const std::string name =
      "a\nb%0A\x01\xFF"
      "c";
  WriteBytes(name, plain_);
  std::vector<RunRecord> seen;
  AtCall(faults::Call::Write, name, 1, [&] { seen = RecordedRuns(); });
  ASSERT_TRUE(TransformFile(name.c_str()).ok());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].file, dir_.Name(name));
}

TEST_F(RunSafety, WithoutARecordTheFileIsNotWritten) {
  // The state directory cannot be made: a file stands where it would be.
  WriteBytes((dir_.state() / "velmar").string(), {1});
  const TransformResult result = TransformFile("data.bin");
  EXPECT_EQ(result.failed_step, TransformStep::RecordRun);
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
}

TEST_F(RunSafety, AFailedFirstWriteLeavesTheFileUntouched) {
  faults::Inject({.call = faults::Call::Write, .file = "data.bin", .error = ENOSPC});
  const TransformResult result = TransformFile("data.bin");
  EXPECT_EQ(result.error, ENOSPC);
  EXPECT_FALSE(result.output_touched);
  EXPECT_TRUE(result.kept_intermediate.empty());
  EXPECT_FALSE(result.run_recorded);
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
  EXPECT_EQ(Records(), Strings());
}

// ---- Killed in the middle, then finished ----

TEST_F(RunSafety, AfterAKillWhileRewritingTheRightKeyFinishesTheRunAndAWrongOneChangesNothing) {
  struct Case {
    const char* what;
    faults::Call call;
    int n;
  };
  const Case cases[] = {
      {"after the first write-out", faults::Call::Write, 2},
      {"half-way", faults::Call::Write, 3},
      {"after the rewrite was made durable", faults::Call::Remove, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("data.bin", plain_);
    KilledAt(c.call, c.call == faults::Call::Remove ? "temp.dat" : "data.bin", c.n);
    const Bytes left = ReadBytes("data.bin");
    std::optional<RunRecord> record = UnfinishedRunOf("data.bin");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->progress, RunProgress::Rewriting);
    // A new transform would make the half-done file worse: refused.
    SetKey(kKey);
    EXPECT_EQ(TransformFile("data.bin").failed_step, TransformStep::Unfinished);
    // Keys whose mirrored bytes differ from the run's. ("Schlussel" would
    // not: the middle character of a key of odd length meets itself.)
    for (const char* wrong : {"Schl\xFC"
                              "ssek",
                              "Schl\xFC"
                              "sse",
                              "x"}) {
      SetKey(wrong);
      // The rewritten start refuses them at once, without a look at the
      // whole copy.
      static bool looked_at_the_copy;
      looked_at_the_copy = false;
      TransformProgress = [](TransformStage stage, int64_t, int64_t) {
        looked_at_the_copy = looked_at_the_copy || stage == TransformStage::Check;
        return true;
      };
      const TransformResult refused = FinishRun(*record);
      TransformProgress = nullptr;
      EXPECT_FALSE(looked_at_the_copy) << wrong;
      EXPECT_EQ(refused.failed_step, TransformStep::WrongKey) << wrong;
      EXPECT_EQ(refused.kept_intermediate, dir_.Name("temp.dat"));
      EXPECT_EQ(ReadBytes("data.bin"), left);
      EXPECT_EQ(ReadBytes("temp.dat"), StageOneCopy());
      EXPECT_TRUE(UnfinishedRunOf("data.bin"));
    }
    SetKey(kKey);
    const TransformResult finished = FinishRun(*record);
    ASSERT_TRUE(finished.ok()) << static_cast<int>(finished.failed_step);
    EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
    EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
    EXPECT_EQ(Records(), Strings());
    for (unsigned char byte : KeyBuffer) EXPECT_EQ(byte, 0);
  }
}

TEST_F(RunSafety, ARunKilledBeforeItsFirstWriteIsFinishedOnlyWithItsOwnKey) {
  // The file is still the original: its start shows no rewrite, and only the
  // key's result over the whole copy tells. A key of another length is
  // refused at once; so is one whose keystream is the run's but whose
  // mirrored bytes are not, since the last characters of a long key hardly
  // move the key's number.
  const std::string key = "Schl\xFCsselbundhalter";
  const std::string typo = "Schl\xFCsselbundhaltex";
  ASSERT_EQ(oracle::SeedBits(key), oracle::SeedBits(typo));
  KilledAt(faults::Call::Write, "data.bin", 1, key);
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
  const RunRecord record = *UnfinishedRunOf("data.bin");
  for (const std::string& wrong : {typo, key.substr(0, 18), std::string("Schlussel"), std::string("x")}) {
    SCOPED_TRACE(wrong);
    SetKey(wrong);
    EXPECT_EQ(FinishRun(record).failed_step, TransformStep::WrongKey);
    EXPECT_EQ(ReadBytes("data.bin"), plain_);
  }
  SetKey(key);
  ASSERT_TRUE(FinishRun(record).ok());
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_, key));
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
}

TEST_F(RunSafety, WhateverPartOfTheRewriteLastedSettlesTheKey) {
  // After a power loss the disk may hold any pages of the rewrite, or none.
  // A key of another length whose mirrored bytes repeat in the same pattern
  // ("abacbc" for "abc") reads as right on the first page; it is refused for
  // its length, and a key of the run's length for its bytes.
  const Bytes done = Transformed(plain_, "abc");
  struct Case {
    const char* what;
    size_t from, to;  // the stretch of the rewrite that lasted
  };
  const Case cases[] = {
      {"the first page only", 0, 4096},
      {"part of the first page", 0, 1024},
      {"a later page only", 50 * 4096, 51 * 4096},
      {"nothing", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("data.bin", plain_);
    KilledAt(faults::Call::Write, "data.bin", 1, "abc");
    const RunRecord record = *UnfinishedRunOf("data.bin");
    Bytes left = plain_;
    std::copy(done.begin() + c.from, done.begin() + c.to, left.begin() + c.from);
    WriteBytes("data.bin", left);
    for (const char* wrong : {"abacbc", "abd", "cba\x01"}) {
      SetKey(wrong);
      EXPECT_EQ(FinishRun(record).failed_step, TransformStep::WrongKey) << wrong;
      EXPECT_EQ(ReadBytes("data.bin"), left);
    }
    SetKey("abc");
    ASSERT_TRUE(FinishRun(record).ok());
    EXPECT_EQ(ReadBytes("data.bin"), done);
    EXPECT_EQ(Records(), Strings());
  }
}

TEST_F(RunSafety, ACopyRecordAfterAPowerLossTellsTheKeyByWhatOfTheRewriteLastedOrLeavesTheFileAsItWas) {
  // A power loss took the update that said the rewrite began: the record is
  // one of a copy, from another start of the machine, with no result, and its
  // copy is complete. A key that differs only in its first character has the
  // run's keystream (the first character is no part of the key's number) but
  // other mirrored bytes. Where a page of the rewrite lasted, it tells them
  // apart; where none did, nothing can, and the file, still what the copy was
  // made of, stays as it was while the copy and the record go.
  const Bytes done = Transformed(plain_, "abc");
  struct Case {
    const char* what;
    size_t from, to;  // the stretch of the rewrite that lasted
  };
  const Case cases[] = {
      {"a later page only", 50 * 4096, 51 * 4096},
      {"the last sector only", (plain_.size() - 1) / 512 * 512, plain_.size()},
      {"nothing", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("data.bin", plain_);
    KilledAt(faults::Call::Write, "data.bin", 1, "abc");
    RunRecord copying = RecordedRuns().at(0);
    copying.progress = RunProgress::Copying;
    copying.intermediate_size = 0;
    copying.result.clear();
    copying.boot = "0";
    ASSERT_TRUE(WriteRunRecord(copying));
    ASSERT_EQ(StandingOf(copying), RunStanding::ToFinish);
    Bytes left = plain_;
    std::copy(done.begin() + c.from, done.begin() + c.to, left.begin() + c.from);
    WriteBytes("data.bin", left);
    const bool lasted = c.to > c.from;
    for (const char* key : {"xbc", "abc"}) {
      SCOPED_TRACE(key);
      SetKey(key);
      const TransformResult result = FinishRun(copying);
      if (!lasted) {
        EXPECT_EQ(result.failed_step, TransformStep::NeverRewritten);
        EXPECT_EQ(ReadBytes("data.bin"), plain_);
        EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
        EXPECT_EQ(Records(), Strings());
        break;
      }
      if (key[0] == 'x') {
        EXPECT_EQ(result.failed_step, TransformStep::WrongKey);
        EXPECT_EQ(ReadBytes("data.bin"), left);
        continue;
      }
      ASSERT_TRUE(result.ok()) << static_cast<int>(result.failed_step);
      EXPECT_EQ(ReadBytes("data.bin"), done);
      EXPECT_EQ(Records(), Strings());
    }
  }
}

TEST_F(RunSafety, FinishingCanBeStoppedWhileTheKeyIsCheckedButNotWhileItRewrites) {
  // Killed before its first write: the key is checked over the whole copy.
  KilledAt(faults::Call::Write, "data.bin", 1);
  const RunRecord record = *UnfinishedRunOf("data.bin");
  static TransformStage stop_in;
  TransformProgress = [](TransformStage stage, int64_t, int64_t) { return stage != stop_in; };
  stop_in = TransformStage::Check;
  SetKey(kKey);
  const TransformResult stopped = FinishRun(record);
  EXPECT_EQ(stopped.failed_step, TransformStep::Cancelled);
  EXPECT_TRUE(stopped.run_recorded);
  EXPECT_EQ(stopped.kept_intermediate, dir_.Name("temp.dat"));
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
  stop_in = TransformStage::Rewrite;
  SetKey(kKey);
  const TransformResult finished = FinishRun(record);
  TransformProgress = nullptr;
  ASSERT_TRUE(finished.ok());
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
}

TEST_F(RunSafety, AKeyWithTheSameMirroredBytesFinishesAlike) {
  KilledAt(faults::Call::Write, "data.bin", 3);
  SetKey(
      "less\xFC"
      "lhcS");  // the key reversed: stage 2 XORs the same pairs
  const TransformResult result = FinishRun(*UnfinishedRunOf("data.bin"));
  ASSERT_TRUE(result.ok()) << static_cast<int>(result.failed_step);
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
}

TEST_F(RunSafety, AfterAKillWhileCopyingTheCopyIsClearedAndTheFileWasNeverTouched) {
  KilledAt(faults::Call::Write, "temp.dat", 2);
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
  const std::vector<RunRecord> runs = RecordedRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].progress, RunProgress::Copying);
  EXPECT_TRUE(std::filesystem::exists("temp.dat"));
  SetKey("");  // no key is needed
  ASSERT_TRUE(FinishRun(runs[0]).ok());
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
  EXPECT_EQ(Records(), Strings());
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
}

TEST_F(RunSafety, ANewRunClearsTheRecordOfACopyThatWasNeverUsed) {
  KilledAt(faults::Call::Write, "temp.dat", 2);
  SetKey(kKey);
  ASSERT_TRUE(TransformFile("data.bin").ok());
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
  EXPECT_EQ(Records(), Strings());
}

TEST_F(RunSafety, ARunWhoseDirectoryWasMovedFindsItsCopyBesideTheFile) {
  // Killed while it copied, or while it rewrote; then the directory that
  // holds the file and its copy is moved. A new run clears the copy where it
  // is now, and finishing finds it there.
  struct Case {
    const char* what;
    const char* killed_in;
  };
  for (const Case& c : {Case{"killed while it copied", "temp.dat"}, Case{"killed while it rewrote", "data.bin"}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("moved");
    WriteBytes("data.bin", plain_);
    KilledAt(faults::Call::Write, c.killed_in, 2);
    std::filesystem::create_directory("moved");
    std::filesystem::rename("data.bin", "moved/data.bin");
    std::filesystem::rename("temp.dat", "moved/temp.dat");
    SetKey(kKey);
    const std::optional<RunRecord> unfinished = UnfinishedRunOf("moved/data.bin");
    const TransformResult result = unfinished ? FinishRun(*unfinished) : TransformFile("moved/data.bin");
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.failed_step);
    EXPECT_EQ(ReadBytes("moved/data.bin"), Transformed(plain_));
    EXPECT_FALSE(std::filesystem::exists("moved/temp.dat"));
    EXPECT_EQ(Records(), Strings());
  }
}

TEST_F(RunSafety, ARunWhoseIntermediateFileIsGoneCannotBeFinishedAndKeepsItsRecord) {
  KilledAt(faults::Call::Write, "data.bin", 3);
  std::filesystem::remove("temp.dat");
  const Bytes left = ReadBytes("data.bin");
  SetKey(kKey);
  const TransformResult result = FinishRun(*UnfinishedRunOf("data.bin"));
  EXPECT_EQ(result.failed_step, TransformStep::IntermediateChanged);
  EXPECT_EQ(result.intermediate, dir_.Name("temp.dat"));
  EXPECT_TRUE(result.run_recorded);
  EXPECT_EQ(ReadBytes("data.bin"), left);
  EXPECT_EQ(Records().size(), 1u);
  ASSERT_TRUE(ForgetRun(*UnfinishedRunOf("data.bin")));
  EXPECT_EQ(Records(), Strings());
  EXPECT_EQ(ReadBytes("data.bin"), left);
}

TEST_F(RunSafety, ARecordThatACrashBroughtBackAfterItsRunEndedOnlyGoes) {
  // The record's removal is not synced: a power loss right after a run may
  // bring it back, its copy gone. The file holds the run's result, which the
  // record knows.
  std::vector<RunRecord> seen;
  AtCall(faults::Call::Remove, "temp.dat", 1, [&] { seen = RecordedRuns(); });
  ASSERT_TRUE(TransformFile("data.bin").ok());
  faults::Clear();
  ASSERT_EQ(seen.size(), 1u);
  RunRecord back = seen[0];
  ASSERT_TRUE(WriteRunRecord(back));
  SetKey("");  // no key is needed
  const TransformResult settled = FinishRun(back);
  EXPECT_TRUE(settled.ok());
  EXPECT_TRUE(settled.found_done);
  EXPECT_EQ(Records(), Strings());
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
}

// ---- Signals ----

TEST_F(RunSafety, SignalsStopTheRunSafelyInEitherStageAndEndTheProcessByThem) {
#if defined(__SANITIZE_THREAD__)
  // The signal reaches the thread that waits for the helper thread, where the
  // sanitizer holds its handler back until the wait ends; the helper, stopped
  // at the call until the handler has run, never lets it end.
  GTEST_SKIP() << "ThreadSanitizer holds the signal handler back while its thread waits";
#endif
  struct Case {
    int signal;
    faults::Call call;
    const char* file;
    bool rewriting;
  };
  const Case cases[] = {
      {SIGTERM, faults::Call::Write, "temp.dat", false},
      {SIGINT, faults::Call::Read, "data.bin", false},
      {SIGTERM, faults::Call::Write, "data.bin", true},
      {SIGHUP, faults::Call::Write, "data.bin", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.rewriting ? " while rewriting" : " while copying"));
    WriteBytes("data.bin", plain_);
    // The child waits at the call for the signal, which this process sends.
    const ChildEnd end = Child(
        [&](int up, int) {
          SetKey(kKey);
          AtCall(c.call, c.file, 2, [&] {
            Say(up, 'w');
            while (RunSignal() == 0) usleep(1000);
          });
          const TransformResult result = TransformFile("data.bin");
          Say(up, static_cast<char>(result.failed_step));
          Say(up, result.output_touched ? 't' : 'u');
          RaiseRunSignal(result.signal);
        },
        [&](pid_t child, int from_child, int) {
          ASSERT_EQ(Hear(from_child), 'w');
          kill(child, c.signal);
        });
    ASSERT_EQ(end.sent.size(), 2u);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.code, c.signal);
    const Bytes left = ReadBytes("data.bin");
    if (c.rewriting) {
      EXPECT_EQ(static_cast<TransformStep>(end.sent[0]), TransformStep::Interrupted);
      EXPECT_EQ(end.sent[1], 't');
      EXPECT_EQ(ReadBytes("temp.dat"), StageOneCopy());
      // The next start finishes it.
      SetKey(kKey);
      ASSERT_TRUE(FinishRun(*UnfinishedRunOf("data.bin")).ok());
      EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
    } else {
      EXPECT_EQ(static_cast<TransformStep>(end.sent[0]), TransformStep::Cancelled);
      EXPECT_EQ(end.sent[1], 'u');
      EXPECT_EQ(left, plain_);
    }
    EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
    EXPECT_EQ(Records(), Strings());
  }
}

}  // namespace
