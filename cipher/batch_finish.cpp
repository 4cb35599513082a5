#include "cipher/batch_finish.h"

#include <map>
#include <set>
#include <string>

#include "cipher/run_finish.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_identity.h"
#include "platform/kernel/file_locks.h"

namespace {

// Takes the lock on the run's copy when the name still names it: a run that
// goes on holds it, and nothing of its copy is touched then. kNoLock with
// `held` false when the copy is not under its name.
HLOCK LockTheCopy(const RunRecord& run, bool* held) {
  *held = false;
  const HFILE copy = _lopen(run.intermediate.c_str(), OF_READWRITE);
  if (copy == HFILE_ERROR) return kNoLock;
  FileIdentity opened;
  HLOCK lock = kNoLock;
  if (IdentityOfFile(copy, &opened) && opened.SameFile(run.intermediate_identity)) {
    *held = true;
    lock = LockFile(copy);
  }
  _lclose(copy);
  return lock;
}

}  // namespace

std::vector<bool> ClearRuns(const std::vector<RunRecord>& runs) {
  std::vector<bool> cleared(runs.size(), false);
  std::vector<HLOCK> locks;
  std::set<std::string> directories;
  std::map<std::string, std::vector<RunRecord>> by_record;
  for (size_t i = 0; i < runs.size(); ++i) {
    const RunRecord& run = runs[i];
    const RunStanding standing = StandingOf(run);
    if (standing != RunStanding::Untouched && standing != RunStanding::CopyLost) continue;
    bool copy_named = false;
    const HLOCK lock = LockTheCopy(run, &copy_named);
    if (copy_named && lock == kNoLock) continue;
    if (lock != kNoLock) locks.push_back(lock);
    // A copy that is no longer as the run left it is another file now, and stays.
    if (StandingOf(run) == RunStanding::Untouched) {
      if (!RemoveFile(run.intermediate.c_str())) continue;
      directories.insert(run.intermediate);
    }
    by_record[run.record].push_back(run);
    cleared[i] = true;
  }
  // The removals are durable before the records that name the copies go.
  std::set<std::string> synced;
  for (const std::string& copy : directories) {
    const std::string directory = copy.substr(0, copy.find_last_of('/') + 1);
    if (synced.insert(directory).second) SyncDirectoryOf(copy.c_str());
  }
  for (const auto& [record, ended] : by_record) RemoveRunRecord(ended);
  for (const HLOCK lock : locks) UnlockFile(lock);
  return cleared;
}
