/*
 * Lists a directory and makes it the current one, working through a single open descriptor.
 * EnterDirectory opens the path, List sorts the entries into files and subdirectories by KindOf,
 * and only a complete listing leads to the change of directory.
 */
#include "platform/classlib/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/classlib/file_pattern.h"

namespace {

enum class Kind { Directory, File, Other };

// The type in the entry usually saves a stat; DT_UNKNOWN comes from file systems that do not
// supply it.
Kind KindOf(int directory_fd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return Kind::Directory;
  if (entry.d_type == DT_REG) return Kind::File;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return Kind::Other;
  // A link counts as what it points to; a dangling one is left out.
  struct stat info;
  if (fstatat(directory_fd, entry.d_name, &info, 0) != 0) return Kind::Other;
  if (S_ISDIR(info.st_mode)) return Kind::Directory;
  return S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
}

// At the root, \"..\" leads back to the same directory, so device and inode agree. If either stat
// fails, the directory counts as having a parent.
bool IsRoot(int directory_fd) {
  struct stat self, parent;
  return fstat(directory_fd, &self) == 0 && fstatat(directory_fd, "..", &parent, 0) == 0 &&
         self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
}

std::optional<DirectoryListing> List(int directory_fd, std::string_view pattern) {
  // closedir closes the descriptor it was given, so it gets a duplicate; the original is still
  // needed for fstatat, IsRoot and the caller's fchdir.
  int list_fd = fcntl(directory_fd, F_DUPFD_CLOEXEC, 0);
  if (list_fd < 0) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(list_fd), closedir);
  if (!dir) {
    // A failed fdopendir has not taken over the descriptor.
    close(list_fd);
    return std::nullopt;
  }
  DirectoryListing listing;
  for (;;) {
    // readdir returns nullptr both at the end and on failure, and only errno tells them apart. It
    // is reset each time because calls in between may set it.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::nullopt;
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    switch (KindOf(directory_fd, *entry)) {
      case Kind::Directory:
        // Hidden directories are left out whatever the pattern, while hidden files are left to
        // MatchesPattern.
        if (name.front() != '.') listing.directories.push_back(std::move(name));
        break;
      case Kind::File:
        if (MatchesPattern(name, pattern)) listing.files.push_back(std::move(name));
        break;
      case Kind::Other:
        break;
    }
  }
  listing.has_parent = !IsRoot(directory_fd);
  return listing;
}

}  // namespace

std::optional<DirectoryListing> EnterDirectory(std::string_view path, std::string_view pattern) {
  const std::string name(path.empty() ? std::string_view(".") : path);
  int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Listed before it is entered, so that a directory that cannot be listed is not entered either.
  std::optional<DirectoryListing> listing = List(fd, pattern);
  // Using the same descriptor ensures that the directory entered is the one listed, even if the
  // path was renamed meanwhile.
  if (listing && fchdir(fd) != 0) listing.reset();
  close(fd);
  return listing;
}

std::string CurrentDirectoryText() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), std::free);
  return cwd ? std::string(cwd.get()) : "?";
}
