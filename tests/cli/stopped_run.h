#pragma once
// velmar-cli stopped at a point of its run that the test chooses and not the
// clock: the test traces the program's system calls (ptrace), its helper
// threads' too, and looks at the file at each of them; at the first one after
// which the file's start no longer holds its former bytes (the rewrite's first
// write), the test acts while every thread of the program stands still: a
// signal sent there, or another program's doing, meets the run with the file
// rewritten in part and most of it still to rewrite.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs velmar-cli with `args` in `directory`, its output thrown away, and
// calls `act` with its process id once the start of `file` has changed; the
// program goes on when `act` returns. The wait status of its end, or nothing
// when this system lets no process trace its child. Fails the test when the
// file's start never changed (the program was not caught while it rewrote the
// file).
std::optional<int> RunCliActingInItsRewrite(const std::vector<std::string>& args, const std::string& directory,
                                            const std::string& file, const std::function<void(pid_t program)>& act);
