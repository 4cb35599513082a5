#pragma once
// The key's sources that every command with a key offers, --key-file and
// --key-fd: their entries of an option table, their lines of the help and how
// they are taken, written once for all commands.
#include <getopt.h>

#include "cli/command_line.h"
#include "cli/key_input.h"
#include "cli/option_help.h"

inline constexpr option kKeyFileEntry = {"key-file", required_argument, nullptr, kKeyFileOption};
inline constexpr option kKeyFdEntry = {"key-fd", required_argument, nullptr, kKeyFdOption};

inline constexpr OptionHelp kKeyFileHelp = {"--key-file DATEI", "den Schl\u00fcssel aus DATEI lesen"};
inline constexpr OptionHelp kKeyFdHelp = {"--key-fd N", "den Schl\u00fcssel aus dem offenen Dateideskriptor N lesen"};

// The next option of `line`, as CommandLine::Next gives it, with --key-file
// and --key-fd taken into `source` on the way: a command's loop sees only
// its own options. '?' after a mistake in a key option, which is reported.
int NextOption(CommandLine& line, KeySource& source);
