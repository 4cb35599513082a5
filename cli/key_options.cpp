#include "cli/key_options.h"

#include <string>

int NextOption(CommandLine& line, KeySource& source) {
  for (;;) {
    const int code = line.Next();
    if (code != kKeyFileOption && code != kKeyFdOption) return code;
    std::string error;
    if (!TakeKeyOption(code, line.argument(), source, error)) {
      UsageError(line.command(), error);
      return '?';
    }
  }
}
