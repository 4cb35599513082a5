/*
 * Fills a FileIdentity through Identify, whether the file is given by an open handle or by a name,
 * and answers two questions beside it: which start of the machine this is, and which directory
 * really holds a file. Only the boot number is kept between calls; everything else is asked of the
 * system afresh.
 */
#include "platform/kernel/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/kernel/file_descriptors.h"

namespace {

int64_t Nanoseconds(const statx_timestamp& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + static_cast<int64_t>(time.tv_nsec);
}

bool Identify(int directory, const char* path, int flags, FileIdentity* identity) {
  struct statx st;
  // When statx fails, *identity keeps its former contents.
  if (statx(directory, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  identity->device = makedev(st.stx_dev_major, st.stx_dev_minor);
  identity->inode = st.stx_ino;
  // A cleared mask bit means that the file system gave no birth time; with 0 on both sides
  // SameFile rests on device and inode alone.
  identity->born_ns = (st.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(st.stx_btime) : 0;
  identity->size = static_cast<int64_t>(st.stx_size);
  identity->modified_ns = Nanoseconds(st.stx_mtime);
  identity->mode = st.stx_mode;
  identity->owner = st.stx_uid;
  return true;
}

std::string ReadBootNumber() {
  const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[64];
  const ssize_t got = read(fd, text, sizeof text);
  close(fd);
  std::string number(text, got > 0 ? static_cast<size_t>(got) : 0);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  return number;
}

}  // namespace

bool FileIdentity::PrivateToUser() const { return owner == geteuid() && (mode & (S_IWGRP | S_IWOTH)) == 0; }

bool IdentityOfFile(HFILE file, FileIdentity* identity) {
  const int fd = kernel_files::detail::DescriptorOf(file);
  // AT_EMPTY_PATH asks about the descriptor itself, so a file renamed or without a name is still
  // identified.
  return fd >= 0 && Identify(fd, "", AT_EMPTY_PATH, identity);
}

bool IdentityOfName(const char* path, FileIdentity* identity, bool follow_links) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return false;
  }
  return Identify(AT_FDCWD, path, follow_links ? 0 : AT_SYMLINK_NOFOLLOW, identity);
}

std::string BootNumber() {
  // No process outlives a start of the machine: once read, the number stands
  // for the process's life. A batch asks it for every file.
  static const std::string read_once = ReadBootNumber();
  // A failed first read is not final: each later call then tries again.
  return read_once.empty() ? ReadBootNumber() : read_once;
}

std::optional<std::string> DirectoryOfFile(const char* path) {
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string full = resolved;
  std::free(resolved);
  const size_t slash = full.find_last_of('/');
  // realpath gives an absolute name, so a slash is found: "/a/b.dat" gives "/a", "/b.dat" gives
  // "/".
  return slash == 0 ? std::string("/") : full.substr(0, slash);
}
