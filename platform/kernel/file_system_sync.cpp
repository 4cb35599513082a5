#include "platform/kernel/file_system_sync.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>

#include "platform/kernel/disk_wait.h"
#include "platform/kernel/file_seam.h"

namespace {

// File systems whose sync of the whole file system commits their journal (or
// checkpoint, or transaction) with a flush of the disk's cache, as an fsync
// of each file would. tmpfs holds nothing durable, so its sync is as good as
// any.
constexpr unsigned long kWholeSyncs[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, F2FS_SUPER_MAGIC,
                                         TMPFS_MAGIC};

}  // namespace

HFILESYSTEM OpenFileSystem(const char* directory) {
  const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kNoFileSystem;
  struct statfs about;
  if (fstatfs(fd, &about) != 0 || std::find(std::begin(kWholeSyncs), std::end(kWholeSyncs),
                                            static_cast<unsigned long>(about.f_type)) == std::end(kWholeSyncs)) {
    const int error = errno;
    close(fd);
    errno = error == 0 ? EOPNOTSUPP : error;
    return kNoFileSystem;
  }
  return fd;
}

bool SyncFileSystem(HFILESYSTEM file_system) {
  // The seam knows the file system by the directory it was opened with.
  char directory[kMaxPath];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(file_system)).c_str(), directory, kMaxPath - 1);
  const std::string name(directory, length > 0 ? static_cast<size_t>(length) : 0);
  return kernel_files::detail::WaitingForDisk(
             [file_system, &name] { return kernel_files::seam::Syncfs(file_system, name); }) == 0;
}

void CloseFileSystem(HFILESYSTEM file_system) {
  if (file_system >= 0) close(file_system);
}
