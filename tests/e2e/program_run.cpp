/*
 * Stages a private copy of the program and runs it in a forked child whose exit is polled. The
 * constructor forks, and the child drops root, sets its environment and execs. Running() reaps the
 * child without blocking and records the result in status_, which Wait(), Signal() and the
 * destructor rely on through it.
 */
#include "tests/e2e/program_run.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/cipher_support.h"

std::string InstallProgramCopy(const std::string& built_program, bool with_controls) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/velmar-e2e-program-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return "";
  // mkdtemp creates the directory with mode 0700, which would shut out the unprivileged user the
  // program runs as under root.
  fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const fs::path built = fs::path(built_program).parent_path();
  std::vector<std::string> files = {"velmar", "libvelmar_window.so"};
  if (with_controls) files.push_back("BWCC.DLL");
  for (const std::string& file : files) fs::copy_file(built / file, fs::path(pattern) / file);
  return pattern;
}

ProgramRun::ProgramRun(const std::string& program, const std::string& display, const std::string& directory,
                       const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  own_state_ = cipher_test::MakeTempDir("velmar-e2e-state");
  if (geteuid() == 0 && chown(own_state_.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) own_state_.clear();
  pid_ = fork();
  if (pid_ != 0) return;
  if (chdir(directory.c_str()) != 0) _exit(126);
  if (geteuid() == 0) {
    // Groups go first: once setresuid has given up root, the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
        setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0)
      _exit(126);
  }
  // The copy's own directory holds the window manager library beside it.
  setenv("LD_LIBRARY_PATH", std::filesystem::path(program).parent_path().c_str(), 1);
  setenv("DISPLAY", display.c_str(), 1);
  setenv("XDG_STATE_HOME", own_state_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  // Applied last, so an entry can override or remove the variables set above.
  for (const auto& [name, value] : environment)
    value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

ProgramRun::~ProgramRun() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!own_state_.empty()) std::filesystem::remove_all(own_state_);
}

void ProgramRun::Signal(int signal) {
  if (Running()) kill(pid_, signal);
}

bool ProgramRun::Running() {
  // A reaped child is never waited for or signalled again, as its pid may be reused.
  if (pid_ <= 0 || status_ != -1) return false;
  int raw = 0;
  pid_t done = waitpid(pid_, &raw, WNOHANG);
  if (done == 0) return true;
  // Exit code 3 gives 3, death by SIGKILL (9) gives 137, and a failed waitpid gives 128.
  status_ = (done == pid_ && WIFEXITED(raw)) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return false;
}

int ProgramRun::Wait(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The child is polled before the deadline is checked, so even a zero timeout reports one that
  // has already ended.
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}
