/*
 * Gives the run tests their machinery: forked children that run a transform and report through
 * pipes, a hook that acts at a chosen system call, and the expected bytes to compare with. The
 * pieces combine in KilledAt, where a child arms the hook and then dies in mid-transform, leaving
 * its files for the parent to examine. The fixture writes data.bin afresh before each test and
 * clears the fault seam after it.
 */
#include "tests/cipher/run_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "cipher/file_transform.h"
#include "tests/support/seed_oracle.h"

namespace run_test {

void Append(const std::string& name, const Bytes& bytes) {
  const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

void AtCall(faults::Call call, const std::string& file, int n, const std::function<void()>& action) {
  // The count lives on the heap so that copies of the observer share it. With n = 2 the first
  // match makes it 1, the second runs the action, and later ones go past it.
  auto seen = std::make_shared<int>(0);
  faults::Observe([=](faults::Call c, const std::string& name) {
    if (c == call && cipher_test::Leaf(name) == file && ++*seen == n) action();
  });
}

ChildEnd Child(const std::function<void(int to_parent, int from_parent)>& body,
               const std::function<void(pid_t child, int from_child, int to_child)>& watch) {
  int up[2], down[2];
  if (pipe2(up, O_CLOEXEC) != 0 || pipe2(down, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(up[0]);
    close(down[1]);
    body(up[1], down[0]);
    _exit(0);
  }
  // While the parent held this write end, the read loop below would never see end of file.
  close(up[1]);
  close(down[0]);
  if (watch) watch(pid, up[0], down[1]);
  // A child still waiting in Hear now gets end of file, hence 0, instead of blocking while the
  // parent waits for it.
  close(down[1]);
  ChildEnd end;
  char chunk[256];
  ssize_t n;
  while ((n = read(up[0], chunk, sizeof chunk)) > 0) end.sent.append(chunk, static_cast<size_t>(n));
  close(up[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  end.exited = WIFEXITED(status);
  // A child killed by SIGKILL gives exited false and code 9; one that exits with 3 gives true and
  // 3.
  end.code = end.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  return end;
}

void Say(int fd, char what) { [[maybe_unused]] ssize_t n = write(fd, &what, 1); }

char Hear(int fd) {
  char what = 0;
  return read(fd, &what, 1) == 1 ? what : 0;
}

int RunProgram(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // As in a shell, death by signal 9 gives 137, and 127 means the program could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void RunSafety::SetUp() {
  plain_ = cipher_test::PatternBytes(300000, 33);  // several write-outs of the rewrite
  cipher_test::WriteBytes("data.bin", plain_);
  cipher_test::SetKey(kKey);
}

void RunSafety::TearDown() { faults::Clear(); }

Bytes RunSafety::Transformed(const Bytes& plain, const std::string& key) const {
  return oracle::TransformedBytes(plain, key);
}

Bytes RunSafety::StageOneCopy(const std::string& key) const {
  Bytes copy = plain_;
  const Bytes keystream = oracle::Keystream(oracle::SeedBits(key), 4096);
  // Stage 1 alters only the first 4096 bytes, so plain_ must hold at least that many.
  for (size_t p = 0; p < 4096; ++p) copy[p] ^= keystream[p];
  return copy;
}

Strings RunSafety::Records() const {
  Strings names;
  const auto directory = dir_.state() / "velmar";
  // The directory iterator throws on a missing directory, which here simply means no records.
  if (!std::filesystem::exists(directory)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  return names;
}

void RunSafety::KilledAt(faults::Call call, const std::string& file, int n, const std::string& key) {
  const ChildEnd end = Child([&](int, int) {
    cipher_test::SetKey(key);
    AtCall(call, file, n, [] { kill(getpid(), SIGKILL); });
    TransformFile("data.bin");
  });
  // If the n-th call never comes, the child exits normally with 0 and this fails.
  ASSERT_FALSE(end.exited);
  ASSERT_EQ(end.code, SIGKILL);
}

}  // namespace run_test
