#include "cipher/file_transform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "cipher/keystream.h"
#include "cipher/run_record.h"
#include "cipher/run_signals.h"
#include "cipher/transform_run.h"
#include "platform/kernel/file_locks.h"

int16_t KeyLength = 0;
unsigned char* WorkBuffer = nullptr;
HFILE SourceFile = HFILE_ERROR;
HFILE IntermediateFile = HFILE_ERROR;
HFILE OutputFile = HFILE_ERROR;
int32_t ReadCount = 0;
TransformProgressHook TransformProgress = nullptr;

namespace transform_run {

Run run;

namespace {

constexpr unsigned int kKeystreamBlock = 4096;  // the stage-1 block
constexpr int32_t kLargestRead = 65535;         // the largest byte count of one read
// Stage 2 works on groups of up to 19 bytes as three 8-byte words, so the
// buffer has that much slack past its end.
constexpr int kGroupWords = 3;
constexpr size_t kGroupSlack = kGroupWords * 8;

// The end-of-file test; a test that itself fails ends the read loop as the end
// of the file would, and fails the run.
bool AtEnd(HFILE file, TransformStep step) {
  const int at_end = FileAtEnd(file);
  if (at_end == HFILE_ERROR) {
    Fail(step);
    return true;
  }
  return at_end != 0;
}

void CloseQuietly(HFILE& file) {
  if (file != HFILE_ERROR) Close(file);
}

}  // namespace

void Fail(TransformStep step, int error) {
  if (Failed()) return;
  run.failed_step = step;
  run.error = error;
}

bool Close(HFILE& file) {
  const HFILE closing = file;
  file = HFILE_ERROR;
  return _lclose(closing) == 0;
}

void LockTheFile(HFILE file) {
  run.lock = LockFile(file);
  if (run.lock != kNoLock) return;
  if (errno == EAGAIN) return Fail(TransformStep::Locked);
  if (errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) Fail(TransformStep::OpenSource);
}

void TakeBuffer() {
  KeyLength = static_cast<int16_t>(KeyTextLength());
  if (KeyLength == 0) return Fail(TransformStep::CheckFile, EINVAL);
  run.block_size = kLargestRead / KeyLength;
  run.buffer_size = std::max<size_t>(run.block_size, kKeystreamBlock) + kGroupSlack;
  WorkBuffer = static_cast<unsigned char*>(std::calloc(1, run.buffer_size));
  if (WorkBuffer == nullptr) Fail(TransformStep::Allocate, ENOMEM);
}

void Rewrite(int64_t expected) {
  if (_llseek(IntermediateFile, 0, kSeekFromStart) == HFILE_ERROR) return Fail(TransformStep::ReadIntermediate);
  do {
    if (RunSignal() != 0) return Fail(TransformStep::Interrupted, 0);
    const unsigned int got = _lread(IntermediateFile, WorkBuffer, static_cast<unsigned int>(run.block_size));
    if (got == kFileCountError) return Fail(TransformStep::ReadIntermediate);
    ReadCount = static_cast<int32_t>(got);
    MirrorPass();
    if (Failed()) return;
    run.restored += ReadCount;
    if (TransformProgress != nullptr) TransformProgress(TransformStage::Rewrite, run.restored, expected);
  } while (!AtEnd(IntermediateFile, TransformStep::ReadIntermediate));
  if (Failed()) return;
  // The intermediate file changed under the run.
  if (run.restored != expected) Fail(TransformStep::ReadIntermediate, EIO);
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
  if (WorkBuffer != nullptr) explicit_bzero(WorkBuffer, run.buffer_size);
  WipeKeyState();
  KeyLength = 0;
  ReadCount = 0;
}

void FreeBuffer() {
  std::free(WorkBuffer);
  WorkBuffer = nullptr;
}

}  // namespace transform_run

namespace {

using namespace transform_run;

constexpr char kIntermediateName[] = "temp.dat";
// Further names tried, "temp1.dat" and on, when "temp.dat" is taken.
constexpr int kMoreIntermediateNames = 9999;

// The record written for this run, kept up to date.
RunRecord record;

// Checks the run's input and takes its buffer.
void Prepare(const char* path, char* path_copy) {
  const size_t length = path == nullptr ? 0 : strnlen(path, kMaxPath);
  if (length == 0 || length >= kMaxPath) return Fail(TransformStep::CheckFile, length == 0 ? ENOENT : ENAMETOOLONG);
  std::memcpy(path_copy, path, length + 1);
  TakeBuffer();
  if (Failed()) return;
  switch (KindOfName(path_copy)) {
    case NameKind::RegularFile: break;
    case NameKind::Missing: return Fail(TransformStep::CheckFile);
    case NameKind::Directory: return Fail(TransformStep::CheckFile, EISDIR);
    case NameKind::Other: return Fail(TransformStep::CheckFile, EINVAL);
  }
}

// Opens the user's file, takes the run's lock on it and looks for an earlier
// run on it that did not end.
void OpenSource(const char* path_copy) {
  SourceFile = _lopen(path_copy, OF_READWRITE);
  if (SourceFile == HFILE_ERROR) return Fail(TransformStep::OpenSource);
  LockTheFile(SourceFile);
  if (Failed()) return;
  if (!StampOfFile(SourceFile, &run.stamp)) return Fail(TransformStep::ReadSource);
  const std::optional<RunRecord> earlier = RunRecordOf(run.stamp);
  if (!earlier) return;
  if (earlier->progress == RunProgress::Rewriting) return Fail(TransformStep::Unfinished, 0);
  // That run never touched the file, and it has ended: the lock says so.
  RemoveFile(earlier->intermediate.c_str());
  RemoveRunRecord(run.stamp);
}

// Creates the intermediate file exclusively: "temp.dat", or the first of
// "temp1.dat", "temp2.dat", ... that is not in use.
void CreateIntermediate(char* name) {
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0) std::snprintf(name, kMaxPath, "temp%d.dat", attempt);
    IntermediateFile = _lcreat(name, kCreateNormal);
    if (IntermediateFile != HFILE_ERROR) break;
    if (errno != EEXIST || attempt == kMoreIntermediateNames) return Fail(TransformStep::CreateIntermediate);
  }
  run.intermediate_made = true;
}

void Record(const char* path_copy, const char* name) {
  const std::optional<std::string> file = FullName(path_copy);
  const std::optional<std::string> intermediate = FullName(name);
  if (!file || !intermediate) return Fail(TransformStep::RecordRun);
  record = {*file, run.stamp, *intermediate, 0, RunProgress::Copying};
  if (!WriteRunRecord(record)) return Fail(TransformStep::RecordRun);
  run.recorded = true;
}

// Opens the user's file again by its name, which must still name the file
// stage 1 read, unchanged since.
void OpenOutput(const char* path_copy) {
  OutputFile = _lopen(path_copy, OF_READWRITE);
  if (OutputFile == HFILE_ERROR) return Fail(errno == ENOENT ? TransformStep::Changed : TransformStep::OpenOutput);
  FileStamp now;
  if (!StampOfFile(OutputFile, &now)) return Fail(TransformStep::OpenOutput);
  if (!(now == run.stamp) || run.copied != run.stamp.size) Fail(TransformStep::Changed, 0);
}

void Transform(const char* path, char* path_copy, char* name) {
  Prepare(path, path_copy);
  if (Failed()) return;
  OpenSource(path_copy);
  if (Failed()) return;
  CreateIntermediate(name);
  if (Failed()) return;
  Record(path_copy, name);
  if (Failed()) return;

  KeystreamPass();
  if (Failed()) return;
  // The stage-1 copy is on disk before the first byte of the user's file is rewritten.
  if (SyncFile(IntermediateFile) != 0) return Fail(TransformStep::WriteIntermediate);
  if (!Close(SourceFile)) return Fail(TransformStep::ReadSource);
  if (RunSignal() != 0) return Fail(TransformStep::Cancelled, 0);

  OpenOutput(path_copy);
  if (Failed()) return;
  record.progress = RunProgress::Rewriting;
  record.intermediate_size = run.copied;
  if (!WriteRunRecord(record)) return Fail(TransformStep::RecordRun);
  Rewrite(run.copied);
  if (Failed()) return;
  if (SyncFile(OutputFile) != 0) return Fail(TransformStep::SyncOutput);
  FileStamp now;
  if (StampOfFile(OutputFile, &now) && now.size != run.stamp.size) return Fail(TransformStep::Grew, 0);
  run.output_touched = run.output_touched || FileWritten(OutputFile);
  if (!Close(OutputFile)) return Fail(TransformStep::SyncOutput);
}

// Ends the run: removes the intermediate file and the record unless the run
// has to be finished from them, and releases the lock last.
TransformResult Finish(const char* name) {
  CloseAndWipe();
  TransformResult result;
  const bool to_finish = Failed() && run.output_touched && run.failed_step != TransformStep::Grew;
  if (run.intermediate_made) {
    bool keep = to_finish || run.failed_step == TransformStep::Grew;
    if (!keep) {
      if (RemoveFile(name)) {
        SyncDirectoryOf(name);
      } else {
        Fail(TransformStep::RemoveIntermediate);
        keep = true;
      }
    }
    if (keep) result.kept_intermediate = FullName(name).value_or(name);
  }
  if (run.recorded && !to_finish) RemoveRunRecord(run.stamp);
  UnlockFile(run.lock);
  FreeBuffer();
  result.failed_step = run.failed_step;
  result.error = run.error;
  result.output_touched = run.output_touched;
  result.run_recorded = run.recorded && to_finish;
  result.signal = RunSignal();
  return result;
}

}  // namespace

void KeystreamPass() {
  // The keystream position: set once per run, never reset. It is the file
  // offset of the byte it enciphers, so the keystream lands on offsets 0 to
  // 4095 whatever sizes the reads return.
  int32_t position = 0;
  DeriveSeed();
  do {
    const unsigned int got = _lread(SourceFile, WorkBuffer, kKeystreamBlock);
    if (got == kFileCountError) return Fail(TransformStep::ReadSource);
    const int32_t count = static_cast<int32_t>(got);
    const int64_t block_start = run.copied;
    while (position < static_cast<int32_t>(kKeystreamBlock) && position < block_start + count) {
      WorkBuffer[position - block_start] ^= KeystreamByte(NextKeystreamValue());
      ++position;
    }
    if (_lwrite(IntermediateFile, WorkBuffer, got) != got) return Fail(TransformStep::WriteIntermediate);
    run.copied += count;
    const bool go_on = TransformProgress == nullptr || TransformProgress(TransformStage::Copy, run.copied, run.stamp.size);
    if (!go_on || RunSignal() != 0) return Fail(TransformStep::Cancelled, 0);
  } while (!AtEnd(SourceFile, TransformStep::ReadSource));
}

void MirrorPass() {
  const int32_t length = KeyLength;
  const int32_t count = ReadCount;
  const unsigned char* const block = WorkBuffer;
  const HFILE output = OutputFile;
  // mirror[r] = KeyBuffer[r] XOR KeyBuffer[length - 1 - r]: the mirrored
  // position counts from the full key length, in a short last group too.
  unsigned char mirror[kGroupWords * 8] = {};
  for (int32_t r = 0; r < length; ++r) mirror[r] = KeyBuffer[r] ^ KeyBuffer[length - 1 - r];
  uint64_t m0, m1, m2;
  static_assert(kGroupWords == 3);
  std::memcpy(&m0, mirror, 8);
  std::memcpy(&m1, mirror + 8, 8);
  std::memcpy(&m2, mirror + 16, 8);
  // The group buffer, XORed a word at a time; the bytes past the group's end
  // are never written.
  uint64_t group[kGroupWords];
  auto write_group = [&](int32_t start, int32_t size) {
    uint64_t w0, w1, w2;  // within the buffer's slack at its end
    std::memcpy(&w0, block + start, 8);
    std::memcpy(&w1, block + start + 8, 8);
    std::memcpy(&w2, block + start + 16, 8);
    group[0] = w0 ^ m0;
    group[1] = w1 ^ m1;
    group[2] = w2 ^ m2;
    return _lwrite(output, group, static_cast<unsigned int>(size)) == static_cast<unsigned int>(size);
  };
  // The group position restarts at 0 with every block: whole groups from the
  // block's start, then the short one that is left.
  const int32_t whole = count - count % length;
  int32_t start = 0;
  bool written = true;
  for (; start < whole && written; start += length) written = write_group(start, length);
  if (written && start < count) written = write_group(start, count - start);
  if (!written) transform_run::Fail(TransformStep::WriteOutput);
  explicit_bzero(mirror, sizeof mirror);
  explicit_bzero(group, sizeof group);
}

TransformResult TransformFile(const char* path) {
  run = Run{};
  record = RunRecord{};
  CatchRunSignals();
  char path_copy[kMaxPath] = {};
  char name[kMaxPath] = {};
  std::memcpy(name, kIntermediateName, sizeof kIntermediateName);
  Transform(path, path_copy, name);
  TransformResult result = Finish(name);
  ReleaseRunSignals();
  return result;
}
