#include "cipher/transform_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cipher/keystream.h"
#include "cipher/run_signals.h"
#include "platform/kernel/file_locks.h"

namespace transform_run {

Run run;

namespace {

constexpr int32_t kLargestRead = 65535;  // the largest byte count of one read

void CloseQuietly(HFILE& file) {
  if (file != HFILE_ERROR) Close(file);
}

}  // namespace

void Fail(TransformStep step, int error) {
  if (Failed()) return;
  run.failed_step = step;
  run.error = error;
}

bool AtEnd(HFILE file, TransformStep step) {
  const int at_end = FileAtEnd(file);
  if (at_end == HFILE_ERROR) {
    Fail(step);
    return true;
  }
  return at_end != 0;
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
  run.buffer_size = std::max<size_t>(run.block_size, kKeystreamBlock);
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
