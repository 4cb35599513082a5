#pragma once
// What keeps a run on one file throughout: the file's identity and state as an
// open handle sees them, and an exclusive lock that keeps other runs away.
#include <cstdint>

#include "platform/kernel/file_calls.h"

struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;  // the last modification, in nanoseconds since 1970
  bool SameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file behind an open handle (fstat); false with errno.
bool StampOfFile(HFILE file, FileStamp* stamp);

// An exclusive lock on the whole file behind an open handle, taken without
// waiting: an open file description lock (F_OFD_SETLK), which every other open
// of the file sees, in this process or in another. It is held by a
// description of its own, so it lasts after the handle is closed, until
// UnlockFile. The handle must be open for writing.
using HLOCK = int;
inline constexpr HLOCK kNoLock = -1;
// kNoLock with errno: EAGAIN when another open of the file holds a lock on it.
HLOCK LockFile(HFILE file);
void UnlockFile(HLOCK lock);
