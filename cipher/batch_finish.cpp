#include "cipher/batch_finish.h"

#include <map>
#include <set>
#include <string>

#include "cipher/run_finish.h"
#include "cipher/run_result.h"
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

// Opens the run's file when its name still names the recorded file, with its
// recorded size, and takes its lock; HFILE_ERROR when it is not the run's, or
// when another run (or none, on a file system without locks) holds it.
HFILE OpenTheFile(const RunRecord& run, HLOCK* lock) {
  const HFILE file = _lopen(run.file.c_str(), OF_READWRITE);
  if (file == HFILE_ERROR) return HFILE_ERROR;
  FileIdentity opened;
  if (IdentityOfFile(file, &opened) && opened.SameFile(run.identity) && opened.size == run.identity.size &&
      (*lock = LockFile(file)) != kNoLock)
    return file;
  _lclose(file);
  return HFILE_ERROR;
}

// Whether the file, made durable first, reads whole as the run's result.
bool IsWhole(HFILE file, const RunRecord& run) {
  return SyncFile(file) == 0 && transform_run::ReadsBackAs(file, run.identity.size, run.result);
}

// What the runs let go of together end with: the removals of their copies
// made durable, each directory once, before the records that name the copies
// go, one write for each record; then the locks go.
void EndTogether(const std::set<std::string>& removed_copies, const std::vector<RunRecord>& ended,
                 const std::vector<HLOCK>& locks) {
  std::set<std::string> synced;
  for (const std::string& copy : removed_copies) {
    const std::string directory = copy.substr(0, copy.find_last_of('/') + 1);
    if (synced.insert(directory).second) SyncDirectoryOf(copy.c_str());
  }
  std::map<std::string, std::vector<RunRecord>> by_record;
  for (const RunRecord& run : ended) by_record[run.record].push_back(run);
  for (const auto& [record, runs] : by_record) RemoveRunRecord(runs);
  for (const HLOCK lock : locks) UnlockFile(lock);
}

}  // namespace

std::vector<bool> SettleRuns(const std::vector<RunRecord>& runs) {
  std::vector<bool> settled(runs.size(), false);
  std::vector<HLOCK> locks;
  std::set<std::string> removed;
  std::vector<RunRecord> ended;
  for (size_t i = 0; i < runs.size(); ++i) {
    const RunRecord& run = runs[i];
    if (run.result.empty() || StandingOf(run) != RunStanding::ToFinish) continue;
    bool copy_named = false;
    const HLOCK copy_lock = LockTheCopy(run, &copy_named);
    if (copy_lock == kNoLock) continue;
    locks.push_back(copy_lock);
    HLOCK file_lock = kNoLock;
    const HFILE file = OpenTheFile(run, &file_lock);
    if (file == HFILE_ERROR) continue;
    locks.push_back(file_lock);
    const bool whole = IsWhole(file, run);
    _lclose(file);
    // The copy is checked again under its lock: only the run's own goes.
    if (!whole || StandingOf(run) != RunStanding::ToFinish || !RemoveFile(run.intermediate.c_str())) continue;
    removed.insert(run.intermediate);
    ended.push_back(run);
    settled[i] = true;
  }
  EndTogether(removed, ended, locks);
  return settled;
}

std::vector<bool> ClearRuns(const std::vector<RunRecord>& runs) {
  std::vector<bool> cleared(runs.size(), false);
  std::vector<HLOCK> locks;
  std::set<std::string> directories;
  std::vector<RunRecord> ended;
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
    ended.push_back(run);
    cleared[i] = true;
  }
  EndTogether(directories, ended, locks);
  return cleared;
}
