/*
 * Holds one handle per device, so a batch syncs each file system once; a device not added before
 * Sync is skipped without an error.
 */
#include "cipher/batch_file_systems.h"

#include <cerrno>

BatchFileSystems::~BatchFileSystems() {
  for (const auto& [device, file_system] : systems_) CloseFileSystem(file_system);
}

void BatchFileSystems::Add(uint64_t device, const char* directory) {
  // A failed open is stored too, as kNoFileSystem, and not tried again.
  if (!systems_.contains(device)) systems_[device] = OpenFileSystem(directory);
}

bool BatchFileSystems::SyncsWhole(uint64_t device) const {
  const auto found = systems_.find(device);
  return found != systems_.end() && found->second != kNoFileSystem;
}

std::map<uint64_t, int> BatchFileSystems::Sync(const std::set<uint64_t>& devices) const {
  std::map<uint64_t, int> failed;
  for (const uint64_t device : devices) {
    // A skipped device gets no entry either, so callers ask SyncsWhole as well.
    if (SyncsWhole(device) && !SyncFileSystem(systems_.at(device))) failed[device] = errno;
  }
  return failed;
}
