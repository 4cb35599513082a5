#include "platform/kernel/file_placing.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/kernel/file_descriptors.h"

namespace {

// The name under which the kernel opens and links the file of a descriptor
// again, also when the file has no name of its own.
std::string DescriptorName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

bool SetFileMode(HFILE file, mode_t mode) {
  const int fd = kernel_files::detail::DescriptorOf(file);
  return fd >= 0 && fchmod(fd, mode) == 0;
}

bool RenameToNewName(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // EINVAL: a file system without the flag (some network and FUSE ones).
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from, to) != 0) return false;
  // The file has both names now; the new one is what counts.
  (void)unlink(from);
  return true;
}

HFILE CreateUnnamedFile(const char* directory) {
  // Without /proc the file could be made but never named.
  if (access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return HFILE_ERROR;
  }
  // Not O_EXCL: that would forbid the name it is to get.
  const int fd = open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // EISDIR: a kernel that does not know the flag; EINVAL, ENOENT: a file
    // system that has no such files.
    if (errno == EISDIR || errno == EINVAL || errno == ENOENT) errno = EOPNOTSUPP;
    return HFILE_ERROR;
  }
  // The handle, with its buffer, opens the same file through its descriptor.
  const HFILE file = _lopen(DescriptorName(fd).c_str(), OF_READWRITE);
  const int error = errno;
  close(fd);
  errno = error;
  return file;
}

bool NameUnnamedFile(HFILE file, const char* to) {
  const int fd = kernel_files::detail::DescriptorOf(file);
  return fd >= 0 && linkat(AT_FDCWD, DescriptorName(fd).c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0;
}
