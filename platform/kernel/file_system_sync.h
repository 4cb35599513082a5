#pragma once
// Making many files durable at once: one sync of the whole file system that
// holds them (syncfs) instead of one sync of each file and of each directory.
// Only where that sync is known to leave everything written on the file
// system durable, down to the disk's own cache: the journalling file systems
// of Linux, whose sync of the file system commits their journal with a flush
// of the disk. Elsewhere (FAT, network and FUSE file systems, which may sync
// less or nothing for the whole file system) the caller syncs each file.
#include "platform/kernel/file_calls.h"

using HFILESYSTEM = int;
inline constexpr HFILESYSTEM kNoFileSystem = -1;

// Opens the file system that holds the directory `directory`, for
// SyncFileSystem; kNoFileSystem with errno, EOPNOTSUPP for a file system whose
// own sync is not known to be enough. A failed write-out on the file system
// from now on, of any file, is reported by the next SyncFileSystem.
HFILESYSTEM OpenFileSystem(const char* directory);

// Makes the contents and the names of every file on the file system durable;
// false with errno when that, or any write-out since OpenFileSystem or the
// last SyncFileSystem, failed.
bool SyncFileSystem(HFILESYSTEM file_system);

void CloseFileSystem(HFILESYSTEM file_system);
