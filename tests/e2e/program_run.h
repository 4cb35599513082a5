#pragma once
// The program started as a user starts it, on a given display and in a given
// working directory, and its end awaited.
#include <string>
#include <sys/types.h>

class ProgramRun {
 public:
  // Runs as an ordinary user when the tests run as root, so that file
  // permissions hold for it as they do for the program's users.
  ProgramRun(const std::string& program, const std::string& display, const std::string& directory);
  ~ProgramRun();  // ends the program if it is still running
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Running();
  // The exit status, or -1 when the program has not ended within `timeout_ms`.
  int Wait(int timeout_ms = 5000);

  // The user and group the program runs as when the tests are root.
  static constexpr uid_t kUnprivilegedId = 65534;

 private:
  pid_t pid_ = 0;
  int status_ = -1;
};
