#pragma once
// What the program is asked to do when it starts: show its dialog, with a
// file already named in it or not, or answer --help or --version.
#include <string>

struct CommandLine {
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  // Run: the file's full path, as the current directory makes it; empty
  // without one. Its bytes stay as given.
  std::string file;
  std::string complaint;  // Usage: what was wrong, a line for standard error
};

CommandLine ReadCommandLine(int argc, char** argv);

extern const char kHelpText[];
extern const char kVersionText[];
extern const char kUsageText[];
