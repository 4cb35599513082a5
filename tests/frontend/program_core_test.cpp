// The program itself, as a user starts it: once a key may be in its memory,
// no crash of it writes a core file, whatever limit the user set for them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/cipher_support.h"

namespace fs = std::filesystem;

namespace {

// A display that takes the program's connection and never answers it: the
// program then waits inside its start, past the point where it makes itself
// non-dumpable, until the test is done with it. It listens where X clients
// look first for a display on this machine (an abstract socket), so that no
// file of any X server is touched. -1 when no such socket can be had.
int SilentDisplay(int* number) {
  for (*number = 917; *number < 999; ++*number) {
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(*number);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(listener, 4) == 0)
      return listener;
    close(listener);
  }
  return -1;
}

TEST(ProgramCore, ACrashOfTheRunningProgramWritesNoCoreFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer takes the crash itself and ends the program otherwise";
#endif
  if (const std::string pattern = cipher_test::CorePatternElsewhere(); !pattern.empty())
    GTEST_SKIP() << "core files do not go to the working directory here (" << pattern << ")";
  cipher_test::ScratchDir scratch;
  int number = 0;
  const int display = SilentDisplay(&number);
  ASSERT_GE(display, 0) << "no socket for a display";
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(VELMAR_PROGRAM, VELMAR_PROGRAM, nullptr);
    _exit(127);
  }
  pollfd waiting{display, POLLIN, 0};
  const bool connected = poll(&waiting, 1, 30000) == 1;
  const int connection = connected ? accept4(display, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  // Where a crash collector would take the core after all, it goes by the limit.
  EXPECT_EQ(cipher_test::CoreLimitOf(pid), "0 0");
  kill(pid, SIGSEGV);
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (connection >= 0) close(connection);
  close(display);
  ASSERT_TRUE(connected) << "the program never reached its display";
  ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGSEGV) << raw;
  EXPECT_FALSE(WCOREDUMP(raw)) << "a core was dumped";
  for (const auto& entry : fs::directory_iterator(scratch.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
}

}  // namespace
