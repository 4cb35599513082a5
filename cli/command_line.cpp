#include "cli/command_line.h"

#include <cstdio>
#include <cstring>

#include "cipher/transform_report.h"
#include "cli/command.h"

CommandLine::CommandLine(int argc, char** argv, const char* short_options, const option* long_options)
    : argc_(argc), argv_(argv), short_options_(short_options), long_options_(long_options) {
  optind = 0;  // a fresh start, also after an earlier command line
  opterr = 0;  // the messages are ours
}

namespace {

// The option as the user gave it, without its value: whatever follows "=" in
// "--key=..." may be a secret and is never repeated.
std::string GivenOption(const char* word, int short_code) {
  if (std::strncmp(word, "--", 2) == 0) return Shown(std::string(word, std::strcspn(word, "=")).c_str());
  return std::string("-") + static_cast<char>(short_code);
}

}  // namespace

int CommandLine::Next() {
  // A leading ':' makes a missing argument ':' rather than '?'.
  const std::string options = std::string(":") + short_options_;
  const int code = getopt_long(argc_, argv_, options.c_str(), long_options_, nullptr);
  if (code == '?') {
    const char* word = argv_[optind - 1];
    const std::string given = GivenOption(word, optopt);
    bool takes_no_value = false;
    for (const option* o = long_options_; o->name != nullptr; ++o)
      takes_no_value |= o->has_arg == no_argument && given == std::string("--") + o->name;
    UsageError(argv_[0], takes_no_value && std::strchr(word, '=') != nullptr
                             ? "die Option \"" + given + "\" nimmt keinen Wert"
                             : "unbekannte Option \"" + given + "\"");
  } else if (code == ':') {
    UsageError(argv_[0], "die Option \"" + GivenOption(argv_[optind - 1], optopt) + "\" braucht einen Wert");
    return '?';
  }
  return code;
}

std::vector<const char*> CommandLine::Operands() const { return {argv_ + optind, argv_ + argc_}; }

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "velmar-cli %s: %s\nHilfe: velmar-cli %s --help\n", command, message.c_str(), command);
  return kExitUsage;
}

std::string Shown(const char* name) {
  std::string shown = DisplayName(name);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}
