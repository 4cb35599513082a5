#pragma once
// Who a file is, beyond its name: what a program that keeps a file's name for
// later (a record of a run) compares before it trusts the name again. Device
// and inode alone are not enough for that, since a file system gives a freed
// inode number to the next file it makes; the birth time tells the two apart.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/kernel/file_calls.h"

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t born_ns = 0;  // the birth time in nanoseconds since 1970; 0 where the file system keeps none
  int64_t size = 0;
  int64_t modified_ns = 0;  // the last modification
  uint32_t mode = 0;        // type and permission bits, as st_mode
  uint32_t owner = 0;

  bool operator==(const FileIdentity&) const = default;
  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && born_ns == other.born_ns;
  }
  bool IsRegularFile() const { return S_ISREG(mode); }
  bool IsDirectory() const { return S_ISDIR(mode); }
  // Owned by the process's user and writable by no one else.
  bool PrivateToUser() const;
};

// The identity of the file behind an open handle; false with errno.
bool IdentityOfFile(HFILE file, FileIdentity* identity);

// The identity of what a name refers to. A symbolic link is not followed
// unless asked, so that a link where a file was is seen as the link. False
// with errno (ENOENT when nothing has the name).
bool IdentityOfName(const char* path, FileIdentity* identity, bool follow_links = false);

// The kernel's number for the time since the machine was started: another
// one means that the machine was started again (a power loss, perhaps) since
// it was read. Empty when it cannot be read.
std::string BootNumber();

// The full name of the directory that holds the file a name refers to, every
// symbolic link resolved, the last one included: where a file beside it lies
// on the same file system. Nothing (with errno) when the name cannot be
// resolved.
std::optional<std::string> DirectoryOfFile(const char* path);
