/*
 * Wraps the POSIX file calls so that chosen ones can be made to fail or come up short. Each
 * wrapper asks Check first, which goes on to Consult only while a fault is armed or an observer is
 * set, and the verdict decides how the wrapper goes on. Inject, Observe and Clear change the one
 * shared Seam under its mutex.
 */
#include "platform/kernel/file_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/kernel/file_seam.h"

namespace {

using kernel_files::faults::Call;

struct ArmedFault {
  kernel_files::faults::Fault fault;
  int seen = 0;
  bool spent = false;
};

struct Seam {
  // Write-outs run on a thread of their own: a call there and one on the
  // program's thread consult the seam one after the other. Recursive, so
  // that an observer may use the file calls itself.
  std::recursive_mutex mutex;
  // Atomic because Check reads it without the mutex, so that calls take no lock while nothing is
  // armed or observed.
  std::atomic<bool> active = false;  // any fault armed or an observer set
  std::vector<ArmedFault> faults;
  kernel_files::faults::Observer observer;
  int strikes = 0;
};

Seam& TheSeam() {
  static Seam seam;
  return seam;
}

std::string_view LastComponent(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

enum class Verdict : unsigned char { Go, Fail, Short };

// Whether an armed fault strikes this call; sets errno for a failing one.
Verdict Consult(Call call, const std::string& name) {
  Seam& seam = TheSeam();
  std::lock_guard lock(seam.mutex);
  if (seam.observer) seam.observer(call, name);
  for (ArmedFault& armed : seam.faults) {
    const kernel_files::faults::Fault& fault = armed.fault;
    if (armed.spent || fault.call != call) continue;
    if (!fault.file.empty() && LastComponent(name) != fault.file) continue;
    // Only matching calls are counted: with passes at 2 the first two go through and the third is
    // struck. A lasting fault can then strike every later match; another is spent after one.
    if (armed.seen++ < fault.passes) continue;
    if (!fault.lasting) armed.spent = true;
    ++seam.strikes;
    // Only Pread and Pwrite act on Short; the other wrappers make their call as usual, though the
    // strike has been counted.
    if (fault.error == 0) return Verdict::Short;
    errno = fault.error;
    return Verdict::Fail;
  }
  return Verdict::Go;
}

Verdict Check(Call call, const std::string& name) { return TheSeam().active ? Consult(call, name) : Verdict::Go; }

// At least 1, since a read of 0 bytes would look like the end of the file: 5 becomes 2, 1 stays 1.
size_t Shortened(size_t count) { return std::max<size_t>(1, count / 2); }

}  // namespace

namespace kernel_files::seam {

int Open(Call call, const std::string& name, int flags, mode_t mode) {
  // Asked once, outside the loop, so retries after a real EINTR do not count as calls, and an
  // injected EINTR goes to the caller.
  if (Check(call, name) == Verdict::Fail) return -1;
  int fd;
  do fd = open(name.c_str(), flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t Pread(int fd, const std::string& name, void* data, size_t count, int64_t offset) {
  const Verdict verdict = Check(Call::Read, name);
  if (verdict == Verdict::Fail) return -1;
  if (verdict == Verdict::Short) count = Shortened(count);
  return pread(fd, data, count, offset);
}

ssize_t Pwrite(int fd, const std::string& name, const void* data, size_t count, int64_t offset) {
  const Verdict verdict = Check(Call::Write, name);
  if (verdict == Verdict::Fail) return -1;
  if (verdict == Verdict::Short) count = Shortened(count);
  return pwrite(fd, data, count, offset);
}

int Fsync(int fd, const std::string& name) {
  if (Check(Call::Sync, name) == Verdict::Fail) return -1;
  return fsync(fd);
}

int Syncfs(int fd, const std::string& name) {
  if (Check(Call::SyncFileSystem, name) == Verdict::Fail) return -1;
  return syncfs(fd);
}

int Close(int fd, const std::string& name) {
  const bool fail = Check(Call::Close, name) == Verdict::Fail;
  const int saved = errno;
  // The descriptor is closed even when a failure is injected, so that none leaks; the injected
  // errno is kept aside because close may overwrite it.
  const int result = close(fd);
  if (fail) {
    errno = saved;
    return -1;
  }
  return result;
}

int Unlink(const std::string& name) {
  if (Check(Call::Remove, name) == Verdict::Fail) return -1;
  return unlink(name.c_str());
}

int Rename(const std::string& from, const std::string& to) {
  // Only the old name is matched against the faults.
  if (Check(Call::Rename, from) == Verdict::Fail) return -1;
  return rename(from.c_str(), to.c_str());
}

}  // namespace kernel_files::seam

namespace kernel_files::faults {

void Inject(const Fault& fault) {
  Seam& seam = TheSeam();
  std::lock_guard lock(seam.mutex);
  seam.faults.push_back({fault});
  seam.active = true;
}

void Clear() {
  Seam& seam = TheSeam();
  std::lock_guard lock(seam.mutex);
  seam.faults.clear();
  seam.observer = nullptr;
  seam.strikes = 0;
  seam.active = false;
}

int Strikes() {
  Seam& seam = TheSeam();
  std::lock_guard lock(seam.mutex);
  return seam.strikes;
}

void Observe(Observer observer) {
  Seam& seam = TheSeam();
  std::lock_guard lock(seam.mutex);
  seam.observer = std::move(observer);
  // Removing the observer leaves the seam active while the list holds a fault, a spent one
  // included.
  seam.active = !seam.faults.empty() || static_cast<bool>(seam.observer);
}

}  // namespace kernel_files::faults
