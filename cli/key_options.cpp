#include "cli/key_options.h"

#include <string>

#include "cli/command.h"

int TakeKeySource(const CommandLine& line, int code, KeySource& source) {
  std::string error;
  if (TakeKeyOption(code, line.argument(), source, error)) return kExitOk;
  return UsageError(line.command(), error);
}
