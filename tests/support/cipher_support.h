#pragma once
// Helpers of the cipher tests: a scratch directory that is also the current
// directory, files as byte vectors, the key, and a child process for faults
// that need a private mount namespace.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cipher_test {

// A fresh directory made with mkdtemp and made the current directory for its
// lifetime, and beside it a fresh state directory (XDG_STATE_HOME) for the
// records of runs; the former current directory and state directory come
// back and both directories are removed when it goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string Name(const std::string& leaf) const { return (path_ / leaf).string(); }
  // The names in the directory, sorted.
  std::vector<std::string> Entries() const;
  // XDG_STATE_HOME while it lasts.
  const std::filesystem::path& state() const { return state_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path state_;
  std::filesystem::path previous_;
  std::optional<std::string> previous_state_;
};

// A fresh directory made with mkdtemp under TMPDIR (or /tmp).
std::filesystem::path MakeTempDir(const std::string& prefix);

std::vector<uint8_t> ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
// Deterministic bytes of every value, from a seed.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed);

// The last component of a name, as the fault seam's faults match it.
std::string Leaf(const std::string& name);

// Puts the key into KeyBuffer, as the dialog does.
void SetKey(const std::string& key);

struct FileIdentity {
  dev_t device;
  ino_t inode;
  mode_t mode;
  uid_t owner;
  gid_t group;
  nlink_t links;
  off_t size;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& name);

// Runs `body` in a forked child and gives the bytes it sends back, or nothing
// when it died. The child may use the pipe through Send().
std::optional<std::string> RunInChild(const std::function<void()>& body);
void Send(const void* data, size_t size);

// In a child: a private mount namespace in which this process may mount
// (as root, or as root of a new user namespace). False when the machine does
// not allow one.
bool EnterPrivateMounts();

// The soft and hard core-file limits of a running process, as /proc tells
// them ("0 0", "unlimited unlimited"); empty when they cannot be read.
std::string CoreLimitOf(pid_t pid);

// The kernel's core pattern when a crash's core file would not be written
// into the crashed program's working directory (a pipe to a collector, a
// directory of its own, or none), where a test could look for it; empty
// when it would be.
std::string CorePatternElsewhere();

}  // namespace cipher_test
