#pragma once
// What crypt and decrypt say of each file: one line per name, German, and
// the exit status that follows from them. -q keeps only what went wrong, -v
// adds what is otherwise left unsaid.
#include <cstdint>
#include <cstdio>
#include <string>

enum class Verbosity : uint8_t { Quiet, Normal, Verbose };

class FileReport {
 public:
  // `data_on_stdout`: standard output carries the transformed bytes, so
  // every line goes to standard error.
  FileReport(Verbosity verbosity, bool data_on_stdout) : verbosity_(verbosity), data_on_stdout_(data_on_stdout) {}

  // A file done, or a second name of a file: on standard output; not with -q.
  void Done(const std::string& shown, const std::string& what);
  // Only with -v: a name left out of a directory, where a copy went.
  void Detail(const std::string& shown, const std::string& what);
  // A file skipped or failed: always, on standard error; the status becomes 1.
  void Failed(const std::string& shown, const std::string& what);

  bool quiet() const { return verbosity_ == Verbosity::Quiet; }
  bool verbose() const { return verbosity_ == Verbosity::Verbose; }
  int status() const;

 private:
  void Say(std::FILE* stream, const std::string& shown, const std::string& what);

  Verbosity verbosity_;
  bool data_on_stdout_;
  bool failed_ = false;
};
