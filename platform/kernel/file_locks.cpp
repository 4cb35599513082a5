#include "platform/kernel/file_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/disk_wait.h"
#include "platform/kernel/file_descriptors.h"

bool StampOfFile(HFILE file, FileStamp* stamp) {
  const int fd = kernel_files::detail::DescriptorOf(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  stamp->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

HLOCK LockFile(HFILE file) {
  const int fd = kernel_files::detail::DescriptorOf(file);
  if (fd < 0) return kNoLock;
  // A duplicate shares the handle's open file description, which holds the
  // lock; the description lives on in it when the handle is closed.
  const int holder = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (holder < 0) return kNoLock;
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(holder, F_OFD_SETLK, &whole) != 0) {
    const int error = errno == EACCES ? EAGAIN : errno;
    close(holder);
    errno = error;
    return kNoLock;
  }
  return holder;
}

void UnlockFile(HLOCK lock) {
  // The last descriptor of the description: the lock goes with it, and so do
  // the pages of a file of gigabytes removed meanwhile, which can take a while.
  if (lock >= 0) kernel_files::detail::WaitingForDisk([lock] { return close(lock); });
}
