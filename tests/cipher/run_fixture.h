#pragma once
// What the tests of a run's safety share: a file of several write-outs in a
// scratch directory with a state directory of its own, what the run makes of
// it, child processes that run the transform and talk to the test through
// pipes, and calls of the fault seam to act before.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/file_faults.h"
#include "tests/support/cipher_support.h"

namespace run_test {

namespace faults = kernel_files::faults;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

inline constexpr char kKey[] =
    "Schl\xFC"
    "ssel";

void Append(const std::string& name, const Bytes& bytes);

// Calls `action` once, before the n-th (from 1) system call of this kind on
// the file whose last component is `file`.
void AtCall(faults::Call call, const std::string& file, int n, const std::function<void()>& action);

// A forked child's end: its exit status or signal, and what it sent.
struct ChildEnd {
  bool exited = false;
  int code = -1;  // exit code, or the signal that ended it
  std::string sent;
};

// Runs `body` in a child, whose `to_parent` descriptor reaches `watch` in the
// parent, which may answer through `to_child`; then waits for it.
ChildEnd Child(const std::function<void(int to_parent, int from_parent)>& body,
               const std::function<void(pid_t child, int from_child, int to_child)>& watch = {});

void Say(int fd, char what);
char Hear(int fd);

// Runs a program (argv[0] found on the PATH) to its end; its exit status.
int RunProgram(const std::vector<std::string>& argv);

class RunSafety : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Bytes Transformed(const Bytes& plain, const std::string& key = kKey) const;
  // The intermediate file as stage 1 makes it of plain_ with `key`.
  Bytes StageOneCopy(const std::string& key = kKey) const;
  // The names in the state directory.
  Strings Records() const;
  // Runs the transform of data.bin with the key in a child that kills itself
  // with SIGKILL before its n-th call of this kind on this file.
  void KilledAt(faults::Call call, const std::string& file, int n, const std::string& key = kKey);

  cipher_test::ScratchDir dir_;
  Bytes plain_;
};

}  // namespace run_test
