#include "cli/file_report.h"

#include <cstdio>

#include "cli/command.h"

void FileReport::Say(std::FILE* stream, const std::string& shown, const std::string& what) {
  std::fprintf(stream, "%s: %s\n", shown.c_str(), what.c_str());
  // Line by line, so that a script that reads both streams sees them in order.
  std::fflush(stream);
}

void FileReport::Done(const std::string& shown, const std::string& what) {
  if (!quiet()) Say(data_on_stdout_ ? stderr : stdout, shown, what);
}

void FileReport::Detail(const std::string& shown, const std::string& what) {
  if (verbose()) Say(data_on_stdout_ ? stderr : stdout, shown, what);
}

void FileReport::Failed(const std::string& shown, const std::string& what) {
  Say(stderr, shown, what);
  failed_ = true;
}

int FileReport::status() const { return failed_ ? kExitFailed : kExitOk; }
