/*
 * Supplies the cipher tests with scratch directories, byte files, a key and forked children that
 * answer through a pipe. ScratchDir changes the current directory and XDG_STATE_HOME for the whole
 * process, so relative names given to ReadBytes and WriteBytes land inside it while it lives.
 * RunInChild sets child_pipe in the child only, and Send writes to it from there.
 * EnterPrivateMounts alters the calling process for good, which is why it belongs in such a child.
 */
#include "tests/support/cipher_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "cipher/keystream.h"

namespace cipher_test {

namespace {
// The pipe's write end in a child of RunInChild; it stays -1 in the parent.
int child_pipe = -1;

// Writes the text with a single write(), as the kernel requires for the id map files.
void WriteText(const char* name, const std::string& text) {
  const int fd = open(name, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
  close(fd);
}
}  // namespace

std::filesystem::path MakeTempDir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
  path_ = MakeTempDir("velmar-cipher");
  state_ = MakeTempDir("velmar-state");
  // Copied before the setenv below, which may invalidate the pointer from getenv.
  if (const char* state = std::getenv("XDG_STATE_HOME")) previous_state_ = state;
  setenv("XDG_STATE_HOME", state_.c_str(), 1);
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Leaves the directory before removing it; the error codes keep the destructor from throwing.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
  std::filesystem::remove_all(state_, ignored);
  if (previous_state_) {
    setenv("XDG_STATE_HOME", previous_state_->c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  // The standard fixes the output of mt19937, so a seed gives the same bytes everywhere.
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the whole name comes back.
std::string Leaf(const std::string& name) { return name.substr(name.find_last_of('/') + 1); }

void SetKey(const std::string& key) {
  // Clears what a longer earlier key left behind; at most 19 bytes are then copied.
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::memcpy(KeyBuffer, key.data(), std::min<size_t>(key.size(), 19));
}

FileIdentity IdentityOf(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + name);
  return {st.st_dev, st.st_ino, st.st_mode, st.st_uid, st.st_gid, st.st_nlink, st.st_size};
}

std::optional<std::string> RunInChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child_pipe = fds[1];
    body();
    // Skips the exit handlers and stdio buffers inherited from the parent.
    _exit(0);
  }
  // With this end open in the parent, the read loop would never see end of file. Reading comes
  // before waitpid because a child blocked on a full pipe could not exit.
  close(fds[1]);
  std::string received;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) received.append(chunk, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return received;
}

void Send(const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(child_pipe, bytes, size);
    // Status 3 makes RunInChild return nothing, so partial data is never taken for a result.
    if (n <= 0) _exit(3);
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

bool EnterPrivateMounts() {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) return false;
  } else {
    // Read before unshare: in the new namespace the ids are unmapped until the maps are written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // An unprivileged process may write gid_map only after setgroups is denied. A map line such as
    // "0 1000 1" makes outer user 1000 root inside.
    WriteText("/proc/self/setgroups", "deny");
    WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  // Nothing mounted here may reach the rest of the machine.
  return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::string CorePatternElsewhere() {
  std::ifstream pattern_file("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(pattern_file, pattern);
  if (pattern.empty()) return "(none)";
  // "core.%p" gives an empty result; a pattern with a pipe or a slash comes back as it is.
  return pattern[0] == '|' || pattern.find('/') != std::string::npos ? pattern : "";
}

std::string CoreLimitOf(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  constexpr std::string_view kLine = "Max core file size";
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with(kLine)) continue;
    std::istringstream fields(line.substr(kLine.size()));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
  }
  return "";
}

}  // namespace cipher_test
