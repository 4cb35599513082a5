#pragma once
// The commands of velmar-cli. Each reads its own options and operands and
// gives the program's exit status.

inline constexpr int kExitOk = 0;      // every file went well
inline constexpr int kExitFailed = 1;  // a file failed or was skipped, or no key could be had
inline constexpr int kExitUsage = 2;   // the command line is wrong

struct Command {
  const char* name;
  const char* summary;  // one line of the overview, German
  // argv[0] is the command's name; the options and operands follow.
  int (*run)(int argc, char** argv);
};

int RunCrypt(int argc, char** argv);
int RunDecrypt(int argc, char** argv);
int RunStatus(int argc, char** argv);
int RunResume(int argc, char** argv);
int RunRecover(int argc, char** argv);
