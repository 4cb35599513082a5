#include "platform/kernel/file_placing.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/file_descriptors.h"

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
