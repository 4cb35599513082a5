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

#include "cipher/run_record.h"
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
  // Without a key, the files the rewrites never reached are let go of; those
  // they reached wait for it.
  const CliRun keyless = RunCli({"resume"}, scratch_.path());
  EXPECT_NE(keyless.status, 0);
  EXPECT_EQ(RecordedRuns().size(), reached_count) << keyless.out << keyless.err;
  EXPECT_EQ(reached.size() > reached_count, Contains(keyless.out, "unver\u00e4ndert")) << keyless.out;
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
  EXPECT_TRUE(Contains(resume.out, "zu Ende gef\u00fchrt")) << resume.out;
  ExpectNothingElse(names.size());
}

}  // namespace
