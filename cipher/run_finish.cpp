#include "cipher/run_finish.h"

#include <cstring>
#include <vector>

#include "cipher/keystream.h"
#include "cipher/run_signals.h"
#include "cipher/transform_run.h"
#include "platform/kernel/file_locks.h"

namespace {

using namespace transform_run;

constexpr int64_t kKeystreamLength = 4096;
constexpr size_t kCheckBlock = 4096;  // a page: what reaches the disk whole

// Reads exactly count bytes from a handle; false (the run failed) otherwise.
bool ReadExactly(HFILE file, unsigned char* to, size_t count, TransformStep step) {
  const unsigned int got = _lread(file, to, static_cast<unsigned int>(count));
  if (got == kFileCountError) {
    Fail(step);
    return false;
  }
  if (got != count) {
    Fail(step == TransformStep::ReadSource ? TransformStep::Changed : TransformStep::IntermediateChanged, 0);
    return false;
  }
  return true;
}

// Whether the key in KeyBuffer matches the data the run left (run_finish.h):
// OutputFile against IntermediateFile, both of `size` bytes, read from their
// starts.
bool KeyMatches(int64_t size) {
  const int32_t length = KeyLength;
  unsigned char mirror[20] = {};
  for (int32_t r = 0; r < length; ++r) mirror[r] = KeyBuffer[r] ^ KeyBuffer[length - 1 - r];
  unsigned char keystream[kKeystreamLength] = {};
  DeriveSeed();
  for (int64_t p = 0; p < std::min(size, kKeystreamLength); ++p) keystream[p] = KeystreamByte(NextKeystreamValue());

  std::vector<unsigned char> file(kCheckBlock), copy(kCheckBlock);
  bool in_prefix = true;  // still in the part that reads as rewritten from the start
  bool matches = true;
  for (int64_t start = 0; start < size && matches; start += kCheckBlock) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(kCheckBlock, size - start));
    if (!ReadExactly(OutputFile, file.data(), count, TransformStep::ReadSource) ||
        !ReadExactly(IntermediateFile, copy.data(), count, TransformStep::ReadIntermediate)) {
      matches = false;
      break;
    }
    bool all_rewritten = true, all_untouched = true;
    for (size_t k = 0; k < count; ++k) {
      const int64_t p = start + static_cast<int64_t>(k);
      const unsigned char difference = file[k] ^ copy[k];
      const bool rewritten = difference == mirror[(p % run.block_size) % length];
      const bool untouched = difference == (p < kKeystreamLength ? keystream[p] : 0);
      if (in_prefix && !rewritten) in_prefix = false;
      if (!in_prefix && !untouched) all_untouched = false;
      if (!rewritten) all_rewritten = false;
    }
    // A block where the prefix ends reads as untouched behind that point;
    // later blocks read wholly one way or the other.
    matches = all_rewritten || all_untouched;
    // Nothing is written yet: the check may be stopped as a copy may.
    const int64_t done = start + static_cast<int64_t>(count);
    if (RunSignal() != 0 || (TransformProgress != nullptr && !TransformProgress(TransformStage::Copy, done, size))) {
      Fail(TransformStep::Cancelled, 0);
      matches = false;
    }
  }
  explicit_bzero(mirror, sizeof mirror);
  explicit_bzero(keystream, sizeof keystream);
  explicit_bzero(file.data(), file.size());
  explicit_bzero(copy.data(), copy.size());
  return matches;
}

// Removes the intermediate file, durably, and then the record.
void RemoveRun(const RunRecord& record, TransformResult& result) {
  if (RemoveFile(record.intermediate.c_str()) || errno == ENOENT) {
    SyncDirectoryOf(record.intermediate.c_str());
    result.kept_intermediate.clear();
  } else {
    Fail(TransformStep::RemoveIntermediate);
  }
  RemoveRunRecord(record.stamp);
}

void Finish(const RunRecord& record, TransformResult& result) {
  OutputFile = _lopen(record.file.c_str(), OF_READWRITE);
  if (OutputFile == HFILE_ERROR) {
    // Nothing of the run is in a file that cannot be opened.
    if (record.progress == RunProgress::Copying) return RemoveRun(record, result);
    return Fail(errno == ENOENT ? TransformStep::Changed : TransformStep::OpenOutput);
  }
  LockTheFile(OutputFile);
  if (Failed()) return;
  if (record.progress == RunProgress::Copying) return RemoveRun(record, result);

  FileStamp now;
  if (!StampOfFile(OutputFile, &now)) return Fail(TransformStep::OpenOutput);
  if (!now.SameFile(record.stamp) || now.size != record.stamp.size) return Fail(TransformStep::Changed, 0);
  TakeBuffer();
  if (Failed()) return;
  IntermediateFile = _lopen(record.intermediate.c_str(), OF_READ);
  FileStamp copy;
  if (IntermediateFile == HFILE_ERROR || !StampOfFile(IntermediateFile, &copy) ||
      copy.size != record.intermediate_size || copy.size != record.stamp.size) {
    Fail(TransformStep::IntermediateChanged, IntermediateFile == HFILE_ERROR ? errno : 0);
    RemoveRunRecord(record.stamp);
    if (IntermediateFile == HFILE_ERROR) result.kept_intermediate.clear();
    return;
  }
  run.output_touched = true;  // by the run that is finished here
  const bool matches = KeyMatches(record.stamp.size);
  if (Failed()) return;
  if (!matches) return Fail(TransformStep::WrongKey, 0);
  if (_llseek(OutputFile, 0, kSeekFromStart) == HFILE_ERROR) return Fail(TransformStep::OpenOutput);
  Rewrite(record.intermediate_size);
  if (Failed()) return;
  if (SyncFile(OutputFile) != 0 || !Close(OutputFile)) return Fail(TransformStep::SyncOutput);
  Close(IntermediateFile);
  RemoveRun(record, result);
}

}  // namespace

std::optional<RunRecord> UnfinishedRunOf(const char* path) {
  const HFILE file = _lopen(path, OF_READ);
  if (file == HFILE_ERROR) return std::nullopt;
  FileStamp stamp;
  const bool stamped = StampOfFile(file, &stamp);
  _lclose(file);
  if (!stamped) return std::nullopt;
  std::optional<RunRecord> record = RunRecordOf(stamp);
  // The file may have been moved since: it is finished where it is now.
  if (record) record->file = FullName(path).value_or(record->file);
  return record;
}

bool RunGoesOn(const RunRecord& record) {
  const HFILE file = _lopen(record.file.c_str(), OF_READWRITE);
  if (file == HFILE_ERROR) return false;
  const HLOCK lock = LockFile(file);
  const bool held = lock == kNoLock && errno == EAGAIN;
  UnlockFile(lock);
  _lclose(file);
  return held;
}

TransformResult FinishRun(const RunRecord& record) {
  run = Run{};
  CatchRunSignals();
  TransformResult result;
  result.kept_intermediate = record.intermediate;
  Finish(record, result);
  CloseAndWipe();
  UnlockFile(run.lock);
  FreeBuffer();
  ReleaseRunSignals();
  result.failed_step = run.failed_step;
  result.error = run.error;
  result.output_touched = run.output_touched;
  result.run_recorded = Failed() && RunRecordOf(record.stamp).has_value();
  result.signal = RunSignal();
  if (result.ok()) result.kept_intermediate.clear();
  return result;
}
