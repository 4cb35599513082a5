#include "frontend/file_precheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

TransformResult Failure(TransformStep step, int error) {
  TransformResult result;
  result.failed_step = step;
  result.error = error;
  return result;
}

// Whether another open of the file holds the lock a run takes. Asking opens
// the file for reading only, and never blocks on a FIFO or a device.
bool HeldByAnotherRun(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace

std::optional<TransformResult> ObviousFailureOf(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return Failure(TransformStep::CheckFile, errno);
  if (S_ISDIR(status.st_mode)) return Failure(TransformStep::CheckFile, EISDIR);
  if (!S_ISREG(status.st_mode)) return Failure(TransformStep::CheckFile, 0);
  if (faccessat(AT_FDCWD, path, R_OK | W_OK, AT_EACCESS) != 0) return Failure(TransformStep::OpenSource, errno);
  if (HeldByAnotherRun(path)) return Failure(TransformStep::Locked, EAGAIN);
  return std::nullopt;
}
