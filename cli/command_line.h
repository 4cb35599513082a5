#pragma once
// Reading a command's options with getopt_long, with the mistakes reported
// in German and the program's own words.
#include <getopt.h>

#include <string>
#include <vector>

// Every command's --help, and the all-zero entry that ends an option table.
inline constexpr int kHelpOption = 'h';
inline constexpr option kHelpEntry = {"help", no_argument, nullptr, kHelpOption};
inline constexpr option kEndOfOptions = {nullptr, 0, nullptr, 0};

class CommandLine {
 public:
  // `long_options` ends with an all-zero entry, as getopt_long wants it.
  CommandLine(int argc, char** argv, const char* short_options, const option* long_options);

  // The next option's code; -1 when the options are over; '?' after a
  // mistake, which has been reported.
  int Next();
  const char* argument() const { return optarg; }
  // The command's name, for its messages.
  const char* command() const { return argv_[0]; }
  // What follows the options: the operands.
  std::vector<const char*> Operands() const;

 private:
  int argc_;
  char** argv_;
  const char* short_options_;
  const option* long_options_;
};

// Reports a mistake on the command line of `command` and gives kExitUsage.
int UsageError(const char* command, const std::string& message);

// A name as bytes made safe for a terminal: shown as UTF-8 as the program
// shows names, with control characters, which could move the cursor or
// recolour the screen, as '?'.
std::string Shown(const char* name);
