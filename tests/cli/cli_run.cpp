#include "tests/cli/cli_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// How long the program may stay silent before the run is given up: sanitizer
// builds are several times slower (VELMAR_TEST_TIME_SCALE).
constexpr int kSilenceMs = 20000 * VELMAR_TEST_TIME_SCALE;

// Where the sanitizers write their reports of one run: a file of their own,
// ".<pid>" added, never the standard error that the tests compare.
std::string SanitizerLogPrefix() {
  return (std::filesystem::temp_directory_path() / ("velmar-cli-sanitizer-" + std::to_string(getpid()))).string();
}

// The sanitizers' options as the test was given them, with the log file.
std::vector<std::string> SanitizerEnvironment(const std::string& log_prefix) {
  std::vector<std::string> entries;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* given = getenv(name);
    entries.push_back(std::string(name) + "=" + (given != nullptr ? given : "") + ":log_path=" + log_prefix);
  }
  return entries;
}

// What the sanitizers reported of the run `pid`, taken out of `err`: the
// files they wrote, and the report of UndefinedBehaviorSanitizer, which GCC's
// runtime writes to standard error whatever log_path says. No finding is
// recovered from, so that report is the last the program wrote there.
std::string TakeSanitizerReport(const std::string& log_prefix, pid_t pid, std::string& err) {
  std::ostringstream report;
  const std::string log = log_prefix + "." + std::to_string(pid);
  if (std::ifstream in(log); in) {
    report << in.rdbuf();
    std::filesystem::remove(log);
  }
  const size_t marker = err.find(": runtime error: ");
  if (marker != std::string::npos) {
    const size_t line = err.rfind('\n', marker);
    const size_t start = line == std::string::npos ? 0 : line + 1;
    report << err.substr(start);
    err.erase(start);
  }
  return report.str();
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& directory, const std::string* key_fd_text,
              const std::vector<std::string>& extra_environment) {
  CliRun run;
  int out[2], err[2], key[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
  if (key_fd_text != nullptr) {
    if (pipe2(key, O_CLOEXEC) != 0) return run;
    // Small enough for the pipe's buffer: written before the program starts.
    (void)!write(key[1], key_fd_text->data(), key_fd_text->size());
    close(key[1]);
  }
  const std::string log_prefix = SanitizerLogPrefix();
  std::vector<std::string> environment = SanitizerEnvironment(log_prefix);
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  const pid_t pid = fork();
  if (pid == 0) {
    // No controlling terminal, as under a scheduler or in CI.
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (key[0] >= 0) dup2(key[0], 3);
    if (chdir(directory.c_str()) != 0) _exit(126);
    for (std::string& entry : environment) putenv(entry.data());
    std::vector<char*> argv = {const_cast<char*>(VELMAR_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VELMAR_CLI, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (key[0] >= 0) close(key[0]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  for (int open_ends = 2; open_ends > 0;) {
    if (poll(fds, 2, kSilenceMs) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open_ends;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  const std::string report = TakeSanitizerReport(log_prefix, pid, run.err);
  if (!report.empty()) {
    std::string command = "velmar-cli";
    for (const std::string& arg : args) command += " " + arg;
    ADD_FAILURE() << command << ": the sanitizer reported\n" << report;
  }
  return run;
}
