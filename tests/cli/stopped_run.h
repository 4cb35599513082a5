#pragma once
// velmar-cli stopped by a signal at a point of its run that the test chooses
// and not the clock: the test traces the program's system calls (ptrace), its
// helper threads' too, and looks at the file at each of them; at the first
// one after which the file's start no longer holds its former bytes (the
// rewrite's first write), the signal is sent while every thread of the
// program stands still. Killed there, the program leaves a file that is
// rewritten in part; asked to stop there, it stops at its next block, with
// most of the file still to rewrite.
#include <optional>
#include <string>
#include <vector>

// Runs velmar-cli with `args` in `directory`, its output thrown away, and
// sends it `signal` once the start of `file` has changed. The wait status of
// its end, or nothing when this system lets no process trace its child.
// Fails the test when the file's start never changed (the program was not
// caught while it rewrote the file).
std::optional<int> RunCliStoppedInItsRewrite(const std::vector<std::string>& args, const std::string& directory,
                                             const std::string& file, int signal);
