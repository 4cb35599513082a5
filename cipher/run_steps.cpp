/*
 * Takes a run from the user's file name to a locked file, a locked intermediate file beside it
 * and, after stage 1, a second handle for the rewrite. The steps share `run` and the global file
 * handles; each notes a failure through Fail and returns, so the caller must check Failed()
 * between them. LookAtRecords is the exception: it accepts a Locked already noted and may replace
 * it with Intermediate. Records are judged only after OpenAndLock has taken the file's identity,
 * because they are matched by that identity.
 */
#include "cipher/run_steps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cipher/keystream.h"
#include "cipher/run_finish.h"
#include "platform/kernel/file_identity.h"
#include "platform/kernel/file_locks.h"

namespace transform_run {

namespace {

constexpr char kIntermediateName[] = "temp.dat";
// Further names tried, "temp1.dat" and on, when "temp.dat" is taken.
constexpr int kMoreIntermediateNames = 9999;

// Notes the record that makes the file unfit for a new run.
void FailFor(TransformStep step, const std::string& record, const std::string& recorded_file = "") {
  // The error is 0 because a record, not a failed call, is the cause; TakeOutcome passes both
  // names on to the result.
  Fail(step, 0);
  run.blocking_record = record;
  run.blocking_file = recorded_file;
}

// Whether the file lies in the state directory, among the records of runs:
// those are the program's own, no user's data.
bool LiesInStateDirectory(const std::string& file) {
  const std::optional<std::string> directory = DirectoryOfFile(file.c_str());
  FileIdentity holding, state;
  // Compares the directories' identities, not their spelling, so another path to the same
  // directory still matches. If either cannot be identified, the answer is no.
  return directory && IdentityOfName(directory->c_str(), &holding) &&
         IdentityOfName(RunRecordDirectory().c_str(), &state) && holding.SameFile(state);
}

}  // namespace

void TakeName(const char* path, char* path_copy) {
  // strnlen stops at kMaxPath, so an overlong name is not read further. A length of at most
  // kMaxPath - 1 leaves room for the terminator copied below.
  const size_t length = path == nullptr ? 0 : strnlen(path, kMaxPath);
  if (length == 0 || length >= kMaxPath) return Fail(TransformStep::CheckFile, length == 0 ? ENOENT : ENAMETOOLONG);
  std::memcpy(path_copy, path, length + 1);
}

void CheckKind(const char* path_copy) {
  switch (KindOfName(path_copy)) {
    case NameKind::RegularFile:
      break;
    case NameKind::Missing:
      return Fail(TransformStep::CheckFile);
    case NameKind::Directory:
      return Fail(TransformStep::CheckFile, EISDIR);
    case NameKind::Other:
      return Fail(TransformStep::CheckFile, EINVAL);
  }
  // Later steps use the full name: to find the directory for the intermediate file and to compare
  // with the names in records.
  const std::optional<std::string> full = FullName(path_copy);
  if (!full) return Fail(TransformStep::CheckFile);
  run.file = *full;
}

void OpenAndLock(const char* path_copy, const FileIdentity* expected) {
  SourceFile = _lopen(path_copy, OF_READWRITE);
  if (SourceFile == HFILE_ERROR) return Fail(TransformStep::OpenSource);
  if (expected != nullptr) {
    FileIdentity opened;
    if (!IdentityOfFile(SourceFile, &opened)) return Fail(TransformStep::ReadSource);
    if (opened.device != expected->device || opened.inode != expected->inode) return Fail(TransformStep::Changed, 0);
  }
  const bool locked = TakeLock(SourceFile, &run.lock);
  // Read even when the lock was refused: LookAtRecords needs this identity to tell another run's
  // intermediate file from a file that is merely locked.
  if (!IdentityOfFile(SourceFile, &run.identity)) return Fail(TransformStep::ReadSource);
  if (!locked && errno != EAGAIN) return Fail(TransformStep::OpenSource);
  if (!locked) Fail(TransformStep::Locked, EAGAIN);
}

// The lock is held: no run on the file goes on.
void LookAtRecords(const RecordedState& state) {
  // The intermediate file of a run going on is locked by it, too.
  for (const RunRecord& other : state.runs) {
    if (!other.intermediate_identity.SameFile(run.identity)) continue;
    // Said instead of Locked: the file is another run's copy, or a record
    // names it as its own copy.
    run.failed_step = TransformStep::None;
    return FailFor(TransformStep::Intermediate, other.record, other.identity.SameFile(run.identity) ? "" : other.file);
  }
  // A file still marked Locked stops here, so ClearRun below cannot take away the record and copy
  // of a run that is going on.
  if (Failed()) return;
  if (LiesInStateDirectory(run.file)) return Fail(TransformStep::StateFile, 0);
  // A record that cannot be read may be this file's.
  for (const RecordProblem& problem : state.problems) {
    if (!problem.file.empty() && problem.file == run.file)
      return FailFor(TransformStep::RecordUnusable, problem.record);
  }
  for (const RunRecord& recorded : state.runs) {
    if (!recorded.identity.SameFile(run.identity)) continue;
    const RunRecord earlier = RunAsFoundAt(recorded, run.file.c_str());
    const RunStanding standing = StandingOf(earlier);
    // Only these two standings let a new run start. The loop goes on after ClearRun, so several
    // records of one file are each judged.
    if (standing != RunStanding::Untouched && standing != RunStanding::CopyLost)
      return FailFor(TransformStep::Unfinished, earlier.record);
    ClearRun(earlier);
  }
}

void CreateIntermediate(int* tried) {
  const std::optional<std::string> directory = DirectoryOfFile(run.file.c_str());
  // sizeof counts the terminator, so 14 bytes are reserved for the longest name tried, and
  // snprintf below cannot cut a name short.
  if (!directory || directory->size() + sizeof "/temp9999.dat" > kMaxPath) {
    run.intermediate = directory.value_or("");
    return Fail(TransformStep::CreateIntermediate, directory ? ENAMETOOLONG : errno);
  }
  run.intermediate = *directory;
  // For the root directory this gives "/temp.dat" rather than "//temp.dat".
  const std::string prefix = *directory + (*directory == "/" ? "" : "/");
  char name[kMaxPath];
  for (int attempt = tried == nullptr ? 0 : *tried;; ++attempt) {
    if (attempt > kMoreIntermediateNames) return Fail(TransformStep::CreateIntermediate, EEXIST);
    // Counted before the attempt, so taken names are skipped too: if "temp.dat" exists and
    // "temp1.dat" is made, `tried` is 2 and the next run starts at "temp2.dat".
    if (tried != nullptr) *tried = attempt + 1;
    if (attempt == 0) {
      std::snprintf(name, kMaxPath, "%s%s", prefix.c_str(), kIntermediateName);
    } else {
      std::snprintf(name, kMaxPath, "%stemp%d.dat", prefix.c_str(), attempt);
    }
    IntermediateFile = _lcreat(name, kCreateNormal);
    if (IntermediateFile != HFILE_ERROR) break;
    // Only a taken name is worth another try; any other error ends the search.
    if (errno != EEXIST) return Fail(TransformStep::CreateIntermediate);
  }
  run.intermediate = name;
  // Set before the lock is tried, so that RemoveCopyUnlessNeeded also removes a file whose lock
  // was refused.
  run.intermediate_made = true;
  if (!IdentityOfFile(IntermediateFile, &run.intermediate_identity)) return Fail(TransformStep::CreateIntermediate);
  // Opened by another program in the moment since it was made.
  if (!TakeLock(IntermediateFile, &run.intermediate_lock)) Fail(TransformStep::CreateIntermediate);
}

void DescribeRun() {
  run.record.file = run.file;
  run.record.identity = run.identity;
  run.record.intermediate = run.intermediate;
  // Only what stays the same while the copy is filled; its size, for one, does not.
  run.record.intermediate_identity = {.device = run.intermediate_identity.device,
                                      .inode = run.intermediate_identity.inode,
                                      .born_ns = run.intermediate_identity.born_ns};
  run.record.key_length = KeyLength;
  run.record.boot = BootNumber();
}

void OpenOutput(const char* path_copy) {
  OutputFile = _lopen(path_copy, OF_READWRITE);
  if (OutputFile == HFILE_ERROR) return Fail(errno == ENOENT ? TransformStep::Changed : TransformStep::OpenOutput);
  FileIdentity now;
  if (!IdentityOfFile(OutputFile, &now)) return Fail(TransformStep::OpenOutput);
  // The count of copied bytes is checked as well: if the file had 1000 bytes and stage 1 copied
  // 1200, the copy does not match the identity taken at the start.
  if (!(now == run.identity) || run.copied != run.identity.size) Fail(TransformStep::Changed, 0);
}

}  // namespace transform_run
