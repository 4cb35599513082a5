#pragma once
// velmar-cli run to its end as a script runs it: arguments, an optional
// descriptor handed over, its output and status collected.
#include <string>
#include <vector>

struct CliRun {
  int status = -1;  // the exit status; 128 + the signal when one ended it
  std::string out;
  std::string err;
};

// Runs velmar-cli in `directory` with no terminal and standard input from
// /dev/null. With `key_fd_text`, descriptor 3 of the program is a pipe that
// holds that text. Environment entries `extra_environment` ("NAME=value")
// are added.
CliRun RunCli(const std::vector<std::string>& args, const std::string& directory,
              const std::string* key_fd_text = nullptr, const std::vector<std::string>& extra_environment = {});
