#pragma once
// velmar-cli stopped at a point of its run that the test chooses and not the
// clock: the test traces the program's system calls (ptrace), its helper
// threads' too, and looks at the file at each of them; at the first one after
// which the file's start no longer holds its former bytes (the rewrite's first
// write), the test acts while every thread of the program stands still: a
// signal sent there, or another program's doing, meets the run with the file
// rewritten in part and most of it still to rewrite.
#include <sys/types.h>

#include <array>
#include <cstdint>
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

// The same, acting at the moment the program is about to open the file
// `name` (as it names it) for reading and writing, which a transform in place
// does first: another program's doing then meets the open and nothing else.
std::optional<int> RunCliActingAtItsOpen(const std::vector<std::string>& args, const std::string& directory,
                                         const std::string& name, const std::function<void(pid_t program)>& act);

// A system call that a thread of the traced program is about to make.
struct CallEntry {
  pid_t thread = 0;
  uint64_t number = 0;  // SYS_...
  std::array<uint64_t, 6> args{};
};

// The file a descriptor of the thread's process stands for, as /proc shows it.
std::string DescriptorTarget(pid_t thread, uint64_t fd);

// The same, acting at the first system call for which `due` holds, before
// the program makes it.
std::optional<int> RunCliActingAtACall(const std::vector<std::string>& args, const std::string& directory,
                                       const std::function<bool(const CallEntry& call)>& due,
                                       const std::function<void(pid_t program)>& act);
