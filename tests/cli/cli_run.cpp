#include "tests/cli/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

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
    for (const std::string& entry : extra_environment) putenv(const_cast<char*>(entry.c_str()));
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
    if (poll(fds, 2, 20000) <= 0) break;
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
  return run;
}
