// velmar-cli crypt and decrypt that leave the files as they are: copies into a
// directory and standard output, on read-only files and file systems; no
// stream rewritten in place; each file transformed once, whatever names it
// has; -r through a tree.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/analysis/sample_files.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/stopped_run.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

// Runs velmar-cli as a child process and judges each run by its exit status, its messages and the
// bytes it leaves in the scratch directory. The fixture's helpers differ in how they start the
// program: with redirected standard streams, from a child with its own mounts or user, or held at
// the point where it waits for the key. Expected bytes come from the oracle or from the program's
// own transform, which the first test shows to be equal. The transform undoes itself, so tests can
// make enciphered input with it and the decrypt runs must give the plain bytes back. Statuses
// carry meaning throughout: 1 for a file that was refused or failed, 2 for a call that is wrong as
// a whole.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using cipher_test::ReadBytes;
using cipher_test::WriteBytes;
using cli_test::Contains;
using cli_test::kKeyCp1252;
using cli_test::kKeyUtf8;

// Tests share one layout: input goes under the names In() gives, copies go into "aus" under
// scratch_, which does not exist until a test calls MakeOut().
class CopiesAndStreams : public cli_test::CliTest {
 protected:
  // velmar-cli as a shell runs a filter: standard input from the file
  // `input`, standard output into the file `output`, no terminal.
  CliRun RunFilter(const std::vector<std::string>& args, const std::string& input, const std::string& output) {
    // O_TRUNC empties the output at every start, even if the program then refuses, so an empty
    // file afterwards shows that this run wrote nothing rather than what an earlier one left.
    return RunFilterInto(args, input, [&](posix_spawn_file_actions_t* actions) {
      posix_spawn_file_actions_addopen(actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    });
  }
  // The same with standard output the descriptor `output`, a pipe's end.
  CliRun RunFilter(const std::vector<std::string>& args, const std::string& input, int output) {
    // The child gets a duplicate as descriptor 1; the caller still owns `output` and has to close
    // it.
    return RunFilterInto(args, input, [&](posix_spawn_file_actions_t* actions) {
      posix_spawn_file_actions_adddup2(actions, output, 1);
    });
  }

  // Common part of both RunFilter forms. `set_output` adds the action that makes descriptor 1,
  // between those for 0 and 2, since actions are carried out in the order they were added.
  // Standard output goes where the caller sent it, so `out` of the result stays empty; status and
  // standard error are filled in.
  CliRun RunFilterInto(const std::vector<std::string>& args, const std::string& input,
                       const std::function<void(posix_spawn_file_actions_t*)>& set_output) {
    const std::string err = scratch_.Name("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    set_output(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // SIGPIPE as a shell leaves it to its commands.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec, so without this the program would inherit
    // whatever the test runner does with SIGPIPE.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The set above counts only with POSIX_SPAWN_SETSIGDEF. The new session has no controlling
    // terminal, so the program cannot turn to /dev/tty for a key.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv = {const_cast<char*>(VELMAR_CLI)};
    // The pointers borrow from `args`, which outlives the spawn; the casts are there because argv
    // is declared with non-const strings.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    CliRun run;
    pid_t pid = -1;
    // posix_spawn returns an error number and not -1, so 0 is the one value that means a child
    // exists to wait for.
    if (posix_spawn(&pid, VELMAR_CLI, &actions, &attributes, argv.data(), environ) == 0) {
      int raw = 0;
      waitpid(pid, &raw, 0);
      // The shell's way of putting a signal into a status: death by SIGPIPE, signal 13, gives 128
      // + 13 = 141 and cannot be taken for the program's own 1 or 2.
      run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    const std::vector<uint8_t> said = ReadBytes(err);
    run.err.assign(said.begin(), said.end());
    return run;
  }

  // velmar-cli run from a child of the test that `prepare` has set up (a
  // mount namespace of its own, another user); nothing when it could not be.
  // The run's `out` holds the names in `look_into` afterwards, as the child
  // sees them, joined by spaces.
  std::optional<CliRun> RunCliAfter(const std::function<bool()>& prepare, const std::vector<std::string>& args,
                                    const std::string& look_into = "") {
    // The key travels with RunCli and not in a file; the callers name descriptor 3 with --key-fd
    // to have it read.
    const std::string key_line = std::string(kKeyUtf8) + "\n";
    // Everything `prepare` changes, such as mounts or the user, belongs to the child and ends with
    // it, so the test process keeps its rights and its view of the files. What the test is to
    // learn must come back as a message.
    const std::optional<std::string> sent = cipher_test::RunInChild([&] {
      // Nothing is sent when the setup fails; the empty message becomes nullopt below, which
      // callers turn into a skip or a failure.
      if (!prepare()) return;
      const CliRun run = RunCli(args, scratch_.path(), &key_line);
      std::string names;
      // Listed here and not by the test, because a file system mounted in the child's own
      // namespace cannot be seen from outside and is gone once the child ends.
      if (!look_into.empty())
        for (const auto& entry : fs::directory_iterator(look_into)) names += entry.path().filename().string() + " ";
      // Status, names and standard error, parted by the first two newlines. Standard error comes
      // last because it may hold newlines itself; a name in `look_into` may not.
      const std::string message = std::to_string(run.status) + "\n" + names + "\n" + run.err;
      cipher_test::Send(message.data(), message.size());
    });
    if (!sent || sent->empty()) return std::nullopt;
    CliRun run;
    run.status = std::stoi(*sent);
    // With the message "1\n\nkein Platz", names is 2 and err is 3, so `out` gets 3 - 1 - 2 = 0
    // characters and `err` the rest. stoi above stops at the first newline by itself.
    const size_t names = sent->find('\n') + 1, err = sent->find('\n', names) + 1;
    run.out = sent->substr(names, err - 1 - names);
    run.err = sent->substr(err);
    return run;
  }

  // velmar-cli with its key on descriptor 3, given only once the program
  // waits for it there, after it has listed and judged its files: `meanwhile`
  // runs while it waits, as another program of the user's might.
  CliRun RunCliWaitingForTheKey(const std::vector<std::string>& args, const std::function<void()>& meanwhile) {
    int key[2];
    // Close-on-exec keeps the write end out of the program; if it held that end itself, it would
    // not see the end of its input when the test closes the other one.
    if (pipe2(key, O_CLOEXEC) != 0) return {};
    const std::string out = scratch_.Name("stdout"), err = scratch_.Name("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
      // A session of its own has no controlling terminal, so the key can come from the descriptor
      // alone.
      setsid();
      // 126 marks a failed setup and 127 a failed exec, both apart from the statuses the tests
      // expect. _exit leaves without running the test runner's exit handlers in the child.
      if (freopen(out.c_str(), "w", stdout) == nullptr || freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
      // The pipe's end may be descriptor 3 already, which dup2 leaves close-on-exec.
      if (dup2(key[0], 3) != 3 || fcntl(3, F_SETFD, 0) != 0) _exit(126);
      std::vector<char*> argv = {const_cast<char*>(VELMAR_CLI)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(VELMAR_CLI, argv.data());
      _exit(127);
    }
    close(key[0]);
    // /proc/PID/syscall: "0 0x3 ..." while the program is in read(3, ...).
    const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
    // An upper bound on the wait: after 20 seconds `meanwhile` runs all the same, so a program
    // that does not come to its read cannot hang the loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The first field is the number of the system call, 0 for read on x86-64, the second its first
    // argument in hexadecimal. The space after 0x3 keeps descriptors such as 0x30 from matching.
    for (std::string now; !now.starts_with("0 0x3 ") && std::chrono::steady_clock::now() < deadline;) {
      std::ifstream file(syscall);
      if (!std::getline(file, now)) break;  // the program has ended
    }
    // Must come before the key is written: the program is blocked in its read, so the change is
    // complete before it can go on to the files it has listed.
    meanwhile();
    const std::string line = std::string(kKeyUtf8) + "\n";
    (void)!write(key[1], line.data(), line.size());
    // Ends the key's stream, so a program that reads on past the line gets end of file and does
    // not wait.
    close(key[1]);
    CliRun run;
    int raw = 0;
    waitpid(pid, &raw, 0);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    const std::vector<uint8_t> said_out = ReadBytes(out), said_err = ReadBytes(err);
    run.out.assign(said_out.begin(), said_out.end());
    run.err.assign(said_err.begin(), said_err.end());
    return run;
  }

  // What the files must hold, worked out apart from the program. The oracle takes the key as
  // kKeyCp1252, while the helpers above hand the program kKeyUtf8.
  std::vector<uint8_t> Oracle(const std::vector<uint8_t>& bytes) { return oracle::TransformedBytes(bytes, kKeyCp1252); }
  // 150000 bytes are two whole 64 KiB blocks and 18928 bytes more, so an input ends inside a
  // block.
  std::vector<uint8_t> Plain() { return samples::GermanText(150000); }
  // Out("") ends in a slash, as joining an empty name does. Used as a prefix it therefore matches
  // what lies in the directory but not the directory's own path.
  std::string Out(const std::string& name) const { return (scratch_.path() / "aus" / name).string(); }
  // May be called again while the directory exists; create_directory then does nothing and does
  // not throw.
  void MakeOut() { fs::create_directory(scratch_.path() / "aus"); }
};

TEST_F(CopiesAndStreams, StandardOutputGivesTheTransformByteForByteAndLeavesTheFile) {
  // Past the keystream, many stage-2 blocks and the judged first 64 KiB.
  const std::vector<uint8_t> plain = Plain();
  const std::vector<uint8_t> enciphered = Oracle(plain);
  ASSERT_EQ(enciphered, TransformedByTheProgram(plain));
  WriteBytes(In("brief.txt"), enciphered);
  WriteBytes(In("klar.txt"), plain);
  const std::string out = scratch_.Name("ausgabe");

  // The operand is a file, so standard input is given as /dev/null and has nothing to contribute.
  CliRun decrypt = RunFilter({"decrypt", "--key-file", KeyFile(), "--stdout", In("brief.txt")}, "/dev/null", out);
  EXPECT_EQ(decrypt.status, 0) << decrypt.err;
  EXPECT_TRUE(ReadBytes(out) == plain);
  EXPECT_TRUE(ReadBytes(In("brief.txt")) == enciphered) << "the file was changed";
  EXPECT_TRUE(Contains(decrypt.err, In("brief.txt") + ": entschl\u00fcsselt (")) << "the line goes to standard error";

  // The operand "-" takes the data from standard input and by itself sends the result to standard
  // output, without --stdout.
  CliRun crypt = RunFilter({"crypt", "--key-file", KeyFile(), "-"}, In("klar.txt"), out);
  EXPECT_EQ(crypt.status, 0) << crypt.err;
  EXPECT_TRUE(ReadBytes(out) == enciphered);
  EXPECT_TRUE(ReadBytes(In("klar.txt")) == plain);
  EXPECT_TRUE(Contains(crypt.err, "Standardeingabe: verschl\u00fcsselt")) << crypt.err;

  // What looks wrong is judged as in place: nothing goes out unless --force.
  CliRun wrong = RunFilter({"decrypt", "--key-file", KeyFile(), "-"}, In("klar.txt"), out);
  // Decrypting plain text is refused with 1, the status for a file, as the call itself is in
  // order.
  EXPECT_EQ(wrong.status, 1);
  EXPECT_TRUE(Contains(wrong.err, "sieht unverschl\u00fcsselt aus")) << wrong.err;
  EXPECT_TRUE(ReadBytes(out).empty());
  // --force passes the same plain text through decrypt and must yield the enciphered bytes: both
  // commands apply one transform and differ in what they accept as input.
  CliRun forced = RunFilter({"decrypt", "--force", "-q", "--key-file", KeyFile(), "-"}, In("klar.txt"), out);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.err, "") << "-q says only what went wrong";
  EXPECT_TRUE(ReadBytes(out) == enciphered);

  // A stream shorter than the keystream, and an empty one.
  for (size_t size : {0, 1, 4095}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
    WriteBytes(In("kurz"), bytes);
    CliRun run = RunFilter({"crypt", "--key-file", KeyFile(), "-"}, In("kurz"), out);
    // Size 0 is included: empty input is a success with empty output, not an error.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(out) == Oracle(bytes));
  }
}

// A stream that went out cannot be taken back, so the program has to notice the change and say so
// by its status. The file has 8 MiB; one case cuts it to 1 MiB, the other adds three bytes at its
// end, so both a missing and a surplus part must count.
TEST_F(CopiesAndStreams, AFileChangedWhileItIsStreamedIsNoSuccess) {
  const std::vector<uint8_t> plain = samples::RandomBytes(8 << 20, 13);
  struct Case {
    const char* what;
    std::function<void()> attack;
  };
  const Case cases[] = {
      {"cut", [&] { fs::resize_file(In("gross.bin"), 1 << 20); }},
      {"lengthened", [&] { std::ofstream(In("gross.bin"), std::ios::binary | std::ios::app) << "xyz"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written afresh for each case, since the one before has changed its length.
    WriteBytes(In("gross.bin"), plain);
    // Another program changes the file as the first block goes out.
    const auto writing_out = [](const CallEntry& call) { return call.number == SYS_write && call.args[0] == 1; };
    const std::optional<int> raw =
        RunCliActingAtACall({"crypt", "--force", "--key-file", KeyFile(), "--stdout", In("gross.bin")}, scratch_.path(),
                            writing_out, [&](pid_t) { c.attack(); });
    // `raw` is a wait status and not an exit code, hence the macros below; it is missing where the
    // run could not be traced.
    if (!raw) GTEST_SKIP() << "no process may trace its child here";
    EXPECT_TRUE(WIFEXITED(*raw) && WEXITSTATUS(*raw) == 1) << *raw;
  }
}

// Both ways of reading are tried, from standard input and from a named file. Standard input is the
// same file in both, and is simply not the operand in the second.
TEST_F(CopiesAndStreams, AReaderThatStopsEarlyIsSaidAndFails) {
  WriteBytes(In("brief.txt"), Oracle(Plain()));
  for (const std::string& operand : {std::string("-"), In("brief.txt")}) {
    SCOPED_TRACE(operand);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Has to precede the run: the pipe is made without close-on-exec, so a child started earlier
    // would hold a read end itself and block on the full pipe instead of getting EPIPE.
    close(ends[0]);  // the reader is gone before the first byte
    CliRun run = RunFilter({"decrypt", "--key-file", KeyFile(), "--stdout", operand}, In("brief.txt"), ends[1]);
    close(ends[1]);
    // Death by SIGPIPE would show as 141 here, so 1 proves that the program lived to report the
    // broken pipe itself.
    EXPECT_EQ(run.status, 1) << "ended silently by SIGPIPE, or reported as done";
    EXPECT_TRUE(Contains(run.err, "unvollst\u00e4ndig")) << run.err;
    EXPECT_FALSE(Contains(run.err, "entschl\u00fcsselt (")) << run.err;
  }
}

// The first two operands are paths that lead to the program's own standard input, here the regular
// file "x". Rewriting it would look possible, so the refusal must rest on how the file was named
// and not on its type.
TEST_F(CopiesAndStreams, AStreamIsNeverRewrittenInPlace) {
  const std::vector<uint8_t> plain = Plain();
  WriteBytes(In("x"), plain);
  // No one opens the fifo for writing, so a program that opened it for reading in the ordinary way
  // would hang here instead of refusing it.
  ASSERT_EQ(mkfifo(In("fifo").c_str(), 0600), 0);
  const std::string out = scratch_.Name("y");
  struct Case {
    std::vector<std::string> operands;
    const char* said;
  };
  const Case cases[] = {
      {{"/dev/stdin"}, "Verweis auf eine offene Datei"},
      {{"/proc/self/fd/0"}, "Verweis auf eine offene Datei"},
      {{In("fifo")}, "benannte Datenleitung"},
      {{"/dev/null"}, "Ger\u00e4t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operands[0]);
    std::vector<std::string> args = {"crypt", "--key-file", KeyFile()};
    args.insert(args.end(), c.operands.begin(), c.operands.end());
    // Standard input is "x" in every case, so the check of its bytes below holds for the fifo and
    // the device as well.
    CliRun run = RunFilter(args, In("x"), out);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
    EXPECT_TRUE(Contains(run.err, "velmar-cli crypt - < EINGABE > AUSGABE")) << run.err;
    EXPECT_TRUE(Contains(run.err, "--stdout")) << run.err;
    EXPECT_TRUE(ReadBytes(In("x")) == plain) << "the stream's file was rewritten";
    EXPECT_TRUE(ReadBytes(out).empty());
  }
}

TEST_F(CopiesAndStreams, EachFileIsTransformedOnceWhateverNamesItHas) {
  const std::vector<uint8_t> plain = samples::GermanText(20000);
  // Applied twice, the transform gives the plain text back. A file treated once under each of two
  // names would look untouched, which is why the result is compared with exactly one pass.
  const std::vector<uint8_t> once = TransformedByTheProgram(plain);
  struct Case {
    const char* what;
    // Makes `b` a second name of `a`. The case of another spelling has nothing to make, as its
    // path with "/./" in it already leads to the same file.
    std::function<void(const std::string& a, const std::string& b)> second_name;
    std::string b;
  };
  const Case cases[] = {
      {"a symbolic link beside its target", [](auto& a, auto& b) { fs::create_symlink(a, b); }, In("link-to-a")},
      {"a hard link", [](auto& a, auto& b) { fs::create_hard_link(a, b); }, In("hard-link-to-a")},
      {"the same name spelt otherwise", [](auto&, auto&) {}, (fs::path(In("")) / "." / "a").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to come before the write: in the last case `b` is `a` itself, and removing it later
    // would delete the input.
    fs::remove(c.b);
    WriteBytes(In("a"), plain);
    c.second_name(In("a"), c.b);
    // --force, as it is typed when the check would catch it for a known type.
    CliRun run = RunCli({"crypt", "--force", "--key-file", KeyFile(), In("a"), c.b}, scratch_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(In("a")) == once) << "transformed twice, or not at all";
    EXPECT_TRUE(Contains(run.out, c.b + ": dieselbe Datei wie \"" + In("a") + "\"")) << run.out;
    // The first and last places agree if the word occurs once, and also if it does not occur; that
    // the file was transformed is shown by its bytes above.
    EXPECT_EQ(run.out.find("verschl\u00fcsselt"), run.out.rfind("verschl\u00fcsselt")) << "reported twice: " << run.out;
  }
  // Into copies as well: one copy, not two.
  WriteBytes(In("a"), plain);
  // create_hard_link fails on a name that exists, and the new link has to belong to the file as it
  // was just written.
  fs::remove(In("hard-link-to-a"));
  fs::create_hard_link(In("a"), In("hard-link-to-a"));
  MakeOut();
  // The first name given decides the name of the copy: "a" is made, the second name is passed
  // over.
  CliRun copies =
      RunCli({"crypt", "--key-file", KeyFile(), "-o", Out(""), In("a"), In("hard-link-to-a")}, scratch_.path());
  EXPECT_EQ(copies.status, 0) << copies.err;
  EXPECT_TRUE(ReadBytes(Out("a")) == once);
  EXPECT_FALSE(fs::exists(Out("hard-link-to-a")));

  // Trees that overlap, named in both orders: each file once, and the line
  // says under which name given it was met.
  fs::create_directories(In("baum/ast"));
  WriteBytes(In("baum/ast/b"), plain);
  const struct {
    std::vector<std::string> given;
    std::string said;
  } overlaps[] = {
      {{In("baum"), In("baum/ast"), In("baum/ast/b")}, In("baum/ast/b") + ": schon mit \"" + In("baum") + "\""},
      {{In("baum/ast/b"), In("baum/ast"), In("baum")}, In("baum/ast/b") + ": schon genannt"},
  };
  // Both orders matter. Where the tree comes first, the file has been met by the walk and the line
  // names the tree; where the file comes first, it has been named itself already.
  for (const auto& [given, said] : overlaps) {
    SCOPED_TRACE(given.front());
    // Copies do not go over existing names, so what the first order left would make the second
    // fail.
    fs::remove_all(Out(""));
    MakeOut();
    std::vector<std::string> args = {"crypt", "--force", "-r", "--key-file", KeyFile(), "-o", Out("")};
    args.insert(args.end(), given.begin(), given.end());
    CliRun run = RunCli(args, scratch_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("verschl\u00fcsselt"), run.out.rfind("verschl\u00fcsselt")) << run.out;
    EXPECT_TRUE(Contains(run.out, said)) << run.out;
    // The file reached again by its own path is one name met twice and not two names, so the
    // wording for a second name would be wrong.
    EXPECT_FALSE(Contains(run.out, "wie \"" + In("baum/ast/b") + "\""))
        << "a name said to be its own second: " << run.out;
    EXPECT_TRUE(ReadBytes(In("baum/ast/b")) == plain);
  }
}

// The replacement always holds the same bytes as the listed file, so no look at the contents can
// tell them apart; the program has to recognise the file itself. The cases cover both ways a file
// gets on the list, by the walk and by name, each in place and into a copy.
TEST_F(CopiesAndStreams, AFileReplacedAfterItWasListedIsNeitherTransformedNorCopied) {
  // Listed, then while the key is asked another program puts a link to a
  // file outside the tree, or another file, under its name.
  const std::vector<uint8_t> plain = samples::GermanText(20000);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> replace;
  };
  const std::string secret = scratch_.Name("geheim");
  const auto link_outside = [&] {
    fs::remove(In("baum/a"));
    fs::create_symlink(secret, In("baum/a"));
  };
  // The copy is finished under another name first, so the rename puts a different file with equal
  // contents under "baum/a" in one step, with no moment at which the name is missing.
  const auto rename_over = [&] {
    fs::copy_file(secret, In("neu"));
    fs::rename(In("neu"), In("baum/a"));
  };
  const Case cases[] = {
      {"in place, a link in a tree", {"crypt", "-r", In("baum")}, link_outside},
      {"into a copy, a link in a tree", {"crypt", "-r", "-o", Out(""), In("baum")}, link_outside},
      {"in place, a name given, another file renamed over it", {"crypt", In("baum/a")}, rename_over},
      {"into a copy, a name given, another file renamed over it", {"crypt", "-o", Out(""), In("baum/a")}, rename_over},
  };
  MakeOut();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(In("baum"));
    fs::remove_all(Out(""));
    MakeOut();
    fs::create_directory(In("baum"));
    WriteBytes(In("baum/a"), plain);
    WriteBytes(secret, plain);
    std::vector<std::string> args = c.args;
    // Goes in behind the command word: {"crypt", "-r", ...} becomes {"crypt", "--key-fd", "3",
    // "-r", ...}.
    args.insert(args.begin() + 1, {"--key-fd", "3"});
    const CliRun run = RunCliWaitingForTheKey(args, c.replace);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(Contains(run.err, In("baum/a") + ": fehlgeschlagen: unter dem Namen liegt inzwischen")) << run.err;
    EXPECT_TRUE(ReadBytes(secret) == plain) << "the file outside the tree was transformed";
    // Directories of the copied tree may have been made before the refusal; what must not be there
    // is a regular file.
    for (const auto& entry : fs::recursive_directory_iterator(Out("")))
      EXPECT_FALSE(entry.is_regular_file()) << "a copy of another file was made: " << entry.path();
  }
}

TEST_F(CopiesAndStreams, CopiesGoIntoTheDirectoryAndNeverOverAName) {
  const std::vector<uint8_t> text = samples::GermanText(30000);
  const std::vector<uint8_t> pdf = samples::MinimalPdf();
  WriteBytes(In("brief.txt"), TransformedByTheProgram(text));
  WriteBytes(In("bild.pdf"), TransformedByTheProgram(pdf));
  // With no write permission for anyone, 0440, the program has to write the copy and still leave
  // it with these permissions.
  fs::permissions(In("bild.pdf"), fs::perms::owner_read | fs::perms::group_read);
  const std::vector<uint8_t> enciphered_text = ReadBytes(In("brief.txt"));
  MakeOut();
  const std::vector<std::string> args = {"decrypt", "--key-file",    KeyFile(),     "-o",
                                         Out(""),   In("brief.txt"), In("bild.pdf")};

  CliRun first = RunCli(args, scratch_.path());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(ReadBytes(Out("brief.txt")) == text);
  EXPECT_TRUE(ReadBytes(Out("bild.pdf")) == pdf);
  EXPECT_TRUE(ReadBytes(In("brief.txt")) == enciphered_text) << "the original was changed";
  EXPECT_TRUE(Contains(first.out, In("bild.pdf") + ": entschl\u00fcsselt (PDF-Dokument)")) << first.out;
  EXPECT_TRUE(Contains(first.out, "als \"" + Out("bild.pdf") + "\"")) << first.out;
  EXPECT_EQ(fs::status(Out("bild.pdf")).permissions(), fs::perms::owner_read | fs::perms::group_read)
      << "the copy has the original's permissions";

  // Again: both names exist, neither is touched.
  WriteBytes(Out("brief.txt"), {'m', 'e', 'i', 'n'});
  CliRun again = RunCli(args, scratch_.path());
  // Existing names fail file by file with status 1, so both files get a line and the first refusal
  // does not end the run.
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(Contains(again.err, "\"" + Out("brief.txt") + "\" gibt es schon")) << again.err;
  EXPECT_TRUE(Contains(again.err, "\"" + Out("bild.pdf") + "\" gibt es schon")) << again.err;
  EXPECT_TRUE(ReadBytes(Out("brief.txt")) == std::vector<uint8_t>({'m', 'e', 'i', 'n'}));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Out(""))) left.push_back(entry.path().filename());
  // Directory order is unspecified, so the names are sorted before they are compared. The exact
  // list also shows a leftover under any other name.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, std::vector<std::string>({"bild.pdf", "brief.txt"})) << "a temporary file was left";

  // A directory that is not there is a mistake of the call.
  CliRun nowhere = RunCli({"decrypt", "--key-file", KeyFile(), "-o", Out("fehlt"), In("brief.txt")}, scratch_.path());
  // Status 2 and not 1: without the directory no file could succeed, so the call as a whole is
  // wrong.
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_TRUE(Contains(nowhere.err, "\"" + Out("fehlt") + "\" gibt es nicht")) << nowhere.err;
}

// Damage to one copy must cost that copy alone: the second file in the same call is still copied,
// though the run ends with 1.
TEST_F(CopiesAndStreams, ACopyThatDoesNotReadBackAsWrittenIsNeverNamed) {
  const std::vector<uint8_t> text = samples::GermanText(300000);
  WriteBytes(In("brief.txt"), text);
  WriteBytes(In("zweiter.txt"), text);
  MakeOut();
  // Another program writes into the first copy through the program's own
  // descriptor as the copy is made durable: what was written is no longer
  // what the copy holds.
  uint64_t copy_fd = 0;
  // Picks the first fsync on a file inside the output directory. Because Out("") ends in a slash,
  // an fsync on the directory's own descriptor does not match. The descriptor number is kept for
  // the action, which needs it to reach the same file.
  const auto syncing_a_copy = [&](const CallEntry& call) {
    if (call.number != SYS_fsync || !DescriptorTarget(call.thread, call.args[0]).starts_with(Out(""))) return false;
    copy_fd = call.args[0];
    return true;
  };
  const std::optional<int> raw = RunCliActingAtACall(
      {"crypt", "--key-file", KeyFile(), "-o", Out(""), In("brief.txt"), In("zweiter.txt")}, scratch_.path(),
      syncing_a_copy, [&](pid_t program) {
        // Opening through /proc reaches the file behind the descriptor even if it has no name in
        // the directory yet.
        const int copy =
            open(("/proc/" + std::to_string(program) + "/fd/" + std::to_string(copy_fd)).c_str(), O_WRONLY);
        // A fatal assertion leaves just this lambda, not the test, so the checks after the run are
        // still carried out.
        ASSERT_GE(copy, 0) << strerror(errno);
        // Bytes 100000 to 100004 lie within the 300000 of the copy, so its length stays right and
        // nothing but a comparison of the contents can find the change.
        EXPECT_EQ(pwrite(copy, "fremd", 5, 100000), 5);
        close(copy);
      });
  if (!raw) GTEST_SKIP() << "no process may trace its child here";
  EXPECT_TRUE(WIFEXITED(*raw) && WEXITSTATUS(*raw) == 1) << *raw;
  EXPECT_FALSE(fs::exists(Out("brief.txt"))) << "a copy that does not hold the transform was named";
  EXPECT_TRUE(ReadBytes(Out("zweiter.txt")) == TransformedByTheProgram(text));
  EXPECT_TRUE(ReadBytes(In("brief.txt")) == text);
  for (const auto& entry : fs::directory_iterator(Out("")))
    EXPECT_EQ(entry.path().filename(), "zweiter.txt") << "left behind: " << entry.path();
}

// An in-place run of the large file works with "temp.dat" beside it. The test names that file as
// the operand of a second run, once while the first is held in the middle of its rewrite and once
// after it was killed there.
TEST_F(CopiesAndStreams, ARunsIntermediateFileIsNeitherCopiedNorStreamed) {
  const std::vector<uint8_t> original = samples::RandomBytes(8 << 20, 12);
  MakeOut();
  // Its transform is nothing anyone wants: the file in a form of the run's own.
  const auto refused = [&] {
    // Both ways of leaving the original alone are tried, and --force is given: it lifts the
    // judgement of the contents but must not lift this refusal.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"-o", Out("")}, std::vector<std::string>{"--stdout"}}) {
      SCOPED_TRACE(mode[0]);
      std::vector<std::string> args = {"crypt", "--force", "--key-file", KeyFile()};
      args.insert(args.end(), mode.begin(), mode.end());
      args.push_back(In("temp.dat"));
      const CliRun run = RunCli(args, scratch_.path());
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(Contains(run.err, "Zwischendatei")) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(fs::is_empty(Out("")));
    }
  };
  // The killed run comes second because it leaves "temp.dat" behind, which would otherwise lie in
  // the way of the run that is to finish.
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "of a run killed while it rewrote" : "of a run going on");
    WriteBytes(In("gross.bin"), original);
    const std::optional<int> raw =
        RunCliActingInItsRewrite({"crypt", "--force", "--key-file", KeyFile(), In("gross.bin")}, scratch_.path(),
                                 In("gross.bin"), [&](pid_t program) {
                                   if (killed) kill(program, SIGKILL);
                                   refused();
                                 });
    if (!raw) GTEST_SKIP() << "no process may trace its child here";
    if (killed) {
      // Asked again after the killed run has been waited for, when no process is left that could
      // tell whose file it is.
      refused();
    } else {
      // The refused calls must not have disturbed the run that was going on: it ends well and the
      // file holds the whole transform.
      EXPECT_TRUE(WIFEXITED(*raw) && WEXITSTATUS(*raw) == 0) << *raw;
      EXPECT_TRUE(ReadBytes(In("gross.bin")) == TransformedByTheProgram(original));
    }
  }
}

TEST_F(CopiesAndStreams, AnArchiveOnAReadOnlyFileSystemIsDecipheredIntoAFolder) {
  const std::vector<uint8_t> text = samples::GermanText(30000);
  fs::create_directories(In("archiv/unter"));
  WriteBytes(In("archiv/brief.txt"), TransformedByTheProgram(text));
  WriteBytes(In("archiv/unter/bild.pdf"), TransformedByTheProgram(samples::MinimalPdf()));
  // A name as an old archive may hold one: spaces, bytes that are no UTF-8,
  // and control characters that would recolour a terminal.
  const std::string odd = "Brief an M\xFCller \033[31mrot\n.txt";
  WriteBytes(In("archiv/" + odd), TransformedByTheProgram(text));
  // The mount point has to exist beforehand. Outside the child's namespace "cd" stays an empty
  // directory, so the originals are checked through "archiv".
  fs::create_directory(In("cd"));
  MakeOut();
  const std::optional<CliRun> run = RunCliAfter(
      [&] {
        // Two mounts are needed because a new bind mount takes over no MS_RDONLY; the flag takes
        // effect with the remount.
        return cipher_test::EnterPrivateMounts() &&
               mount(In("archiv").c_str(), In("cd").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, In("cd").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      },
      {"decrypt", "--key-fd", "3", "-r", "-o", Out(""), In("cd")});
  if (!run) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(run->status, 0) << run->err;
  // Copies of a tree lie under the last part of the operand, so "cd" becomes a directory in the
  // output and the levels below are kept.
  EXPECT_TRUE(ReadBytes(Out("cd/brief.txt")) == text);
  EXPECT_TRUE(ReadBytes(Out("cd/unter/bild.pdf")) == samples::MinimalPdf());
  EXPECT_TRUE(ReadBytes(Out("cd/" + odd)) == text) << "the name's bytes were not kept";
  EXPECT_TRUE(ReadBytes(In("archiv/brief.txt")) == TransformedByTheProgram(text));
  EXPECT_EQ(run->err.find('\033'), std::string::npos) << run->err;

  // In place the medium refuses every file, on one line each, names masked.
  const std::optional<CliRun> in_place = RunCliAfter(
      [&] {
        return cipher_test::EnterPrivateMounts() &&
               mount(In("archiv").c_str(), In("cd").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, In("cd").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      },
      {"decrypt", "--key-fd", "3", "-r", In("cd")});
  // A failure and not a skip: the same setup has worked a moment ago.
  ASSERT_TRUE(in_place.has_value());
  EXPECT_EQ(in_place->status, 1);
  EXPECT_EQ(in_place->err.find('\033'), std::string::npos) << in_place->err;
  size_t lines = 0;
  // Steps from one line start to the next and asks that each begin with the tree's path. The
  // newline inside the odd name, printed raw, would start a line without that path and raise the
  // count.
  for (size_t at = 0; at < in_place->err.size(); at = in_place->err.find('\n', at) + 1, ++lines)
    EXPECT_EQ(in_place->err.compare(at, In("cd/").size(), In("cd/")), 0) << "a line of its own: " << in_place->err;
  // One line for each of the three files: brief.txt, unter/bild.pdf and the odd name.
  EXPECT_EQ(lines, 3u) << in_place->err;
  size_t said = 0;
  // Counts the reason apart from the lines, because a control sequence or a newline in a name
  // could swallow or split the text behind it. Moving on by one after a hit keeps the search from
  // finding it again.
  for (size_t at = 0; (at = in_place->err.find(": fehlgeschlagen: Die Datei l", at)) != std::string::npos; ++at) ++said;
  EXPECT_EQ(said, 3u) << "a line that lost its words to the name: " << in_place->err;

  // Copies onto the read-only medium itself are refused once, before the key.
  const std::optional<CliRun> onto = RunCliAfter(
      [&] {
        // The directory is bound onto itself to become a mount of its own, which can then be made
        // read-only without touching the file system around it.
        return cipher_test::EnterPrivateMounts() &&
               mount(Out("").c_str(), Out("").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, Out("").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      },
      {"decrypt", "--key-fd", "3", "-o", Out(""), In("archiv/brief.txt")});
  ASSERT_TRUE(onto.has_value());
  EXPECT_EQ(onto->status, 2);
  // The message gives the directory without the trailing slash that the call had, hence the path
  // built by hand.
  EXPECT_TRUE(Contains(onto->err, "in \"" + (scratch_.path() / "aus").string() + "\" l\u00e4sst sich nichts anlegen"))
      << onto->err;
}

TEST_F(CopiesAndStreams, AFullDiskLeavesNeitherACopyNorItsTemporaryFile) {
  const std::vector<uint8_t> text = samples::GermanText(300000);
  WriteBytes(In("brief.txt"), TransformedByTheProgram(text));
  MakeOut();
  const std::optional<CliRun> run = RunCliAfter(
      [&] {
        // 64 KiB against a copy of 300000 bytes: the space runs out while the copy is being
        // written.
        return cipher_test::EnterPrivateMounts() && mount("velmar", Out("").c_str(), "tmpfs", 0, "size=64k") == 0;
      },
      {"decrypt", "--key-fd", "3", "-o", Out(""), In("brief.txt")}, Out(""));
  if (!run) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(run->status, 1);
  EXPECT_TRUE(Contains(run->err, "kein Platz mehr")) << run->err;
  EXPECT_TRUE(Contains(run->err, "keine Kopie geschrieben")) << run->err;
  // `out` holds the names the child saw in the directory, not the program's output; empty means
  // that neither the copy nor a temporary file stayed.
  EXPECT_EQ(run->out, "") << "left on the full disk";
  EXPECT_TRUE(ReadBytes(In("brief.txt")) == TransformedByTheProgram(text));
}

// The file belongs to one user, the run to a second, and everyone may read but no one write. A
// copy needs read access alone, so it must succeed where a rewrite could not.
TEST_F(CopiesAndStreams, AReadOnlyFileOfAnotherUserIsCopied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  constexpr uid_t kOwner = 65533, kReader = 65534;
  const std::vector<uint8_t> text = samples::GermanText(30000);
  WriteBytes(In("fremd.txt"), TransformedByTheProgram(text));
  ASSERT_EQ(chown(In("fremd.txt").c_str(), kOwner, kOwner), 0);
  fs::permissions(In("fremd.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  MakeOut();
  ASSERT_EQ(chown(Out("").c_str(), kReader, kReader), 0);
  // The reader has to pass through both directories to reach its input and output; without these
  // rights the run would fail on the path and not on what is tested.
  for (const fs::path& directory : {scratch_.path(), dir_})
    fs::permissions(directory, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  // The groups go first and the user last, since after setuid the child has no right left to
  // change the others. The key comes over a descriptor, so the reader needs no access to a key
  // file.
  const std::optional<CliRun> run =
      RunCliAfter([&] { return setgroups(0, nullptr) == 0 && setgid(kReader) == 0 && setuid(kReader) == 0; },
                  {"decrypt", "--key-fd", "3", "-o", Out(""), In("fremd.txt")});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->status, 0) << run->err;
  EXPECT_TRUE(ReadBytes(Out("fremd.txt")) == text);
  // The copy belongs to the reader, who has just written it, and still takes over the missing
  // write permission.
  EXPECT_EQ(fs::status(Out("fremd.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_TRUE(ReadBytes(In("fremd.txt")) == TransformedByTheProgram(text));
}

// Times one undisturbed copy, then stops further ones at set fractions of that time. Whatever the
// moment, the name must hold the complete copy or not exist.
TEST_F(CopiesAndStreams, ASignalAtAnyPointLeavesTheWholeCopyOrNothing) {
  // Large enough to take a while to copy and sync: sparse, so that it costs
  // no time to make.
  const std::string big = In("gross.bin");
  { std::ofstream(big, std::ios::binary).put('\0'); }
  fs::resize_file(big, 32ull << 20);
  MakeOut();
  // O_TMPFILE makes a file without a name, which vanishes with its last descriptor. The probe
  // finds out whether the file system of the output directory can do that; the flag must be known
  // before leftovers are judged.
  const int probe = open(Out("").c_str(), O_TMPFILE | O_RDWR, 0600);
  const bool unnamed_files = probe >= 0;  // then not even kill -9 leaves a temporary file
  if (probe >= 0) close(probe);
  // The copy, and the signal after `delay`; 0: none.
  const auto copy = [&](int signal_number, std::chrono::microseconds delay) {
    // Each run starts with an empty directory; a copy from the last one would be refused as an
    // existing name and mistaken for a result of this run.
    for (const auto& entry : fs::directory_iterator(Out(""))) fs::remove(entry.path());
    const pid_t pid = fork();
    if (pid == 0) {
      if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
      execl(VELMAR_CLI, VELMAR_CLI, "crypt", "--key-file", KeyFile().c_str(), "-o", Out("").c_str(), big.c_str(),
            nullptr);
      _exit(127);
    }
    if (signal_number != 0) {
      usleep(static_cast<useconds_t>(delay.count()));
      // If the program has already ended, it is still unwaited for, so its pid cannot have gone to
      // another process and the signal has no effect.
      kill(pid, signal_number);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    return raw;
  };
  const auto started = std::chrono::steady_clock::now();
  // The whole wait status is compared: 0 means a normal exit with status 0.
  ASSERT_EQ(copy(0, {}), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const std::vector<uint8_t> complete = ReadBytes(Out("gross.bin"));
  ASSERT_EQ(complete.size(), 32u << 20);

  bool stopped_half_way = false;
  for (int signal_number : {SIGKILL, SIGTERM, SIGINT}) {
    // The steps are 0, 2, 4, 6, 8 and 10 tenths. For a copy that takes 200 ms the signals come
    // after 0, 40, 80, 120, 160 and 200 ms.
    for (int tenth = 0; tenth <= 11; tenth += 2) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(tenth) + "/10 of a copy");
      const int raw = copy(signal_number, whole * tenth / 10);
      // A signal can also arrive when the copy has been named or the program has ended, so the
      // name may exist after any of them; it must then hold everything.
      if (fs::exists(Out("gross.bin"))) {
        EXPECT_TRUE(ReadBytes(Out("gross.bin")) == complete) << "a part of a copy under its name";
      } else {
        stopped_half_way = true;
        // With no copy made, the program must have died of the very signal sent. One that catches
        // it to clean up therefore still has to end by it and not with an exit status.
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal_number) << "ended otherwise: " << raw;
      }
      for (const auto& entry : fs::directory_iterator(Out("")))
        if (entry.path().filename() != "gross.bin") {
          // A leftover is excusable in one case: SIGKILL cannot be caught, and without unnamed
          // files the temporary file has a name.
          EXPECT_TRUE(signal_number == SIGKILL && !unnamed_files) << "left behind: " << entry.path();
        }
    }
  }
  // Guards the test itself: if all 18 signals came after the copy was named, the loop would have
  // shown nothing about interrupted copies.
  EXPECT_TRUE(stopped_half_way) << "no signal came while the copy was under way";
  EXPECT_EQ(fs::file_size(big), 32ull << 20);
}

TEST_F(CopiesAndStreams, RecursiveThroughATreeWithoutFollowingItsLinks) {
  const std::vector<uint8_t> text = samples::GermanText(20000);
  const std::vector<uint8_t> pdf = samples::MinimalPdf();
  fs::create_directories(In("archiv/unter"));
  WriteBytes(In("archiv/brief.txt"), TransformedByTheProgram(text));
  WriteBytes(In("archiv/unter/bild.pdf"), TransformedByTheProgram(pdf));
  WriteBytes(In("fremd.txt"), TransformedByTheProgram(text));
  fs::create_symlink(In("fremd.txt"), In("archiv/verweis"));
  // Points back to the top of the tree, so a walk that followed links would go round in it.
  fs::create_directory_symlink(In("archiv"), In("archiv/unter/zurueck"));
  // The later checks expect "brief.txt" to be met before this name in "unter", which makes this
  // one the second name that is passed over.
  fs::create_hard_link(In("archiv/brief.txt"), In("archiv/unter/zweitname"));
  MakeOut();

  CliRun copies =
      RunCli({"decrypt", "-r", "-v", "--key-file", KeyFile(), "-o", Out(""), In("archiv")}, scratch_.path());
  EXPECT_EQ(copies.status, 0) << copies.err;
  EXPECT_TRUE(ReadBytes(Out("archiv/brief.txt")) == text);
  EXPECT_TRUE(ReadBytes(Out("archiv/unter/bild.pdf")) == pdf);
  // symlink_status looks at the name itself; plain exists() would follow a link and miss one that
  // leads nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Out("archiv/verweis"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Out("archiv/unter/zurueck"))));
  EXPECT_FALSE(fs::exists(Out("archiv/unter/zweitname")));
  EXPECT_TRUE(Contains(copies.out, In("archiv/verweis") + ": eine symbolische Verkn\u00fcpfung, nicht gefolgt"))
      << copies.out;
  EXPECT_TRUE(Contains(copies.out, In("archiv/unter/zweitname") + ": dieselbe Datei wie")) << copies.out;

  // A link that someone else put into the output directory is not followed.
  fs::remove_all(Out(""));
  MakeOut();
  fs::create_directory(In("anderswo"));
  // The link has the very name the copied tree would get, so writing below it would put the copies
  // into "anderswo".
  fs::create_directory_symlink(In("anderswo"), Out("archiv"));
  CliRun diverted = RunCli({"decrypt", "-r", "--key-file", KeyFile(), "-o", Out(""), In("archiv")}, scratch_.path());
  EXPECT_EQ(diverted.status, 1);
  EXPECT_TRUE(Contains(diverted.err, "\"" + Out("archiv") + "\" ist eine symbolische Verkn\u00fcpfung"))
      << diverted.err;
  EXPECT_TRUE(fs::is_empty(In("anderswo"))) << "a copy went where the link led";

  // In place, quietly: the tree's files change, the link's target does not.
  CliRun in_place = RunCli({"decrypt", "-rq", "--key-file", KeyFile(), In("archiv")}, scratch_.path());
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_EQ(in_place.out, "");
  EXPECT_TRUE(ReadBytes(In("archiv/brief.txt")) == text);
  EXPECT_TRUE(ReadBytes(In("archiv/unter/bild.pdf")) == pdf);
  EXPECT_TRUE(ReadBytes(In("fremd.txt")) == TransformedByTheProgram(text)) << "a link inside was followed";

  // The tree as its own output directory: nothing to do is no success.
  CliRun into_itself =
      RunCli({"decrypt", "-r", "--key-file", KeyFile(), "-o", In("archiv"), In("archiv")}, scratch_.path());
  // The tree is skipped as the target of the copies and nothing else was named, so the run has
  // done nothing, which counts as a failure.
  EXPECT_EQ(into_itself.status, 1);
  EXPECT_TRUE(Contains(into_itself.err, In("archiv") + ": ist das Verzeichnis f\u00fcr die Kopien")) << into_itself.err;

  // Without -r a directory is refused.
  CliRun plain = RunCli({"decrypt", "--key-file", KeyFile(), In("archiv")}, scratch_.path());
  EXPECT_EQ(plain.status, 1);
  EXPECT_TRUE(Contains(plain.err, "ist ein Verzeichnis; mit -r")) << plain.err;

  // The output directory inside the tree, named through a link: its copies
  // are not walked into and copied again.
  fs::create_directory(In("archiv/kopien"));
  // The walk meets the directory as "archiv/kopien" while the call says "zu-den-kopien", so
  // comparing the paths as text would not recognise it.
  fs::create_directory_symlink(In("archiv/kopien"), In("zu-den-kopien"));
  CliRun inside =
      RunCli({"crypt", "-rv", "--key-file", KeyFile(), "-o", In("zu-den-kopien"), In("archiv")}, scratch_.path());
  // Passing over the target inside a tree is no error, unlike above, because other files were
  // copied.
  EXPECT_EQ(inside.status, 0) << inside.err;
  EXPECT_TRUE(Contains(inside.out, In("archiv/kopien") + ": das Zielverzeichnis, \u00fcbergangen")) << inside.out;
  EXPECT_TRUE(ReadBytes(In("archiv/kopien/archiv/brief.txt")) == TransformedByTheProgram(text));
  EXPECT_FALSE(fs::exists(In("archiv/kopien/archiv/kopien"))) << "the copies were walked into";
}

TEST_F(CopiesAndStreams, CallsThatCannotWorkAreRefusedBeforeTheKey) {
  WriteBytes(In("a"), {1, 2, 3});
  // Relies on the fixture having set XDG_STATE_HOME, since a path cannot be built from the null
  // pointer getenv gives for an unset variable. The directory is the program's own, and one case
  // names it with "/." at the end to show that another spelling does not get past the refusal.
  const fs::path records = fs::path(std::getenv("XDG_STATE_HOME")) / "velmar";
  fs::create_directories(records);
  fs::permissions(records, fs::perms::owner_all);
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"crypt", "--stdout", In("a"), In("a")}, "genau eine Datei"},
      {{"crypt", "-r", "--stdout", In("a")}, "genau eine Datei"},
      {{"crypt", "-", In("a")}, "genau eine Datei"},
      {{"crypt", "-c", "-o", ".", In("a")}, "nur eines von --stdout"},
      {{"crypt", "-o", In("a"), In("a")}, "ist kein Verzeichnis"},
      {{"crypt", "-o", records.string() + "/.", In("a")}, "dorthin gehen keine Kopien"},
      {{"crypt", "-q", "-v", In("a")}, "nur eines von -q und -v"},
      {{"crypt", "--key-fd", "0", "-"}, "nie aus den Daten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // Except for the last call, which names descriptor 0, none of them brings a key, so the
    // refusal has to come without one.
    CliRun run = RunCli(c.args, scratch_.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
  }
  // The key file that standard input is.
  CliRun same = RunFilter({"crypt", "--key-file", "/dev/stdin", "-"}, KeyFile(), scratch_.Name("y"));
  EXPECT_EQ(same.status, 2);
  EXPECT_TRUE(Contains(same.err, "nie aus den Daten")) << same.err;
  EXPECT_TRUE(ReadBytes(In("a")) == std::vector<uint8_t>({1, 2, 3}));
}

}  // namespace
