// What others do to a run, each done for real by another process: a change
// of the file while it is rewritten, records that lie, a state directory
// that others may write, a second run on the first run's copy, and the places
// a run is started from. Each ends with the files checked byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "cipher/transform_report.h"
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

class Attacks : public RunSafety {
 protected:
  // A record as someone might write it by hand: any names, any numbers.
  void WriteRecord(const std::string& leaf, const std::string& text) {
    fs::create_directories(dir_.state() / "velmar");
    fs::permissions(dir_.state() / "velmar", fs::perms::owner_all);
    const std::string name = (dir_.state() / "velmar" / leaf).string();
    WriteBytes(name, Bytes(text.begin(), text.end()));
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write);
  }
  static std::string RecordText(const std::string& file, const FileIdentity& identity, const std::string& intermediate,
                                const FileIdentity& intermediate_identity, const char* progress) {
    const auto number = [](auto value) { return std::to_string(value); };
    return "velmar run 2\nfile=" + file + "\ndevice=" + number(identity.device) + "\ninode=" + number(identity.inode) +
           "\nborn=" + number(identity.born_ns) + "\nsize=" + number(identity.size) +
           "\nmodified=" + number(identity.modified_ns) + "\nintermediate=" + intermediate +
           "\nintermediate-device=" + number(intermediate_identity.device) +
           "\nintermediate-inode=" + number(intermediate_identity.inode) +
           "\nintermediate-born=" + number(intermediate_identity.born_ns) +
           "\nintermediate-size=" + number(identity.size) + "\nkey-length=9\nresult=\nprogress=" + progress +
           "\nboot=\n";
  }
  static FileIdentity IdentityOf(const std::string& name) {
    FileIdentity identity;
    EXPECT_TRUE(IdentityOfName(name.c_str(), &identity));
    return identity;
  }
};

// ---- Another program changes the file while it is rewritten ----

TEST_F(Attacks, AnotherProgramsChangeDuringTheRewriteIsNoSuccessAndLosesNothing) {
  const Bytes other = PatternBytes(300000, 40);
  struct Case {
    const char* what;
    std::vector<std::string> attack;
    TransformStep step;
  };
  const Case cases[] = {
      {"cut to nothing", {"truncate", "-s", "0", "data.bin"}, TransformStep::Changed},
      // As editors save: the new version beside it, renamed over the name.
      {"saved over by rename",
       {"sh", "-c", "cp other.bin saving.tmp && mv saving.tmp data.bin"},
       TransformStep::Changed},
      // Where the rewrite has already been.
      {"written into",
       {"dd", "if=patch.bin", "of=data.bin", "bs=4096", "seek=2", "conv=notrunc", "status=none"},
       TransformStep::Changed},
      // Where the key is checked first when the run is finished.
      {"written into its start",
       {"dd", "if=patch.bin", "of=data.bin", "bs=512", "seek=1", "count=1", "conv=notrunc", "status=none"},
       TransformStep::Changed},
      {"lengthened", {"sh", "-c", "printf xyz >> data.bin"}, TransformStep::Grew},
  };
  // While the rewrite is under way, and once it is done, right between the
  // file's sync and its read-back.
  struct When {
    const char* what;
    faults::Call call;
    int n;
  };
  const When whens[] = {{"while it is rewritten", faults::Call::Write, 2},
                        {"between its sync and its read-back", faults::Call::Sync, 1}};
  for (const When& when : whens)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + when.what);
      for (const std::string& entry : dir_.Entries()) fs::remove(entry);
      fs::remove_all(dir_.state() / "velmar");
      WriteBytes("data.bin", plain_);
      WriteBytes("other.bin", other);
      WriteBytes("patch.bin", Bytes(4096, 0x5A));
      const FileIdentity before = IdentityOf("data.bin");
      // The run waits there while the other program does its work.
      const ChildEnd end = Child(
          [&](int up, int down) {
            SetKey(kKey);
            AtCall(when.call, "data.bin", when.n, [&] {
              Say(up, 'w');
              Hear(down);
            });
            const TransformResult result = TransformFile("data.bin");
            Say(up, static_cast<char>(result.failed_step));
            Say(up, result.run_recorded ? 'r' : '-');
            Say(up, result.kept_intermediate == dir_.Name("temp.dat") ? 'k' : '-');
            const std::string said = DescribeTransformFailure("data.bin", result);
            Say(up, said.find("anderes Programm") != std::string::npos && said.find("temp.dat") != std::string::npos
                        ? 's'
                        : '-');
          },
          [&](pid_t, int from_child, int to_child) {
            ASSERT_EQ(Hear(from_child), 'w');
            EXPECT_EQ(RunProgram(c.attack), 0);
            Say(to_child, 'g');
          });
      // What the run sent after the 'w' its watcher heard.
      ASSERT_EQ(end.sent.size(), 4u) << end.code;
      EXPECT_EQ(static_cast<TransformStep>(end.sent[0]), c.step);
      EXPECT_EQ(end.sent[2], 'k') << "the copy is kept and named";
      EXPECT_EQ(end.sent[3], 's') << "the report says what happened and where the copy is";
      // Nothing is lost: the copy holds the file as it was, byte for byte.
      if (!fs::exists("temp.dat")) {
        ADD_FAILURE() << "the copy is gone";
        continue;
      }
      EXPECT_EQ(ReadBytes("temp.dat"), StageOneCopy());
      if (c.step == TransformStep::Grew) {
        Bytes grown = Transformed(plain_);
        grown.insert(grown.end(), {'x', 'y', 'z'});
        EXPECT_EQ(ReadBytes("data.bin"), grown);
        EXPECT_EQ(end.sent[1], '-');
        EXPECT_EQ(Records(), Strings());
        continue;
      }
      EXPECT_EQ(end.sent[1], 'r') << "the record is kept";
      ASSERT_EQ(RecordedRuns().size(), 1u);
      if (std::string(c.what) == "saved over by rename") {
        EXPECT_EQ(ReadBytes("data.bin"), other);
      }
      // Still the run's file at its size (written into, or cut while the
      // rewrite went on, which filled it again): finishing it from the copy
      // with the run's key gives what the run would have made.
      if (IdentityOf("data.bin").SameFile(before) && fs::file_size("data.bin") == plain_.size()) {
        SetKey(kKey);
        ASSERT_TRUE(FinishRun(RecordedRuns()[0]).ok());
        EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
        EXPECT_EQ(Records(), Strings());
      }
    }
}

// ---- Records that lie ----

TEST_F(Attacks, AStaleCopyRecordWhoseNameAnotherFileTookNeverCostsThatFile) {
  // A run killed while it copied; the user deleted its copy, and another file
  // took the name: the user's own, or the copy of a second run that was
  // killed while it rewrote its file.
  for (const bool second_run : {false, true}) {
    SCOPED_TRACE(second_run ? "a second run's copy" : "the user's own file");
    for (const std::string& entry : dir_.Entries()) fs::remove(entry);
    fs::remove_all(dir_.state() / "velmar");
    WriteBytes("data.bin", plain_);
    KilledAt(faults::Call::Write, "temp.dat", 2);
    fs::remove("temp.dat");
    const Bytes second = PatternBytes(200000, 41);
    Bytes taker = PatternBytes(5000, 42);
    if (second_run) {
      WriteBytes("second.bin", second);
      const ChildEnd end = Child([&](int, int) {
        SetKey(kKey);
        AtCall(faults::Call::Write, "second.bin", 2, [] { kill(getpid(), SIGKILL); });
        TransformFile("second.bin");
      });
      ASSERT_EQ(end.code, SIGKILL);
      taker = ReadBytes("temp.dat");
    } else {
      WriteBytes("temp.dat", taker);
    }
    ASSERT_EQ(RecordedRuns().size(), second_run ? 2u : 1u);
    // Finishing the stale record, as resume and a start of the program do,
    // and a new run of its file.
    for (const RunRecord& record : RecordedRuns()) {
      if (record.file == dir_.Name("data.bin")) {
        EXPECT_EQ(StandingOf(record), RunStanding::CopyLost);
        EXPECT_TRUE(FinishRun(record).ok());
      }
    }
    EXPECT_EQ(ReadBytes("temp.dat"), taker);
    SetKey(kKey);
    ASSERT_TRUE(TransformFile("data.bin").ok());
    EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
    EXPECT_EQ(ReadBytes("temp.dat"), taker);
    if (second_run) {
      // The second run is still there to be finished, and is.
      ASSERT_EQ(RecordedRuns().size(), 1u);
      SetKey(kKey);
      ASSERT_TRUE(FinishRun(RecordedRuns()[0]).ok());
      EXPECT_EQ(ReadBytes("second.bin"), Transformed(second));
      EXPECT_FALSE(fs::exists("temp.dat"));
    } else {
      EXPECT_EQ(Records(), Strings());
    }
  }
}

TEST_F(Attacks, AHandWrittenRecordRemovesNothingItNames) {
  const Bytes notes = PatternBytes(7000, 43);
  WriteBytes("notes.txt", notes);
  const FileIdentity data = IdentityOf("data.bin"), other = IdentityOf("notes.txt");
  struct Case {
    const char* what;
    std::string intermediate;
    FileIdentity intermediate_identity;
    const char* progress;
  };
  FileIdentity made_up = other;
  made_up.inode += 1000;
  const Case cases[] = {
      {"a user's file, with its identity, copying", dir_.Name("notes.txt"), other, "copying"},
      {"a user's file, with its identity, rewriting", dir_.Name("notes.txt"), other, "rewriting"},
      {"a user's file, with made-up numbers", dir_.Name("notes.txt"), made_up, "copying"},
      {"the target itself, copying", dir_.Name("data.bin"), data, "copying"},
      {"the target itself, rewriting", dir_.Name("data.bin"), data, "rewriting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.state() / "velmar");
    WriteBytes("data.bin", plain_);
    WriteRecord("0123456789abcdef.run",
                RecordText(dir_.Name("data.bin"), data, c.intermediate, c.intermediate_identity, c.progress));
    ClearRecordLeftovers();
    ASSERT_EQ(RecordedRuns().size(), 1u);
    const RunRecord record = RecordedRuns()[0];
    // A file that a record names as its copy, by its identity, is not transformed.
    if (c.intermediate == dir_.Name("notes.txt") && c.intermediate_identity.SameFile(other)) {
      SetKey(kKey);
      EXPECT_EQ(TransformFile("notes.txt").failed_step, TransformStep::Intermediate);
    }
    // Finishing the record, as resume and a start of the program do, and a
    // new run of the file it names, which a record that names the file as
    // its own copy keeps from running, and says so.
    SetKey(kKey);
    FinishRun(record);
    SetKey(kKey);
    const TransformResult again = TransformFile("data.bin");
    if (c.intermediate == dir_.Name("data.bin")) {
      EXPECT_EQ(again.failed_step, TransformStep::Intermediate);
      EXPECT_NE(DescribeTransformFailure("data.bin", again).find("nennt die Datei selbst"), std::string::npos)
          << DescribeTransformFailure("data.bin", again);
    }
    EXPECT_EQ(ReadBytes("notes.txt"), notes);
    ASSERT_TRUE(fs::exists("data.bin"));
    const Bytes now = ReadBytes("data.bin");
    EXPECT_TRUE(now == plain_ || now == Transformed(plain_));
  }
}

TEST_F(Attacks, AStateDirectoryOrARecordThatOthersMayWriteIsNotUsed) {
  const fs::path velmar = dir_.state() / "velmar";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* said;
  };
  const Case cases[] = {
      {"writable by all",
       [&] {
         fs::create_directories(velmar);
         fs::permissions(velmar, fs::perms::all);
       },
       "auch f\xC3\xBCr andere beschreibbar"},
      // Where it leads may be anyone's.
      {"a symbolic link",
       [&] {
         fs::create_directories(dir_.state() / "elsewhere");
         fs::create_directory_symlink(dir_.state() / "elsewhere", velmar);
       },
       "symbolische Verkn\xC3\xBCpfung"},
      {"another user's",
       [&] {
         fs::create_directories(velmar);
         if (geteuid() == 0) {
           ASSERT_EQ(chown(velmar.c_str(), 65534, 65534), 0);
         }
       },
       "einem anderen Benutzer"},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's" && geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.state());
    fs::create_directories(dir_.state());
    c.make();
    SetKey(kKey);
    const TransformResult refused = TransformFile("data.bin");
    EXPECT_EQ(refused.failed_step, TransformStep::RecordRun);
    const std::string said = DescribeTransformFailure("data.bin", refused);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find(velmar.string()), std::string::npos) << said;
    EXPECT_EQ(ReadBytes("data.bin"), plain_);
    EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
  }
  fs::remove_all(dir_.state());
  fs::create_directories(velmar);
  fs::permissions(velmar, fs::perms::all);
  // A record in it is not read, whatever it says.
  WriteRecord("0123456789abcdef.run", RecordText(dir_.Name("data.bin"), IdentityOf("data.bin"), dir_.Name("data.bin"),
                                                 IdentityOf("data.bin"), "copying"));
  fs::permissions(dir_.state() / "velmar", fs::perms::all);
  RecordedState state = RecordsInStateDirectory();
  EXPECT_TRUE(state.runs.empty());
  ASSERT_EQ(state.problems.size(), 1u);
  EXPECT_EQ(state.problems[0].trouble, RecordTrouble::UnsafeDirectory);

  // The directory mended, a record that others may write is not used either.
  fs::permissions(dir_.state() / "velmar", fs::perms::owner_all);
  fs::permissions(dir_.state() / "velmar" / "0123456789abcdef.run", fs::perms::all);
  state = RecordsInStateDirectory();
  EXPECT_TRUE(state.runs.empty());
  ASSERT_EQ(state.problems.size(), 1u);
  EXPECT_EQ(state.problems[0].trouble, RecordTrouble::UnsafeRecord);
  ClearRecordLeftovers();
  EXPECT_TRUE(fs::exists(dir_.state() / "velmar" / "0123456789abcdef.run"));
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
}

TEST_F(Attacks, DamagedAndOlderRecordsAreToldAndLeftAlone) {
  const FileIdentity data = IdentityOf("data.bin");
  std::string whole = RecordText(dir_.Name("data.bin"), data, dir_.Name("temp.dat"), data, "rewriting");
  WriteBytes("temp.dat", plain_);
  struct Case {
    const char* what;
    std::string text;
    RecordTrouble trouble;
  };
  const Case cases[] = {
      {"cut short", whole.substr(0, whole.size() / 2), RecordTrouble::Damaged},
      {"of the older form",
       "velmar run 1\nfile=" + dir_.Name("data.bin") + "\ndevice=1\ninode=2\nsize=3\nmodified=4\nintermediate=" +
           dir_.Name("temp.dat") + "\nintermediate-size=3\nprogress=rewriting\n",
       RecordTrouble::OlderForm},
      {"not a record", "Hallo\n", RecordTrouble::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.state() / "velmar");
    WriteRecord("0123456789abcdef.run", c.text);
    ClearRecordLeftovers();
    const RecordedState state = RecordsInStateDirectory();
    ASSERT_EQ(state.problems.size(), 1u);
    EXPECT_EQ(state.problems[0].trouble, c.trouble);
    const std::string said = DescribeRecordProblem(state.problems[0]);
    EXPECT_NE(said.find(dir_.state().string() + "/velmar/0123456789abcdef.run"), std::string::npos) << said;
    if (c.trouble == RecordTrouble::OlderForm) {
      EXPECT_NE(said.find(dir_.Name("temp.dat")), std::string::npos) << said;
      // A record that may be this file's keeps it from a new run.
      SetKey(kKey);
      EXPECT_EQ(TransformFile("data.bin").failed_step, TransformStep::RecordUnusable);
    }
    EXPECT_EQ(ReadBytes("data.bin"), plain_);
    EXPECT_EQ(ReadBytes("temp.dat"), plain_);
    EXPECT_TRUE(fs::exists(dir_.state() / "velmar" / "0123456789abcdef.run"));
  }
}

TEST_F(Attacks, WhatACrashLeftOfARecordIsClearedOnlyWhereItNamesTheRunsOwnEmptyCopy) {
  // An empty record (its text never reached the disk), and the new text of a
  // first record that was never renamed into force: its run died right after
  // it made its copy, which is empty, unless the text names another file.
  WriteRecord("00000000000000aa.run", "");
  WriteBytes("temp.dat", {});
  fs::permissions("temp.dat", fs::perms::owner_read | fs::perms::owner_write);
  const Bytes notes = PatternBytes(100, 44);
  WriteBytes("notes.txt", notes);
  WriteRecord("00000000000000bb.run.new", RecordText(dir_.Name("data.bin"), IdentityOf("data.bin"),
                                                     dir_.Name("temp.dat"), IdentityOf("temp.dat"), "copying"));
  WriteRecord("00000000000000cc.run.new", RecordText(dir_.Name("data.bin"), IdentityOf("data.bin"),
                                                     dir_.Name("notes.txt"), IdentityOf("notes.txt"), "copying"));
  ClearRecordLeftovers();
  EXPECT_EQ(Records(), Strings());
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "notes.txt"}));
  EXPECT_EQ(ReadBytes("notes.txt"), notes);
  EXPECT_EQ(ReadBytes("data.bin"), plain_);
}

// ---- One run owns its copy ----

TEST_F(Attacks, ARunsCopyIsRefusedAsAFileToTransformWhileItRunsAndAfter) {
  for (const faults::Call at : {faults::Call::Write, faults::Call::Sync}) {
    SCOPED_TRACE(at == faults::Call::Write ? "while the file is rewritten" : "while the copy is made durable");
    WriteBytes("data.bin", plain_);
    const ChildEnd first = Child(
        [&](int up, int down) {
          SetKey(kKey);
          AtCall(at, at == faults::Call::Write ? "data.bin" : "temp.dat", at == faults::Call::Write ? 2 : 1, [&] {
            Say(up, 'w');
            Hear(down);
          });
          Say(up, TransformFile("data.bin").ok() ? 'k' : 'f');
        },
        [&](pid_t, int from_child, int to_child) {
          ASSERT_EQ(Hear(from_child), 'w');
          const Bytes copy = ReadBytes("temp.dat");
          SetKey(kKey);
          const TransformResult second = TransformFile("temp.dat");
          EXPECT_EQ(second.failed_step, TransformStep::Intermediate);
          EXPECT_NE(DescribeTransformFailure("temp.dat", second).find(dir_.Name("data.bin")), std::string::npos);
          EXPECT_EQ(ReadBytes("temp.dat"), copy);
          Say(to_child, 'g');
        });
    EXPECT_EQ(first.sent, "k");  // after the 'w' its watcher heard
    EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
    EXPECT_EQ(dir_.Entries(), Strings({"data.bin"}));
  }
  // The copy of a run that was killed: its record names it.
  KilledAt(faults::Call::Write, "data.bin", 2);
  const Bytes copy = ReadBytes("temp.dat");
  SetKey(kKey);
  EXPECT_EQ(TransformFile("temp.dat").failed_step, TransformStep::Intermediate);
  EXPECT_EQ(ReadBytes("temp.dat"), copy);
}

TEST_F(Attacks, TheProgramsOwnRecordsAreNoFilesToTransform) {
  // A run over a whole home directory meets the records of runs: the record
  // of an unfinished run, transformed, could no longer finish it.
  KilledAt(faults::Call::Write, "data.bin", 2);
  const std::vector<RunRecord> runs = RecordedRuns();
  ASSERT_EQ(runs.size(), 1u);
  const Bytes record = ReadBytes(runs[0].record);
  SetKey(kKey);
  const TransformResult refused = TransformFile(runs[0].record.c_str());
  EXPECT_EQ(refused.failed_step, TransformStep::StateFile);
  EXPECT_NE(DescribeTransformFailure(runs[0].record.c_str(), refused).find(RunRecordDirectory()), std::string::npos);
  EXPECT_EQ(ReadBytes(runs[0].record), record);
  EXPECT_EQ(Records().size(), 1u);
  SetKey(kKey);
  ASSERT_TRUE(FinishRun(runs[0]).ok());
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
}

// ---- Where the run is started ----

TEST_F(Attacks, TheCopyLiesBesideTheFileWhenTheWorkingDirectoryIsATmpfs) {
  fs::create_directory("memory");
  const std::string name = dir_.Name("data.bin");
  const std::optional<std::string> sent = cipher_test::RunInChild([&] {
    if (!cipher_test::EnterPrivateMounts() || mount("velmar", "memory", "tmpfs", 0, "size=1m") != 0 ||
        chdir("memory") != 0)
      return cipher_test::Send("-", 1);
    std::string created;
    faults::Observe([&](faults::Call call, const std::string& file) {
      if (call == faults::Call::Create && Leaf(file).starts_with("temp")) created = file;
    });
    SetKey(kKey);
    const bool ok = TransformFile(name.c_str()).ok();
    faults::Clear();
    const std::string report = std::string(ok ? "k" : "f") + (fs::is_empty(".") ? "e" : "-") + created;
    cipher_test::Send(report.data(), report.size());
  });
  ASSERT_TRUE(sent);
  if (*sent == "-") GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*sent, "ke" + dir_.Name("temp.dat"));
  EXPECT_EQ(ReadBytes("data.bin"), Transformed(plain_));
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "memory"}));
}

TEST_F(Attacks, ARunStartedFromTheRootDirectoryByAnOrdinaryUserWorks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  fs::create_directories("home/state");
  WriteBytes("home/data.bin", plain_);
  for (const char* name : {".", "home", "home/state", "home/data.bin"})
    ASSERT_EQ(chown(name, nobody->pw_uid, nobody->pw_gid), 0);
  const std::string file = dir_.Name("home/data.bin"), state = dir_.Name("home/state");
  const std::optional<std::string> sent = cipher_test::RunInChild([&] {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0 || chdir("/") != 0) return cipher_test::Send("-", 1);
    SetKey(kKey);
    const TransformResult result = TransformFile(file.c_str());
    const char report = result.ok() ? 'k' : static_cast<char>('A' + static_cast<int>(result.failed_step));
    cipher_test::Send(&report, 1);
  });
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, "k");
  EXPECT_EQ(ReadBytes("home/data.bin"), Transformed(plain_));
  EXPECT_EQ(std::distance(fs::directory_iterator("home"), {}), 2);
}

}  // namespace
