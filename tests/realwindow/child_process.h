#pragma once
// A program the test starts and drives: its environment given, its standard
// output read line by line with a deadline, and killed if still running when
// the test is done with it.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  // `environment` entries replace or, with an empty value, remove variables
  // of the test's own environment. Standard input is /dev/null.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The next line of standard output, without its newline; empty when none
  // came in time or the program closed its output.
  std::optional<std::string> ReadLine(int timeout_ms);
  // Lines up to and including the first that starts with `prefix`.
  std::optional<std::string> ReadLineStartingWith(const std::string& prefix, int timeout_ms);
  // The exit status, or empty when it did not end in time (it is then killed).
  std::optional<int> WaitForExit(int timeout_ms);
  std::string ErrorOutput();  // all of standard error so far
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  bool Fill(int timeout_ms);
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string pending_;
  std::string errors_;
  std::vector<std::string> lines_;  // every line read so far
};

// Runs a program to its end and gives its standard output; empty when it
// failed or ran longer than `timeout_ms`.
std::optional<std::string> RunToEnd(const std::vector<std::string>& argv,
                                    const std::map<std::string, std::string>& environment, int timeout_ms = 10000);

bool OnPath(const std::string& tool);
