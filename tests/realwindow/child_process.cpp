/*
 * Starts a program with fork and exec and lets the test read it through two pipes. ReadLine takes
 * finished lines from pending_ and calls Fill for more until its deadline passes or the pipe ends;
 * lines_ keeps a copy of what it returned. Standard error is gathered only when ErrorOutput is
 * called. WaitForExit and the destructor both reap the child, and a pid_ of -1 marks that nothing
 * is left to signal or wait for.
 */
#include "tests/realwindow/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as waiting forever.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    std::string name = text.substr(0, text.find('='));
    if (!changes.contains(name)) merged.push_back(text);
  }
  // An empty value adds nothing, and the loop above has already dropped the inherited entry, so
  // {"DISPLAY", ""} unsets DISPLAY.
  for (const auto& [name, value] : changes)
    if (!value.empty()) merged.push_back(name + "=" + value);
  return merged;
}

void DrainInto(int fd, std::string& into) {
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<size_t>(got));
}

}  // namespace

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + tool;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  std::vector<std::string> env = MergedEnvironment(environment);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Its own process group, so that whatever it starts ends with it.
    setpgid(0, 0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    // dup2 leaves close-on-exec off on the copy, so these survive exec while the original pipe
    // ends close.
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execvpe(args[0], args.data(), envp.data());
    // Reached only if exec failed; _exit keeps the child from flushing stdio buffers copied from
    // the test.
    _exit(127);
  }
  // While the parent held a write end, reading would never see the end of the output.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  // Lets DrainInto stop once the pipe is empty instead of blocking until the child closes it; out_
  // does its waiting in poll.
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    // Reaches the child even if it has not yet run setpgid.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

bool ChildProcess::Fill(int timeout_ms) {
  if (out_ < 0) return false;
  pollfd fd{out_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  ssize_t got = read(out_, buffer, sizeof buffer);
  if (got <= 0) {
    close(out_);
    out_ = -1;
    return false;
  }
  pending_.append(buffer, static_cast<size_t>(got));
  return true;
}

std::optional<std::string> ChildProcess::ReadLine(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      lines_.push_back(line);
      return line;
    }
    if (!Fill(RemainingMs(deadline))) {
      // An out_ still open means time ran out, so a partial line stays in pending_ for the next
      // call.
      if (out_ >= 0 || pending_.empty()) return std::nullopt;
      lines_.push_back(pending_);  // the last line, without its newline
      return std::exchange(pending_, std::string());
    }
  }
}

std::optional<std::string> ChildProcess::ReadLineStartingWith(const std::string& prefix, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::optional<std::string> line = ReadLine(RemainingMs(deadline)))
    if (line->rfind(prefix, 0) == 0) return line;
  return std::nullopt;
}

std::optional<int> ChildProcess::WaitForExit(int timeout_ms) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The pid is reaped and may be reused, so the destructor must not signal it.
      pid_ = -1;
      // Death by SIGKILL, signal 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (RemainingMs(deadline) == 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string ChildProcess::ErrorOutput() {
  if (err_ >= 0) DrainInto(err_, errors_);
  return errors_;
}

std::optional<std::string> RunToEnd(const std::vector<std::string>& argv,
                                    const std::map<std::string, std::string>& environment, int timeout_ms) {
  ChildProcess child(argv, environment);
  if (!child.started()) return std::nullopt;
  std::string output;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::optional<std::string> line = child.ReadLine(RemainingMs(deadline))) output += *line + "\n";
  // Reading to the end first keeps the child from blocking on a full pipe; the wait gets only the
  // time left.
  std::optional<int> status = child.WaitForExit(RemainingMs(deadline));
  if (!status || *status != 0) return std::nullopt;
  return output;
}
