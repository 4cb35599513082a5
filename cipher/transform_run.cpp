/*
 * Holds the state of the one run at a time and does its rewrite, its check and its end. Rewrite
 * turns the intermediate file back into the user's file and makes the checksum that CheckReadBack
 * compares against. CloseAndWipe settles whether the file was touched, so LeftToFinish and
 * TakeOutcome give their final answer only after it. EndRun comes last, as it frees the buffer
 * that CloseAndWipe wipes.
 */
#include "cipher/transform_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "cipher/keystream.h"
#include "cipher/run_result.h"
#include "cipher/run_signals.h"
#include "platform/kernel/file_locks.h"

namespace transform_run {

Run run;
std::optional<MirrorStream> rewrite_mirror;

namespace {

constexpr int32_t kLargestRead = 65535;  // the largest byte count of one read

void CloseQuietly(HFILE& file) {
  if (file != HFILE_ERROR) Close(file);
}

}  // namespace

void Fail(TransformStep step, int error) {
  // The first failure stays, so trouble while cleaning up cannot hide the cause.
  if (Failed()) return;
  run.failed_step = step;
  run.error = error;
}

bool AtEnd(HFILE file, TransformStep step) {
  const int at_end = FileAtEnd(file);
  // A failed query counts as the end, so that a loop on it stops; the caller must check Failed()
  // afterwards.
  if (at_end == HFILE_ERROR) {
    Fail(step);
    return true;
  }
  return at_end != 0;
}

bool Close(HFILE& file) {
  // The handle is cleared before closing, so CloseQuietly cannot later close a descriptor that has
  // been given out again.
  const HFILE closing = file;
  file = HFILE_ERROR;
  return _lclose(closing) == 0;
}

bool TakeLock(HFILE file, HLOCK* lock) {
  *lock = LockFile(file);
  // Where the file system offers no locks, the run goes on without one, with kNoLock in `lock`.
  return *lock != kNoLock || errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
}

void TakeBuffer() {
  KeyLength = static_cast<int16_t>(KeyTextLength());
  // Also keeps the division below from dividing by zero.
  if (KeyLength == 0) return Fail(TransformStep::CheckFile, EINVAL);
  // Rounded down: a key of 19 characters gives 3449, one of 1 character 65535.
  run.block_size = kLargestRead / KeyLength;
  run.buffer_size = std::max<size_t>(run.block_size, kKeystreamBlock);
  WorkBuffer = static_cast<unsigned char*>(std::calloc(1, run.buffer_size));
  if (WorkBuffer == nullptr) Fail(TransformStep::Allocate, ENOMEM);
}

void Rewrite(int64_t expected) {
  if (_llseek(IntermediateFile, 0, kSeekFromStart) == HFILE_ERROR) return Fail(TransformStep::ReadIntermediate);
  // After MirrorPass the buffer holds exactly the bytes it wrote.
  std::optional<Checksum> written;
  // A result that is already known is kept as the value to check against; only otherwise is the
  // checksum made from the blocks as they are written.
  if (run.result.empty()) written.emplace();
  do {
    // Looked at before each block, so a signal does not cut a block in two.
    if (RunSignal() != 0) return Fail(TransformStep::Interrupted, 0);
    const unsigned int got = _lread(IntermediateFile, WorkBuffer, static_cast<unsigned int>(run.block_size));
    if (got == kFileCountError) return Fail(TransformStep::ReadIntermediate);
    ReadCount = static_cast<int32_t>(got);
    MirrorPass();
    if (Failed()) return;
    if (written) written->Add(WorkBuffer, got);
    run.restored += ReadCount;
    if (TransformProgress != nullptr) TransformProgress(TransformStage::Rewrite, run.restored, expected);
  } while (!AtEnd(IntermediateFile, TransformStep::ReadIntermediate));
  if (Failed()) return;
  // The intermediate file changed under the run.
  if (run.restored != expected) return Fail(TransformStep::ReadIntermediate, EIO);
  if (written) run.result = written->Hex();
}

void CheckRewrite(const std::string& name, int64_t size) {
  if (SyncFile(OutputFile) != 0) return Fail(TransformStep::SyncOutput);
  CheckReadBack(name, size);
}

void CheckReadBack(const std::string& name, int64_t size) {
  FileIdentity now;
  if (!IdentityOfFile(OutputFile, &now)) return Fail(TransformStep::ReadBack);
  // errno tells the two failures apart: set when reading failed, 0 when the bytes read are not
  // those written.
  if (!ReadsBackAs(OutputFile, size, run.result)) {
    return errno != 0 ? Fail(TransformStep::ReadBack) : Fail(TransformStep::Changed, 0);
  }
  // The first `size` bytes have matched by now, so a longer file only had something added.
  if (now.size != size) return Fail(now.size > size ? TransformStep::Grew : TransformStep::Changed, 0);
  // Renamed over, or removed, while it was rewritten: what was rewritten is no
  // longer the user's file of that name.
  FileIdentity named;
  if (!IdentityOfName(name.c_str(), &named, true) || !named.SameFile(run.identity))
    return Fail(TransformStep::Changed, 0);
}

bool RemoveIntermediate(bool sync_directory) {
  FileIdentity named;
  if (!IdentityOfName(run.intermediate.c_str(), &named)) return errno == ENOENT;
  // The name now belongs to another file, which is not the run's to delete; nothing is left to
  // remove.
  if (!named.SameFile(run.intermediate_identity)) return true;
  if (!RemoveFile(run.intermediate.c_str())) return false;
  if (sync_directory) SyncDirectoryOf(run.intermediate.c_str());
  return true;
}

// After Grew the rewritten part has been read back and found right, so nothing remains to be
// finished.
bool LeftToFinish() { return Failed() && run.output_touched && run.failed_step != TransformStep::Grew; }

void RemoveCopyUnlessNeeded(bool to_finish, bool sync_directory, TransformResult& result) {
  if (!run.intermediate_made) return;
  bool keep = to_finish || run.failed_step == TransformStep::Grew;
  if (!keep && !RemoveIntermediate(sync_directory)) {
    Fail(TransformStep::RemoveIntermediate);
    keep = true;
  }
  if (keep) result.kept_intermediate = run.intermediate;
}

void TakeOutcome(bool to_finish, TransformResult& result) {
  result.failed_step = run.failed_step;
  result.error = run.error;
  result.output_touched = run.output_touched;
  result.run_recorded = run.recorded && to_finish;
  // The run's own record when it is to be finished, otherwise the one that kept the run from
  // starting.
  result.record = run.recorded && to_finish ? run.record.record : run.blocking_record;
  result.recorded_file = run.blocking_file;
  result.intermediate_directory = run.failed_step == TransformStep::CreateIntermediate ? run.intermediate : "";
  result.signal = RunSignal();
}

void CloseAndWipe() {
  if (OutputFile != HFILE_ERROR) {
    // What the buffer still holds goes out first (a seek writes it out), so
    // that whether the file was touched is known before it is closed.
    _llseek(OutputFile, 0, kSeekFromCurrent);
    if (FileWritten(OutputFile)) run.output_touched = true;
  }
  CloseQuietly(SourceFile);
  CloseQuietly(IntermediateFile);
  CloseQuietly(OutputFile);
  // explicit_bzero is not optimised away, even though the buffer is freed soon after.
  if (WorkBuffer != nullptr) explicit_bzero(WorkBuffer, run.buffer_size);
  WipeKeyState();
  KeyLength = 0;
  ReadCount = 0;
}

void EndRun() {
  UnlockFile(run.intermediate_lock);
  UnlockFile(run.lock);
  std::free(WorkBuffer);
  WorkBuffer = nullptr;
}

}  // namespace transform_run
