#pragma once
// Inside the cipher: the file systems that the files of a batch lie on, each
// opened once, so that one sync of a file system as a whole makes a step of
// the batch durable for all its files (file_system_sync.h). A file system
// that cannot be synced so is noted, and its files are synced one by one.
#include <cstdint>
#include <map>
#include <set>

#include "platform/kernel/file_system_sync.h"

class BatchFileSystems {
 public:
  BatchFileSystems() = default;
  ~BatchFileSystems();
  BatchFileSystems(const BatchFileSystems&) = delete;
  BatchFileSystems& operator=(const BatchFileSystems&) = delete;

  // Notes the file system of a file on `device` whose directory is
  // `directory`, opening it the first time; from then on it reports every
  // failed write-out on it.
  void Add(uint64_t device, const char* directory);
  // Whether the file system on `device`, noted before, is synced as a whole.
  bool SyncsWhole(uint64_t device) const;
  // Syncs each of the devices' file systems that is synced as a whole; the
  // errno of each that failed, by device.
  std::map<uint64_t, int> Sync(const std::set<uint64_t>& devices) const;

 private:
  std::map<uint64_t, HFILESYSTEM> systems_;  // kNoFileSystem: synced file by file
};
