/*
 * Works on files and directories by name, without the handle table and with no state shared
 * between calls. Removing, renaming and syncing a directory go through the fault seam, where a
 * test can fail or watch them; the other functions call the system directly. Removal and sync also
 * run inside WaitingForDisk, as both can take long.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/kernel/disk_wait.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_seam.h"

NameKind KindOfName(const char* path) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return NameKind::Missing;
  }
  struct stat st;
  // stat follows links, so a link to nothing is Missing, as is a name that cannot be examined.
  if (stat(path, &st) != 0) return NameKind::Missing;
  if (S_ISREG(st.st_mode)) return NameKind::RegularFile;
  if (S_ISDIR(st.st_mode)) return NameKind::Directory;
  return NameKind::Other;
}

bool NameExists(const char* path) { return KindOfName(path) != NameKind::Missing; }

// Removing a file of gigabytes frees all its blocks before it returns.
bool RemoveFile(const char* path) {
  return kernel_files::detail::WaitingForDisk([path] { return kernel_files::seam::Unlink(path); }) == 0;
}

bool RenameFile(const char* from, const char* to) { return kernel_files::seam::Rename(from, to) == 0; }

bool MakeDirectory(const char* path) {
  const std::string full = path;
  // "/a/b/c" is made as "/a", "/a/b", "/a/b/c": starting at 1 skips the root's slash, and npos
  // makes substr take the whole name.
  for (size_t slash = full.find('/', 1);; slash = full.find('/', slash + 1)) {
    const std::string part = full.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST above also passes for a file of that name, so what stands there is checked at the end.
  if (KindOfName(path) == NameKind::Directory) return true;
  errno = ENOTDIR;
  return false;
}

std::optional<std::vector<std::string>> NamesIn(const char* directory) {
  DIR* listing = opendir(directory);
  if (listing == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

bool SyncDirectoryOf(const char* name) {
  const std::string path = name;
  const size_t slash = path.find_last_of('/');
  // "x.dat" gives ".", "/x.dat" gives "/", "/a/x.dat" gives "/a".
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced =
      kernel_files::detail::WaitingForDisk([fd, &directory] { return kernel_files::seam::Fsync(fd, directory); }) == 0;
  // close may change errno, which must still tell why the sync failed.
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

std::optional<std::string> FullName(const char* name) {
  std::string full = name;
  if (full.empty() || full[0] != '/') {
    char* directory = getcwd(nullptr, 0);
    if (directory == nullptr) return std::nullopt;
    // Only the root is one character long; it already ends in the slash that other directories
    // need.
    full = std::string(directory) + (directory[1] == '\0' ? "" : "/") + full;
    std::free(directory);
  }
  // Refusing a length of exactly kMaxPath leaves room for the terminating null.
  if (full.size() >= kMaxPath) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return full;
}
