#include "tests/cli/stopped_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kRefusedTrace = 125;

// The first bytes of the file, as the test's own descriptor sees them.
std::array<char, 64> StartOf(int fd) {
  std::array<char, 64> start{};
  if (pread(fd, start.data(), start.size(), 0) < 0) start.fill(0);
  return start;
}

// The child: traced by the test from before its first instruction.
[[noreturn]] void ExecTraced(const std::vector<std::string>& args, const std::string& directory) {
  std::vector<char*> argv{const_cast<char*>(VELMAR_CLI)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (chdir(directory.c_str()) != 0) _exit(126);
  if (freopen("/dev/null", "r", stdin) == nullptr || freopen("/dev/null", "w", stdout) == nullptr ||
      freopen("/dev/null", "w", stderr) == nullptr)
    _exit(126);
  // LeakSanitizer looks for leaks at the end by tracing the program's threads
  // itself, which a traced program cannot.
  const char* asan = getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kRefusedTrace);
  raise(SIGSTOP);
  execv(VELMAR_CLI, argv.data());
  _exit(127);
}

// Traces velmar-cli from its start and calls `act` once, at the first system
// call stop of any of its threads for which `due` (given the thread) holds.
// Nothing as the status when the system lets no process trace its child.
std::optional<int> RunTraced(const std::vector<std::string>& args, const std::string& directory,
                             const std::function<bool(pid_t thread)>& due,
                             const std::function<void(pid_t program)>& act, bool* caught) {
  *caught = false;
  const pid_t pid = fork();
  if (pid == 0) ExecTraced(args, directory);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFSTOPPED(status)) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == kRefusedTrace) return std::nullopt;
    ADD_FAILURE() << "the program did not start: " << status;
    return status;
  }
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  ptrace(PTRACE_SYSCALL, pid, nullptr, 0);
  // A program that hangs is ended; the clock decides nothing else.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120 * VELMAR_TEST_TIME_SCALE);
  bool acted = false;
  for (;;) {
    const pid_t stopped = waitpid(-1, &status, __WALL);
    if (stopped < 0 || (stopped == pid && !WIFSTOPPED(status))) break;
    if (!WIFSTOPPED(status)) continue;  // one of its threads ended
    int passed_on = 0;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      // Each thread stands still from its system call until it is let go
      // here, so the others can take at most one step further meanwhile.
      if (!acted && due(stopped)) {
        *caught = acted = true;
        act(pid);
      } else if (!acted && std::chrono::steady_clock::now() > deadline) {
        acted = true;
        kill(pid, SIGKILL);
      }
    } else if ((status >> 16) == 0 && WSTOPSIG(status) != SIGSTOP) {
      // A signal, passed on as it came; a new thread's first stop and the
      // events of the trace are not.
      passed_on = WSTOPSIG(status);
    }
    ptrace(PTRACE_SYSCALL, stopped, nullptr, passed_on);
  }
  return status;
}

// The string at `address` in the thread's memory, up to `most` bytes.
std::string StringAt(pid_t thread, uint64_t address, size_t most) {
  std::string text(most, '\0');
  const int memory = open(("/proc/" + std::to_string(thread) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) return "";
  const ssize_t got = pread(memory, text.data(), text.size(), static_cast<off_t>(address));
  close(memory);
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::optional<int> RunCliActingInItsRewrite(const std::vector<std::string>& args, const std::string& directory,
                                            const std::string& file, const std::function<void(pid_t program)>& act) {
  const int watched = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (watched < 0) {
    ADD_FAILURE() << "cannot open " << file;
    return std::nullopt;
  }
  const std::array<char, 64> before = StartOf(watched);
  bool caught = false;
  const std::optional<int> status = RunTraced(
      args, directory, [&](pid_t) { return StartOf(watched) != before; }, act, &caught);
  close(watched);
  if (status) {
    EXPECT_TRUE(caught) << "the program was not caught while it rewrote the file";
  }
  return status;
}

std::string DescriptorTarget(pid_t thread, uint64_t fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(thread) + "/fd/" + std::to_string(fd), error);
}

std::optional<int> RunCliActingAtACall(const std::vector<std::string>& args, const std::string& directory,
                                       const std::function<bool(const CallEntry& call)>& due,
                                       const std::function<void(pid_t program)>& act) {
  bool caught = false;
  const auto at_entry = [&](pid_t thread) {
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) <= 0) return false;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) return false;
    CallEntry call{.thread = thread, .number = info.entry.nr};
    std::copy(std::begin(info.entry.args), std::end(info.entry.args), call.args.begin());
    return due(call);
  };
  const std::optional<int> status = RunTraced(args, directory, at_entry, act, &caught);
  if (status) {
    EXPECT_TRUE(caught) << "the program was not caught at the system call the test waits for";
  }
  return status;
}

std::optional<int> RunCliActingAtItsOpen(const std::vector<std::string>& args, const std::string& directory,
                                         const std::string& name, const std::function<void(pid_t program)>& act) {
  const auto opening = [&](const CallEntry& call) {
    return call.number == SYS_openat && (call.args[2] & O_ACCMODE) == O_RDWR &&
           StringAt(call.thread, call.args[1], name.size() + 1) == name;
  };
  return RunCliActingAtACall(args, directory, opening, act);
}
