// velmar-cli in place on many files, which it transforms in batches: each
// file as alone, said in the order of the list, and a batch killed in the
// middle finished by "velmar-cli resume", with the key only for the files its
// rewrites reached.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cipher/batch_transform.h"
#include "cipher/run_record.h"
#include "platform/kernel/file_faults.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_run.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace {

using namespace cli_test;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::WriteBytes;

class CliBatch : public CliTest {
 protected:
  // `count` files of `size` bytes in the folder and in a folder below it.
  std::vector<std::string> MakeFiles(size_t count, size_t size) {
    fs::create_directory(dir_ / "unten");
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
      char leaf[32];
      std::snprintf(leaf, sizeof leaf, "%sd%03zu.bin", i % 2 == 0 ? "" : "unten/", i);
      names.push_back(In(leaf));
      WriteBytes(names.back(), Plain(i, size));
    }
    return names;
  }
  static std::vector<uint8_t> Plain(size_t i, size_t size) { return PatternBytes(size, static_cast<uint32_t>(i + 7)); }
  // The transform XORs each byte with a value of its position alone: the
  // transform of zeros, worked out once for each size.
  std::vector<uint8_t> Transformed(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t>& of_zeros = of_zeros_[plain.size()];
    if (of_zeros.empty()) of_zeros = oracle::TransformedBytes(std::vector<uint8_t>(plain.size()), kKeyCp1252);
    std::vector<uint8_t> bytes = plain;
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] ^= of_zeros[k];
    return bytes;
  }
  std::map<size_t, std::vector<uint8_t>> of_zeros_;
  // Only the files themselves are left, and no record.
  void ExpectNothingElse(size_t count) {
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) files += entry.is_regular_file();
    EXPECT_EQ(files, count);
    EXPECT_TRUE(RecordedRuns().empty());
  }
};

TEST_F(CliBatch, ManyFilesAreEachTransformedAndSaidInTheOrderOfTheList) {
  const std::vector<std::string> names = MakeFiles(40, 3000);
  // One that looks enciphered with the key already is skipped, as alone.
  WriteBytes(names[5], Transformed(Bytes(std::string(3000, 'a'))));
  const std::vector<uint8_t> looks_done = ReadBytes(names[5]);
  const CliRun run = RunCli({"crypt", "-r", "--key-file", KeyFile(), dir_.string()}, scratch_.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "d005.bin: \u00fcbersprungen")) << run.err;
  EXPECT_EQ(ReadBytes(names[5]), looks_done);
  std::vector<std::string> said;
  for (size_t at = 0; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    said.push_back(run.out.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> expected;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i == 5) continue;
    EXPECT_EQ(ReadBytes(names[i]), Transformed(Plain(i, 3000))) << names[i];
    expected.push_back(names[i] + ": verschl\u00fcsselt");
  }
  // -r lists the folder's files before those below it.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(said, expected);
  ExpectNothingElse(names.size());
}

TEST_F(CliBatch, ABatchKilledWhileItRewritesIsFinishedByResume) {
  // Enough bytes that the rewrites take a while to be caught in.
  const std::vector<std::string> names = MakeFiles(100, 256 * 1024);
  const std::string record_directory = (scratch_.state() / "velmar").string();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    execl(VELMAR_CLI, VELMAR_CLI, "crypt", "-q", "--force", "-r", "--key-file", KeyFile().c_str(), dir_.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Killed as soon as its record says that the files may be rewritten.
  bool caught = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!caught && std::chrono::steady_clock::now() < give_up && waitpid(child, nullptr, WNOHANG) == 0) {
    for (const RunRecord& run : RecordedRuns()) caught = caught || run.progress == RunProgress::Rewriting;
    if (caught) kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(caught) << "the batch ended before it was caught rewriting";
  ASSERT_TRUE(WIFSIGNALED(status));
  std::map<std::string, bool> reached;  // by file: whether the rewrites reached it
  size_t reached_count = 0;
  for (const RunRecord& run : RecordedRuns()) {
    reached[run.file] = run.progress == RunProgress::Rewriting;
    reached_count += reached[run.file];
  }
  EXPECT_GT(reached_count, 0u);
  // A file whose rewrite was whole before the kill is its result already.
  size_t whole_count = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const auto found = reached.find(fs::absolute(names[i]).lexically_normal().string());
    whole_count += found != reached.end() && found->second && ReadBytes(names[i]) == Transformed(Plain(i, 256 * 1024));
  }
  // Without a key, the files the rewrites never reached are let go of, and
  // those they rewrote whole are settled; the rest wait for it.
  const CliRun keyless = RunCli({"resume"}, scratch_.path());
  EXPECT_EQ(keyless.status != 0, reached_count > whole_count);
  EXPECT_EQ(RecordedRuns().size(), reached_count - whole_count) << keyless.out << keyless.err;
  EXPECT_EQ(reached.size() > reached_count, Contains(keyless.out, "unver\u00e4ndert")) << keyless.out;
  EXPECT_EQ(whole_count > 0, Contains(keyless.out, "war schon vollst\u00e4ndig")) << keyless.out;
  const CliRun resume = RunCli({"resume", "--key-file", KeyFile()}, scratch_.path());
  EXPECT_EQ(resume.status, 0) << resume.err;
  // What the rewrites reached is now transformed, whether the kill came
  // before or after the file's rewrite; everything else is as it was.
  for (size_t i = 0; i < names.size(); ++i) {
    const std::vector<uint8_t> plain = Plain(i, 256 * 1024);
    const auto found = reached.find(fs::absolute(names[i]).lexically_normal().string());
    const bool was_reached = found != reached.end() && found->second;
    EXPECT_EQ(ReadBytes(names[i]), was_reached ? Transformed(plain) : plain) << names[i];
  }
  EXPECT_EQ(reached_count > whole_count, Contains(resume.out, "zu Ende gef\u00fchrt")) << resume.out;
  ExpectNothingElse(names.size());
}

TEST_F(CliBatch, ResumeSettlesWithoutAKeyTheFilesABatchRewroteWholeAndAsksItForTheRest) {
  struct Case {
    const char* what;
    int tampered;  // a file changed after its rewrite, or -1
  };
  for (const Case& c : {Case{"every file its result", -1}, Case{"one changed after its rewrite", 2}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::vector<std::string> names = MakeFiles(6, 3000);
    // Killed once every file is rewritten and made durable, before the first
    // copy is removed.
    const pid_t child = fork();
    if (child == 0) {
      cipher_test::SetKey(kKeyCp1252);
      const std::string last = cipher_test::Leaf(names.back());
      bool rewritten = false;
      kernel_files::faults::Observe([&](kernel_files::faults::Call call, const std::string& name) {
        if (rewritten && call == kernel_files::faults::Call::Remove) kill(getpid(), SIGKILL);
        rewritten = rewritten || (call == kernel_files::faults::Call::Write && cipher_test::Leaf(name) == last);
      });
      TransformBatch(names);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(RecordedRuns().size(), names.size());
    if (c.tampered >= 0) {
      std::vector<uint8_t> changed = ReadBytes(names[c.tampered]);
      changed[100] ^= 0x5A;
      WriteBytes(names[c.tampered], changed);
    }

    const CliRun keyless = RunCli({"resume"}, scratch_.path());
    EXPECT_EQ(keyless.status != 0, c.tampered >= 0) << keyless.err;
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(Contains(keyless.out, names[i] + ": war schon vollst\u00e4ndig"), static_cast<int>(i) != c.tampered)
          << keyless.out;
    }
    EXPECT_EQ(RecordedRuns().size(), c.tampered >= 0 ? 1u : 0u);
    const CliRun resume = RunCli({"resume", "--key-file", KeyFile()}, scratch_.path());
    EXPECT_EQ(resume.status, 0) << resume.err;
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadBytes(names[i]), Transformed(Plain(i, 3000))) << names[i];
    ExpectNothingElse(names.size());
  }
}

}  // namespace
