// velmar-cli where a run's safety meets the user: keys that are what was
// typed or refused, files that are no files refused without waiting on them,
// the records of interrupted runs listed, finished or let go, and no key in a
// core file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "platform/kernel/file_faults.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/stopped_run.h"
#include "tests/support/cipher_support.h"

namespace fs = std::filesystem;

namespace {

using cipher_test::ReadBytes;
using cipher_test::WriteBytes;
using Bytes = std::vector<uint8_t>;

constexpr const char* kKeyUtf8 = "Gr\u00fc\u00dfe-7";
constexpr const char* kKeyCp1252 =
    "Gr\xFC\xDF"
    "e-7";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

class CliRunSafety : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(File(), original_); }
  std::string File() const { return scratch_.Name("brief.txt"); }
  std::string Name(const std::string& leaf) const { return scratch_.Name(leaf); }
  // The bytes as the program's own core transforms them with `key` (code page 1252).
  Bytes Transformed(const std::string& key = kKeyCp1252) { return TransformedOf(original_, key); }
  Bytes TransformedOf(const Bytes& plain, const std::string& key = kKeyCp1252) {
    const std::string copy = scratch_.Name("kopie");
    WriteBytes(copy, plain);
    cipher_test::SetKey(key);
    EXPECT_TRUE(TransformFile(copy.c_str()).ok());
    Bytes bytes = ReadBytes(copy);
    fs::remove(copy);
    return bytes;
  }
  // A run of the file with the key, killed before its second write into
  // `leaf` (the copy while copying, the file while rewriting).
  void KillARunAtItsSecondWriteOf(const std::string& leaf) {
    const std::optional<std::string> ended = cipher_test::RunInChild([&] {
      cipher_test::SetKey(kKeyCp1252);
      int writes = 0;
      kernel_files::faults::Observe([&](kernel_files::faults::Call call, const std::string& name) {
        if (call == kernel_files::faults::Call::Write && cipher_test::Leaf(name) == leaf && ++writes == 2)
          kill(getpid(), SIGKILL);
      });
      TransformFile(File().c_str());
    });
    ASSERT_FALSE(ended) << "the run was not killed";
  }
  std::string WithKeyFile(const Bytes& key) {
    WriteBytes(Name("schluessel"), key);
    fs::permissions(Name("schluessel"), fs::perms::owner_read | fs::perms::owner_write);
    return Name("schluessel");
  }

  cipher_test::ScratchDir scratch_;  // the current directory, with a state directory of its own
  const Bytes original_ = cipher_test::PatternBytes(200000, 5);
};

// ---- Keys that are what the user typed ----

TEST_F(CliRunSafety, AKeyFileGivesItsFirstLineAsTypedOrIsRefused) {
  const std::string key = kKeyUtf8;
  struct Case {
    const char* what;
    Bytes file;
    int status;
    const char* said;  // part of standard error when refused
  };
  Bytes utf16 = {0xFF, 0xFE};
  for (const char c : std::string("Geheim\n")) utf16.insert(utf16.end(), {static_cast<uint8_t>(c), 0});
  const Case cases[] = {
      {"a line break of Windows", BytesOf(key + "\r\nzweite Zeile\n"), 0, ""},
      {"a byte order mark of UTF-8", BytesOf("\xEF\xBB\xBF" + key + "\n"), 0, ""},
      {"no line break at all", BytesOf(key), 0, ""},
      {"a NUL byte in the key", BytesOf(std::string("Ge\0heim\n", 8)), 1, "Nullbyte"},
      {"UTF-16", utf16, 1, "UTF-16"},
      {"code page 1252, not UTF-8",
       BytesOf("Gr\xFC\xDF"
               "e-7\n"),
       1, "kein Text in UTF-8"},
      {"an empty first line", BytesOf("\n" + key + "\n"), 1, "leeren Schl\u00fcssel"},
      {"no line within 4 KiB", Bytes(5000, 'a'), 1, "4096 Bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(File(), original_);
    const CliRun run = RunCli({"crypt", "--force", "--key-file", WithKeyFile(c.file), File()}, scratch_.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
    EXPECT_EQ(ReadBytes(File()), c.status == 0 ? Transformed() : original_);
  }
}

TEST_F(CliRunSafety, AKeyFileThatNeverEndsALineIsRefusedAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const CliRun run = RunCli({"crypt", "--key-file", "/dev/zero", File()}, scratch_.path());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "\"/dev/zero\" enth\u00e4lt ein Nullbyte")) << run.err;
  EXPECT_EQ(ReadBytes(File()), original_);
}

TEST_F(CliRunSafety, AKeySourceThatGivesNoTypedKeyIsRefusedWithItsReason) {
  // A terminal echoes what is typed into it: a key read from it as a key
  // file would stand on the screen. The prompt asks there without echo.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string terminal = ttyname(slave);
  const std::string typed = std::string(kKeyUtf8) + "\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  struct Case {
    const char* what;
    std::vector<std::string> source;
    const char* said;
  };
  const Case cases[] = {
      {"a terminal", {"--key-file", terminal}, "ist ein Terminal"},
      {"a descriptor that is not open",
       {"--key-fd", "987"},
       "Deskriptor 987 l\u00e4sst sich nicht lesen: kein offener Dateideskriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"crypt", "--force"};
    args.insert(args.end(), c.source.begin(), c.source.end());
    args.push_back(File());
    const CliRun run = RunCli(args, scratch_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
    EXPECT_EQ(ReadBytes(File()), original_);
  }
  close(slave);
  close(master);
}

// ---- Files that are no files ----

TEST_F(CliRunSafety, RecoverAndStatusRefuseAFifoWithoutWaitingOnIt) {
  ASSERT_EQ(mkfifo(Name("rohr").c_str(), 0600), 0);
  // Should a command wait on the FIFO after all, a writer comes after a while
  // and lets it go on; the time it took tells.
  std::atomic<bool> done = false;
  std::thread unblock([fifo = Name("rohr"), &done] {
    for (int waited = 0; !done && waited < 160; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status", Name("rohr")}, std::vector<std::string>{"recover", Name("rohr")}}) {
    SCOPED_TRACE(args[0]);
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = RunCli(args, scratch_.path());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.out + run.err, "keine gew\u00f6hnliche Datei")) << run.out << run.err;
  }
  done = true;
  unblock.join();
}

// ---- The records of interrupted runs ----

TEST_F(CliRunSafety, ResumeNeverCostsAFileThatTookTheNameOfAStaleCopy) {
  // A run killed while it copied; its copy deleted, its name taken.
  ASSERT_NO_FATAL_FAILURE(KillARunAtItsSecondWriteOf("temp.dat"));
  ASSERT_EQ(RecordedRuns().size(), 1u);
  fs::remove(Name("temp.dat"));
  const Bytes mine = cipher_test::PatternBytes(3000, 6);
  WriteBytes(Name("temp.dat"), mine);

  const CliRun listed = RunCli({"resume", "--list"}, scratch_.path());
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(Contains(listed.out, "nicht mehr seine Zwischendatei")) << listed.out;
  const CliRun resumed = RunCli({"resume"}, scratch_.path());
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(Contains(resumed.out, Name("temp.dat") + "\" ist nicht anger\u00fchrt")) << resumed.out;
  EXPECT_EQ(ReadBytes(Name("temp.dat")), mine);
  EXPECT_EQ(ReadBytes(File()), original_);
  EXPECT_TRUE(RecordedRuns().empty());
}

TEST_F(CliRunSafety, ARunWhoseDirectoryWasMovedIsFinishedUnderItsNewNameWithTheCopyBesideIt) {
  // The copy lies beside the file and moves with its directory: resume under
  // the file's new name finds it there, by its identity.
  const Bytes big = cipher_test::PatternBytes(4 << 20, 8);
  const Bytes expected = TransformedOf(big);
  struct Case {
    const char* what;
    bool killed;  // killed first, then moved; or moved while it ran
  };
  for (const Case& c : {Case{"moved while the file was rewritten", false}, Case{"killed, then moved", true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Name("umbenannt"));
    fs::create_directory(Name("ordner"));
    WriteBytes(Name("ordner/gross.bin"), big);
    const std::optional<int> raw = RunCliActingInItsRewrite(
        {"crypt", "--key-file", WithKeyFile(BytesOf(std::string(kKeyUtf8) + "\n")), Name("ordner/gross.bin")},
        scratch_.path(), Name("ordner/gross.bin"), [&](pid_t program) {
          if (c.killed) kill(program, SIGKILL);
          fs::rename(Name("ordner"), Name("umbenannt"));
        });
    if (!raw) GTEST_SKIP() << "no process may trace its child here";
    // The name the user gave no longer names the file: no success.
    EXPECT_TRUE(c.killed ? WIFSIGNALED(*raw) : WIFEXITED(*raw) && WEXITSTATUS(*raw) == 1) << *raw;
    ASSERT_TRUE(fs::exists(Name("umbenannt/temp.dat")));
    // Under the names it recorded, the run says where to look, and keeps all.
    const CliRun told = RunCli({"resume", "--key-file", Name("schluessel")}, scratch_.path());
    EXPECT_EQ(told.status, 1);
    EXPECT_TRUE(Contains(told.err, "verschoben")) << told.err;
    EXPECT_EQ(RecordedRuns().size(), 1u);

    const CliRun finished =
        RunCli({"resume", "--key-file", Name("schluessel"), "umbenannt/gross.bin"}, scratch_.path());
    EXPECT_EQ(finished.status, 0) << finished.err;
    // A run that went on to the end of its rewrite left the file whole: it is
    // found so, before any key is used.
    EXPECT_TRUE(Contains(finished.out, c.killed ? "zu Ende gef\u00fchrt" : "war schon vollst\u00e4ndig"))
        << finished.out;
    EXPECT_TRUE(ReadBytes(Name("umbenannt/gross.bin")) == expected);
    EXPECT_FALSE(fs::exists(Name("umbenannt/temp.dat")));
    EXPECT_TRUE(RecordedRuns().empty());
  }
}

// ---- A run whose file was replaced: its data from its copy into a new file ----

TEST_F(CliRunSafety, ARunWhoseFileWasReplacedOrCutIsFinishedFromItsCopyIntoANewFileOnly) {
  // The file under the name is not the run's any more, or not whole: the
  // user's data lives only in the copy, and resume cannot finish it there.
  const Bytes big = cipher_test::PatternBytes(4 << 20, 9);
  const Bytes expected = TransformedOf(big);
  const Bytes theirs = cipher_test::PatternBytes(5000, 10);
  const std::string key = WithKeyFile(BytesOf(std::string(kKeyUtf8) + "\n"));
  struct Case {
    const char* what;
    bool killed;  // killed in its rewrite, then cut; or another file renamed over the name while it ran
  };
  for (const Case& c : {Case{"another file renamed over the name", false}, Case{"killed, then cut", true}}) {
    SCOPED_TRACE(c.what);
    for (const char* leaf : {"gross.bin", "zurueck.bin", "temp.dat"}) fs::remove(Name(leaf));
    WriteBytes(Name("gross.bin"), big);
    const std::optional<int> raw = RunCliActingInItsRewrite({"crypt", "--key-file", key, Name("gross.bin")},
                                                            scratch_.path(), Name("gross.bin"), [&](pid_t program) {
                                                              if (c.killed) {
                                                                kill(program, SIGKILL);
                                                                return;
                                                              }
                                                              WriteBytes(Name("neu.tmp"), theirs);
                                                              fs::rename(Name("neu.tmp"), Name("gross.bin"));
                                                            });
    if (!raw) GTEST_SKIP() << "no process may trace its child here";
    EXPECT_TRUE(c.killed ? WIFSIGNALED(*raw) : WIFEXITED(*raw) && WEXITSTATUS(*raw) == 1) << *raw;
    if (c.killed) fs::resize_file(Name("gross.bin"), 3000);
    const Bytes left = ReadBytes(Name("gross.bin"));
    ASSERT_EQ(RecordedRuns().size(), 1u);
    const std::string record = RecordedRuns().front().record;
    ASSERT_TRUE(fs::exists(Name("temp.dat")));
    const auto kept = [&] {
      EXPECT_EQ(ReadBytes(Name("gross.bin")), left);
      EXPECT_TRUE(fs::exists(Name("temp.dat")));
      EXPECT_EQ(RecordedRuns().size(), 1u);
    };

    // resume names the copy and the way to the data, and asks for no key.
    const CliRun told = RunCli({"resume", "--key-file", key}, scratch_.path());
    EXPECT_EQ(told.status, 1);
    for (const std::string& says : {"\"" + Name("temp.dat") + "\"", "resume --to NEUE-DATEI \"" + Name("gross.bin")})
      EXPECT_TRUE(Contains(told.err, says)) << told.err;
    EXPECT_FALSE(Contains(told.out, "zu Ende f\u00fchrt")) << told.out;
    kept();

    // What is refused writes nothing.
    WriteBytes(Name("belegt.bin"), theirs);
    const auto key_file = [&](const std::string& leaf, const std::string& text) {
      WriteBytes(Name(leaf), BytesOf(text));
      fs::permissions(Name(leaf), fs::perms::owner_read | fs::perms::owner_write);
      return Name(leaf);
    };
    const std::string same_length = key_file("gleich-lang", "Gr\u00fc\u00dfe-8\n");
    const std::string shorter = key_file("kuerzer", "Gru\n");
    struct Refusal {
      const char* what;
      std::vector<std::string> args;
      const char* says;
    };
    const Refusal refusals[] = {
        {"a name that exists", {"--key-file", key, "--to", Name("belegt.bin"), "gross.bin"}, "gibt es schon"},
        {"the name itself", {"--key-file", key, "--to", Name("gross.bin"), "gross.bin"}, "gibt es schon"},
        {"a wrong key of the same length",
         {"--key-file", same_length, "--to", Name("zurueck.bin"), record},
         "passt nicht"},
        {"a key of another length", {"--key-file", shorter, "--to", Name("zurueck.bin"), "gross.bin"}, "passt nicht"},
        {"two files", {"--key-file", key, "--to", Name("zurueck.bin"), "gross.bin", "belegt.bin"}, "genau eine"},
        {"a directory that is not there",
         {"--key-file", key, "--to", Name("fehlt/zurueck.bin"), "gross.bin"},
         "gibt es nicht"},
        {"the directory of the records",
         {"--key-file", key, "--to", RunRecordDirectory() + "/zurueck.bin", record},
         "dorthin gehen keine Kopien"},
    };
    for (const Refusal& refusal : refusals) {
      SCOPED_TRACE(refusal.what);
      std::vector<std::string> args = {"resume"};
      args.insert(args.end(), refusal.args.begin(), refusal.args.end());
      const CliRun refused = RunCli(args, scratch_.path());
      EXPECT_NE(refused.status, 0);
      EXPECT_TRUE(Contains(refused.err, refusal.says)) << refused.err;
      EXPECT_FALSE(fs::exists(Name("zurueck.bin")));
      EXPECT_FALSE(fs::exists(RunRecordDirectory() + "/zurueck.bin"));
      EXPECT_EQ(ReadBytes(Name("belegt.bin")), theirs);
      kept();
    }

    const CliRun finished = RunCli({"resume", "--key-file", key, "--to", "zurueck.bin", "gross.bin"}, scratch_.path());
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_TRUE(Contains(finished.out, "zurueck.bin")) << finished.out;
    EXPECT_TRUE(ReadBytes(Name("zurueck.bin")) == expected);
    const mode_t mask = umask(0);
    umask(mask);
    // The copy's own permissions: the record keeps none of the file's.
    EXPECT_EQ(static_cast<mode_t>(fs::status(Name("zurueck.bin")).permissions()), 0600 & ~mask);
    EXPECT_EQ(ReadBytes(Name("gross.bin")), left);
    EXPECT_FALSE(fs::exists(Name("temp.dat")));
    EXPECT_TRUE(RecordedRuns().empty());
  }
}

TEST_F(CliRunSafety, ResumeToANewFileIsOnlyForARunWhoseCopyAloneHoldsTheData) {
  const std::string key = WithKeyFile(BytesOf(std::string(kKeyUtf8) + "\n"));
  struct Case {
    const char* what;
    bool copy_removed;  // and the file replaced; or the file left as the run left it
    const char* says;
  };
  for (const Case& c : {Case{"a run that can be finished in place", false, "an Ort und Stelle"},
                        Case{"a run whose copy is gone", true, "keine Zwischendatei"}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(File(), original_);
    ASSERT_NO_FATAL_FAILURE(KillARunAtItsSecondWriteOf("brief.txt"));
    if (c.copy_removed) {
      fs::remove(Name("temp.dat"));
      WriteBytes(File(), BytesOf("etwas anderes"));
    }
    const Bytes left = ReadBytes(File());
    const CliRun refused = RunCli({"resume", "--key-file", key, "--to", "neu.txt", "brief.txt"}, scratch_.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, c.says)) << refused.err;
    EXPECT_FALSE(fs::exists(Name("neu.txt")));
    EXPECT_EQ(ReadBytes(File()), left);
    EXPECT_EQ(RecordedRuns().size(), 1u);
    if (c.copy_removed) {
      ASSERT_TRUE(ForgetRun(RecordedRuns().front()));
      continue;
    }
    const CliRun finished = RunCli({"resume", "--key-file", key, "brief.txt"}, scratch_.path());
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(ReadBytes(File()), Transformed());
  }
}

TEST_F(CliRunSafety, ARecordThatCannotBeUsedIsToldAndLetGoWithForgetWithoutTouchingAFile) {
  // A run killed while it rewrote; then its copy deleted: nothing can finish it.
  ASSERT_NO_FATAL_FAILURE(KillARunAtItsSecondWriteOf("brief.txt"));
  fs::remove(Name("temp.dat"));
  const Bytes half_done = ReadBytes(File());
  const std::string record = RecordedRuns().at(0).record;

  const std::string key = std::string(kKeyUtf8) + "\n";
  const CliRun resumed = RunCli({"resume", "--key-fd", "3"}, scratch_.path(), &key);
  EXPECT_EQ(resumed.status, 1);
  for (const std::string& said : {Name("temp.dat"), record, std::string("--forget")})
    EXPECT_TRUE(Contains(resumed.out + resumed.err, said)) << said << ": " << resumed.out << resumed.err;
  EXPECT_EQ(ReadBytes(File()), half_done);
  EXPECT_EQ(RecordedRuns().size(), 1u) << "nothing is removed";

  // The same file refuses a new run while the record is there.
  const CliRun again = RunCli({"decrypt", "--force", "--key-fd", "3", File()}, scratch_.path(), &key);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(ReadBytes(File()), half_done);

  const CliRun forgotten = RunCli({"resume", "--forget", File()}, scratch_.path());
  EXPECT_EQ(forgotten.status, 0) << forgotten.err;
  EXPECT_TRUE(Contains(forgotten.out, record)) << forgotten.out;
  EXPECT_TRUE(RecordedRuns().empty());
  EXPECT_EQ(ReadBytes(File()), half_done);

  // A record that cannot be used is named, kept, and let go by its own name,
  // as the message says, whatever keeps it from being used.
  struct Case {
    const char* what;
    fs::perms permissions;
  };
  const Case cases[] = {
      {"damaged", fs::perms::owner_read | fs::perms::owner_write},
      {"writable by others", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write},
      {"unreadable", fs::perms::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string unusable = RunRecordDirectory() + "/0123456789abcdef.run";
    WriteBytes(unusable, BytesOf("velmar run 2\nfile=/irgendwo\n"));
    fs::permissions(unusable, c.permissions);
    const CliRun told = RunCli({"resume", "--list"}, scratch_.path());
    EXPECT_EQ(told.status, 1);
    EXPECT_TRUE(Contains(told.err, "\"velmar-cli resume --forget " + unusable + "\" l\u00f6st ihn")) << told.err;
    EXPECT_TRUE(fs::exists(unusable));
    const CliRun let_go = RunCli({"resume", "--forget", unusable}, scratch_.path());
    EXPECT_EQ(let_go.status, 0) << let_go.err;
    EXPECT_FALSE(fs::exists(unusable));
    EXPECT_EQ(ReadBytes(File()), half_done);
  }
}

// ---- No key in a core file ----

TEST_F(CliRunSafety, ACrashDuringARunWritesNoCoreFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer takes the crash itself and ends the program otherwise";
#endif
  if (const std::string pattern = cipher_test::CorePatternElsewhere(); !pattern.empty())
    GTEST_SKIP() << "core files do not go to the working directory here (" << pattern << ")";
  WriteBytes(File(), cipher_test::PatternBytes(4 << 20, 7));
  const std::string key_file = WithKeyFile(BytesOf(std::string(kKeyUtf8) + "\n"));
  // The program inherits the limit; a core file of any size may be written.
  rlimit before{};
  getrlimit(RLIMIT_CORE, &before);
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_CORE, &unlimited);
  // The crash comes while the file is rewritten: the key is in memory then.
  std::string limit;
  const std::optional<int> raw =
      RunCliActingInItsRewrite({"crypt", "--key-file", key_file, File()}, scratch_.path(), File(), [&](pid_t program) {
        limit = cipher_test::CoreLimitOf(program);
        kill(program, SIGSEGV);
      });
  setrlimit(RLIMIT_CORE, &before);
  if (!raw) GTEST_SKIP() << "no process may trace its child here";
  // Where a crash collector would take the core after all, it goes by the limit.
  EXPECT_EQ(limit, "0 0");
  ASSERT_TRUE(WIFSIGNALED(*raw) && WTERMSIG(*raw) == SIGSEGV) << *raw;
  EXPECT_FALSE(WCOREDUMP(*raw)) << "a core was dumped";
  for (const auto& entry : fs::directory_iterator(scratch_.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
}

}  // namespace
