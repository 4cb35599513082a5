// velmar-cli as scripts and people at a terminal use it: many files with a
// key file, the key typed without echo, the key never on the command line,
// files that look wrong skipped, and the exit status that says so.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"
#include "tests/analysis/sample_files.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/stopped_run.h"
#include "tests/support/cipher_support.h"

namespace fs = std::filesystem;

namespace {

using cipher_test::ReadBytes;
using cipher_test::WriteBytes;
using cli_test::CliTest;
using cli_test::Contains;
using cli_test::kKeyCp1252;
using cli_test::kKeyUtf8;

TEST_F(CliTest, ManyFilesWithAKeyFileComeOutAsTheProgramMakesThemAndBack) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const samples::Sample& sample : samples::AllTypes()) files.push_back({sample.name, sample.bytes});
  // Sizes at the edges of the keystream's 4096 bytes and of the blocks.
  for (size_t size : {0, 1, 4095, 4096, 4097, 65535 / 7 * 2 + 3, 200000})
    files.push_back({"muster-" + std::to_string(size), samples::RandomBytes(size, static_cast<uint32_t>(size))});
  std::vector<std::string> args = {"crypt", "--key-file", KeyFile()};
  for (const auto& [name, bytes] : files) {
    WriteBytes(In(name), bytes);
    args.push_back(In(name));
  }

  CliRun crypt = RunCli(args, scratch_.path());
  EXPECT_EQ(crypt.status, 0) << crypt.err;
  EXPECT_EQ(crypt.err, "") << "no progress bar where standard error is no terminal";
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(In(name)), TransformedByTheProgram(bytes));
    EXPECT_TRUE(Contains(crypt.out, In(name) + ": verschl\u00fcsselt\n")) << crypt.out;
  }

  // Back with the key through a descriptor; the random files look wrong
  // either way and need --force.
  const std::string key_line = std::string(kKeyUtf8) + "\n";
  args[0] = "decrypt";
  args[1] = "--force";
  args[2] = "--key-fd=3";
  CliRun decrypt = RunCli(args, scratch_.path(), &key_line);
  EXPECT_EQ(decrypt.status, 0) << decrypt.err;
  for (const auto& [name, bytes] : files) EXPECT_EQ(ReadBytes(In(name)), bytes) << name;
  EXPECT_TRUE(Contains(decrypt.out, In("PDF") + ": entschl\u00fcsselt (PDF-Dokument)")) << decrypt.out;
  for (const auto& entry : fs::directory_iterator(scratch_.path()))
    EXPECT_NE(entry.path().filename(), "temp.dat") << "an intermediate file was left";
}

// A terminal of the test's own: what the program writes to it is all the
// user would see.
class Terminal {
 public:
  Terminal() { ok_ = openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0; }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (ok_) {
      close(master_);
      close(slave_);
    }
  }
  bool ok() const { return ok_; }

  void Start(const std::vector<std::string>& args, const std::string& directory) {
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(VELMAR_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VELMAR_CLI, argv.data());
    _exit(127);
  }
  // Reads what the terminal shows until `text` appears; false after 10 s.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Contains(shown_.substr(seen_), text)) {
      if (std::chrono::steady_clock::now() > deadline || !Read(100)) return false;
    }
    seen_ = shown_.find(text, seen_) + text.size();
    return true;
  }
  void Type(const std::string& line) { (void)!write(master_, line.data(), line.size()); }
  // The exit status once the program has ended, with the rest of its output read.
  int Wait() {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    while (Read(50)) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  const std::string& shown() const { return shown_; }
  bool EchoOn() {
    termios now;
    return tcgetattr(slave_, &now) == 0 && (now.c_lflag & ECHO) != 0;
  }

 private:
  bool Read(int timeout_ms) {
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[512];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    shown_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  int master_ = -1, slave_ = -1;
  bool ok_ = false;
  pid_t pid_ = -1;
  std::string shown_;
  size_t seen_ = 0;
};

TEST_F(CliTest, TheKeyIsAskedAtTheTerminalWithoutEchoAndTwiceForCrypt) {
  const std::vector<uint8_t> text = samples::GermanText(5000);
  struct Case {
    const char* what;
    const char* again;  // the second entry
    int status;
    bool transformed;
  };
  const Case cases[] = {
      {"the same key twice", kKeyUtf8, 0, true},
      {"a different second entry", "Gr\u00fc\u00dfe-8", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(In("brief.txt"), text);
    Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    terminal.Start({"crypt", In("brief.txt")}, scratch_.path());
    ASSERT_TRUE(terminal.WaitFor("Schl\u00fcssel: ")) << terminal.shown();
    terminal.Type(std::string(kKeyUtf8) + "\n");
    ASSERT_TRUE(terminal.WaitFor("Schl\u00fcssel wiederholen: ")) << terminal.shown();
    terminal.Type(std::string(c.again) + "\n");
    EXPECT_EQ(terminal.Wait(), c.status) << terminal.shown();
    EXPECT_FALSE(Contains(terminal.shown(), "Gr\u00fc\u00dfe")) << "the key was shown: " << terminal.shown();
    EXPECT_TRUE(terminal.EchoOn()) << "the terminal was left without echo";
    EXPECT_EQ(ReadBytes(In("brief.txt")), c.transformed ? TransformedByTheProgram(text) : text);
    if (!c.transformed) {
      EXPECT_TRUE(Contains(terminal.shown(), "verschieden")) << terminal.shown();
    }
  }
}

TEST_F(CliTest, EndingTheInputAtAPromptEndsTheProgramWithStatusTwoAndNothingTransformed) {
  const std::vector<uint8_t> text = samples::GermanText(5000);
  for (const bool at_second : {false, true}) {
    SCOPED_TRACE(at_second ? "at the second prompt" : "at the first prompt");
    WriteBytes(In("brief.txt"), text);
    Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    terminal.Start({"crypt", In("brief.txt")}, scratch_.path());
    ASSERT_TRUE(terminal.WaitFor("Schl\u00fcssel: ")) << terminal.shown();
    if (at_second) {
      terminal.Type(std::string(kKeyUtf8) + "\n");
      ASSERT_TRUE(terminal.WaitFor("Schl\u00fcssel wiederholen: ")) << terminal.shown();
    }
    terminal.Type("\x04");  // Ctrl+D on an empty line
    EXPECT_EQ(terminal.Wait(), 2) << terminal.shown();
    if (!at_second) {
      EXPECT_FALSE(Contains(terminal.shown(), "wiederholen")) << terminal.shown();
    }
    EXPECT_TRUE(Contains(terminal.shown(), "nichts wurde ver- oder entschl\u00fcsselt")) << terminal.shown();
    EXPECT_TRUE(terminal.EchoOn()) << "the terminal was left without echo";
    EXPECT_EQ(ReadBytes(In("brief.txt")), text);
  }
}

TEST_F(CliTest, NoTransformedBytesAreWrittenToATerminal) {
  const std::vector<uint8_t> text = samples::GermanText(5000);
  WriteBytes(In("brief.txt"), TransformedByTheProgram(text));
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  terminal.Start({"decrypt", "--key-file", KeyFile(), "--stdout", In("brief.txt")}, scratch_.path());
  EXPECT_EQ(terminal.Wait(), 2) << terminal.shown();
  EXPECT_TRUE(Contains(terminal.shown(), "ist ein Terminal")) << terminal.shown();
  EXPECT_TRUE(Contains(terminal.shown(), "| less")) << terminal.shown();
  EXPECT_FALSE(Contains(terminal.shown(), "Verein")) << "plain text reached the terminal";
  EXPECT_EQ(ReadBytes(In("brief.txt")), TransformedByTheProgram(text));
}

TEST_F(CliTest, AKeyCanBeGivenNeitherOnTheCommandLineNorInTheEnvironment) {
  const std::vector<uint8_t> text = samples::GermanText(3000);
  WriteBytes(In("brief.txt"), text);
  const std::vector<std::vector<std::string>> attempts = {
      {"crypt", "--key", "Geheimnis", In("brief.txt")},
      {"crypt", "--key=Geheimnis", In("brief.txt")},
      {"decrypt", "-k", "Geheimnis", In("brief.txt")},
      {"decrypt", "-pGeheimnis", In("brief.txt")},
      {"status", "--password=Geheimnis", In("brief.txt")},
      {"crypt", "--key-f=Geheimnis", In("brief.txt")},  // ambiguous: --key-file or --key-fd
  };
  for (const std::vector<std::string>& args : attempts) {
    SCOPED_TRACE(args[1]);
    CliRun run = RunCli(args, scratch_.path());
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(Contains(run.err + run.out, "Geheimnis")) << "the key was repeated: " << run.err;
    EXPECT_EQ(ReadBytes(In("brief.txt")), text);
  }
  // Without a terminal or a key option there is no key, whatever the
  // environment holds.
  CliRun run = RunCli({"crypt", In("brief.txt")}, scratch_.path(), nullptr,
                      {"VELMAR_KEY=Geheimnis", "KEY=Geheimnis", "PASSWORD=Geheimnis"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "kein Terminal")) << run.err;
  EXPECT_EQ(ReadBytes(In("brief.txt")), text);
}

TEST_F(CliTest, FilesThatLookWrongAreSkippedAndASkippedOrFailedFileGivesStatusOne) {
  const std::vector<uint8_t> pdf = samples::MinimalPdf();
  const std::vector<uint8_t> text = samples::GermanText(5000);
  WriteBytes(In("plain.pdf"), pdf);
  WriteBytes(In("brief.txt"), TransformedByTheProgram(text));
  fs::create_directory(dir_ / "ordner");

  CliRun decrypt =
      RunCli({"decrypt", "--key-file", KeyFile(), In("plain.pdf"), In("ordner"), In("brief.txt")}, scratch_.path());
  EXPECT_EQ(decrypt.status, 1);
  EXPECT_EQ(ReadBytes(In("plain.pdf")), pdf);
  EXPECT_EQ(ReadBytes(In("brief.txt")), text) << "the files after a skipped or failed one are done all the same";
  EXPECT_TRUE(Contains(decrypt.err, In("plain.pdf") + ": \u00fcbersprungen, sie sieht unverschl\u00fcsselt aus (PDF"))
      << decrypt.err;
  EXPECT_TRUE(Contains(decrypt.err, In("ordner") + ": ist ein Verzeichnis; mit -r")) << decrypt.err;
  EXPECT_TRUE(Contains(decrypt.out, In("brief.txt") + ": entschl\u00fcsselt")) << decrypt.out;

  // Enciphering what is enciphered with this key already is skipped too.
  WriteBytes(In("brief.txt"), TransformedByTheProgram(text));
  CliRun crypt = RunCli({"crypt", "--key-file", KeyFile(), In("brief.txt")}, scratch_.path());
  EXPECT_EQ(crypt.status, 1);
  EXPECT_TRUE(Contains(crypt.err, "schon mit diesem Schl\u00fcssel verschl\u00fcsselt")) << crypt.err;
  EXPECT_EQ(ReadBytes(In("brief.txt")), TransformedByTheProgram(text));

  // --force transforms what looks wrong; all went well, so the status is 0.
  CliRun forced = RunCli({"decrypt", "--force", "--key-file", KeyFile(), In("plain.pdf")}, scratch_.path());
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadBytes(In("plain.pdf")), TransformedByTheProgram(pdf));
}

TEST_F(CliTest, StatusSaysWhatEachFileLooksLike) {
  WriteBytes(In("plain.pdf"), samples::MinimalPdf());
  WriteBytes(In("enciphered.pdf"), TransformedByTheProgram(samples::MinimalPdf()));
  WriteBytes(In("random"), samples::RandomBytes(10000, 3));
  const std::vector<std::string> files = {In("plain.pdf"), In("enciphered.pdf"), In("random")};

  std::vector<std::string> args = {"status", "--key-file", KeyFile()};
  args.insert(args.end(), files.begin(), files.end());
  CliRun with_key = RunCli(args, scratch_.path());
  EXPECT_EQ(with_key.status, 0) << with_key.err;
  EXPECT_TRUE(Contains(with_key.out, In("plain.pdf") + ": unverschl\u00fcsselt (PDF-Dokument)")) << with_key.out;
  EXPECT_TRUE(
      Contains(with_key.out, In("enciphered.pdf") + ": mit diesem Schl\u00fcssel verschl\u00fcsselt (PDF-Dokument)"))
      << with_key.out;
  EXPECT_TRUE(Contains(with_key.out, In("random") + ": weder so noch entschl\u00fcsselt")) << with_key.out;

  args = {"status"};
  args.insert(args.end(), files.begin(), files.end());
  args.push_back(In("fehlt"));
  CliRun without_key = RunCli(args, scratch_.path());
  EXPECT_EQ(without_key.status, 1) << "a file that cannot be read";
  EXPECT_TRUE(Contains(without_key.out, In("plain.pdf") + ": ein bekannter Dateityp (PDF-Dokument)"))
      << without_key.out;
  EXPECT_TRUE(Contains(without_key.out, In("enciphered.pdf") + ": kein bekannter Dateityp")) << without_key.out;
  EXPECT_TRUE(Contains(without_key.out, In("fehlt") + ": l\u00e4sst sich nicht lesen")) << without_key.out;
  // Nothing was changed.
  EXPECT_EQ(ReadBytes(In("plain.pdf")), samples::MinimalPdf());
}

TEST_F(CliTest, HelpVersionAndMistakesOnTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;  // part of standard output (status 0) or standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "Aufruf: velmar-cli BEFEHL"},
      {{"crypt", "--help"}, 0, "--key-file DATEI"},
      {{"crypt", "--help"}, 0, "-o, --output-dir VERZEICHNIS"},
      {{"decrypt", "--help"}, 0, "--stdout brief.txt | less"},
      {{"decrypt", "--help"}, 0, "--force"},
      {{"status", "--help"}, 0, "--ask-key"},
      {{"resume", "--help"}, 0, "--list"},
      {{"--version"}, 0, "velmar-cli 1."},
      {{}, 2, "kein Befehl"},
      {{"verschluesseln", "x"}, 2, "unbekannter Befehl"},
      {{"crypt"}, 2, "keine Datei"},
      {{"crypt", "--key-fd", "drei", "x"}, 2, "--key-fd braucht"},
      {{"crypt", "--key-fd", "3", "--key-file", "k", "x"}, 2, "nur eine"},
      {{"crypt", "--key-file"}, 2, "braucht einen Wert"},
      {{"crypt", "--force=ja", "x"}, 2, "nimmt keinen Wert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(nothing)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    CliRun run = RunCli(c.args, scratch_.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(c.status == 0 ? run.out : run.err, c.said)) << run.out << run.err;
  }
}

// The records of runs go to a state directory of the test's own, for this
// process and the programs it starts.
class StateDirectory {
 public:
  explicit StateDirectory(const fs::path& path) {
    fs::create_directory(path);
    setenv("XDG_STATE_HOME", path.c_str(), 1);
  }
  ~StateDirectory() { unsetenv("XDG_STATE_HOME"); }
};

TEST_F(CliTest, ResumeFinishesARunStoppedWhileItRewroteTheFileWithItsKeyOnly) {
  StateDirectory state(scratch_.path() / "zustand");
  const std::vector<uint8_t> original = samples::RandomBytes(32 << 20, 9);
  const std::vector<uint8_t> expected = TransformedByTheProgram(original);
  // Killed outright, or asked to stop, which it does where it is safe and
  // then ends by that signal.
  for (int signal_number : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteBytes(In("gross.bin"), original);
    // The signal comes right after the rewrite's first write.
    const std::optional<int> raw =
        RunCliActingInItsRewrite({"crypt", "--key-file", KeyFile(), In("gross.bin")}, scratch_.path(), In("gross.bin"),
                                 [&](pid_t program) { kill(program, signal_number); });
    if (!raw) GTEST_SKIP() << "no process may trace its child here";
    ASSERT_TRUE(WIFSIGNALED(*raw) && WTERMSIG(*raw) == signal_number) << "the run ended otherwise: " << *raw;
    const std::vector<uint8_t> half_done = ReadBytes(In("gross.bin"));
    EXPECT_TRUE(half_done != original && half_done != expected) << "the file is not rewritten in part";

    // The half-done file is neither transformed again nor judged by its looks.
    CliRun again = RunCli({"decrypt", "--key-file", KeyFile(), In("gross.bin")}, scratch_.path());
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "velmar-cli resume")) << again.err;
    ASSERT_EQ(RecordedRuns().size(), 1u);
    EXPECT_TRUE(Contains(again.err, "(Eintrag \"" + RecordedRuns()[0].record + "\")")) << again.err;

    CliRun listed = RunCli({"resume", "--list"}, scratch_.path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(Contains(listed.out, In("gross.bin") + ": unterbrochen")) << listed.out;

    const std::string wrong = "Gr\u00fc\u00dfe-8\n";
    CliRun refused = RunCli({"resume", "--key-fd", "3"}, scratch_.path(), &wrong);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "passt nicht")) << refused.err;
    EXPECT_TRUE(ReadBytes(In("gross.bin")) == half_done) << "a wrong key changed the file";

    CliRun finished = RunCli({"resume", "--key-file", KeyFile()}, scratch_.path());
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_TRUE(Contains(finished.out, In("gross.bin") + ": zu Ende gef\u00fchrt")) << finished.out;
    EXPECT_TRUE(ReadBytes(In("gross.bin")) == expected) << "the file is not what the run would have made of it";
    EXPECT_TRUE(RecordedRuns().empty());
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_FALSE(entry.path().filename().string().starts_with("temp")) << "left behind: " << entry.path();
  }

  CliRun nothing = RunCli({"resume"}, scratch_.path());
  EXPECT_EQ(nothing.status, 0);
  EXPECT_TRUE(Contains(nothing.out, "Nichts Unterbrochenes zu Ende zu f\u00fchren")) << nothing.out;
}

TEST_F(CliTest, AFileRenamedOntoTheNameAsTheRunOpensItIsLeftAlone) {
  const std::vector<uint8_t> foreign = Bytes("Ein Brief, den niemand genannt hat.\n");
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string swapped;
  };
  // A file alone, and one in the middle of a batch of small files.
  for (const Case& c :
       {Case{"alone", {"brief.txt"}, "brief.txt"}, Case{"in a batch", {"a.txt", "b.txt", "c.txt"}, "b.txt"}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteBytes(scratch_.Name("fremd.txt"), foreign);
    std::vector<std::string> args = {"crypt", "--key-file", KeyFile()};
    for (const std::string& name : c.names) {
      WriteBytes(In(name), Bytes("Lieber Hans, hier ist " + name + ".\n"));
      args.push_back(In(name));
    }
    // Another program renames its file onto the name after every check of
    // the name, just before the run opens it.
    const std::optional<int> raw = RunCliActingAtItsOpen(
        args, scratch_.path(), In(c.swapped), [&](pid_t) { fs::rename(scratch_.Name("fremd.txt"), In(c.swapped)); });
    if (!raw) GTEST_SKIP() << "no process may trace its child here";
    EXPECT_TRUE(WIFEXITED(*raw) && WEXITSTATUS(*raw) == 1) << *raw;
    EXPECT_TRUE(ReadBytes(In(c.swapped)) == foreign) << "a file nobody named was transformed";
    for (const std::string& name : c.names) {
      if (name == c.swapped) continue;
      EXPECT_EQ(ReadBytes(In(name)), TransformedByTheProgram(Bytes("Lieber Hans, hier ist " + name + ".\n"))) << name;
    }
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_FALSE(entry.path().filename().string().starts_with("temp")) << "left behind: " << entry.path();
  }
}

TEST_F(CliTest, ARecordThatNamesTheFileAsItsOwnCopyIsSaidAsSuchAndKeepsItFromARun) {
  WriteBytes(In("gross.bin"), samples::RandomBytes(8 << 20, 5));
  const std::optional<int> raw =
      RunCliActingInItsRewrite({"crypt", "--force", "--key-file", KeyFile(), In("gross.bin")}, scratch_.path(),
                               In("gross.bin"), [](pid_t program) { kill(program, SIGKILL); });
  if (!raw) GTEST_SKIP() << "no process may trace its child here";
  const std::vector<uint8_t> half_done = ReadBytes(In("gross.bin"));
  ASSERT_EQ(RecordedRuns().size(), 1u);
  // The record, changed by hand to name the file itself as the run's copy.
  const std::string record = RecordedRuns()[0].record;
  std::ifstream in(record);
  std::string line, text, device, inode, born;
  while (std::getline(in, line)) {
    if (line.starts_with("device=")) device = line.substr(7);
    if (line.starts_with("inode=")) inode = line.substr(6);
    if (line.starts_with("born=")) born = line.substr(5);
    if (line.starts_with("intermediate=")) line = "intermediate=" + In("gross.bin");
    if (line.starts_with("intermediate-device=")) line = "intermediate-device=" + device;
    if (line.starts_with("intermediate-inode=")) line = "intermediate-inode=" + inode;
    if (line.starts_with("intermediate-born=")) line = "intermediate-born=" + born;
    text += line + "\n";
  }
  in.close();
  std::ofstream(record, std::ios::trunc) << text;

  const CliRun again = RunCli({"crypt", "--force", "--key-file", KeyFile(), In("gross.bin")}, scratch_.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(Contains(again.err, "nennt die Datei selbst als ihre Zwischendatei")) << again.err;
  EXPECT_TRUE(ReadBytes(In("gross.bin")) == half_done);
  EXPECT_TRUE(fs::exists(In("temp.dat")));
}

}  // namespace
