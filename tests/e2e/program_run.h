#pragma once
// The program started as a user starts it, on a given display and in a given
// working directory, and its end awaited.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The program as installed: a fresh directory every user can reach, holding
// the program with the libraries it loads (the custom controls only
// `with_controls`); empty when it cannot be made. The caller removes it. Kept
// apart from the build tree, which an ordinary user may not be able to reach.
std::string InstallProgramCopy(const std::string& built_program, bool with_controls);

class ProgramRun {
 public:
  // Runs as an ordinary user when the tests run as root, so that file
  // permissions hold for it as they do for the program's users. Its state
  // directory (XDG_STATE_HOME), where it keeps the records of runs, is a
  // fresh one of its own, removed with it. `environment` entries are set, or
  // with an empty value removed, after the display's.
  ProgramRun(const std::string& program, const std::string& display, const std::string& directory,
             const std::vector<std::string>& arguments = {},
             const std::map<std::string, std::string>& environment = {});
  ~ProgramRun();  // ends the program if it is still running
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Running();
  // Sends the running program a signal.
  void Signal(int signal);
  // Its state directory.
  const std::string& State() const { return own_state_; }
  // The exit status, or -1 when the program has not ended within `timeout_ms`.
  int Wait(int timeout_ms = 5000);

  // The user and group the program runs as when the tests are root.
  static constexpr uid_t kUnprivilegedId = 65534;

 private:
  pid_t pid_ = 0;
  int status_ = -1;
  std::string own_state_;
};
