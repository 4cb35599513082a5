#include "cipher/file_transform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cipher/keystream.h"
#include "platform/kernel/file_locks.h"

int16_t KeyLength = 0;
unsigned char* WorkBuffer = nullptr;
HFILE SourceFile = HFILE_ERROR;
HFILE IntermediateFile = HFILE_ERROR;
HFILE OutputFile = HFILE_ERROR;
int32_t ReadCount = 0;
TransformProgressHook TransformProgress = nullptr;

namespace {

constexpr unsigned int kKeystreamBlock = 4096;  // the stage-1 block
constexpr int32_t kLargestRead = 65535;         // the largest byte count of one read
constexpr char kIntermediateName[] = "temp.dat";
// Stage 2 works on groups of up to 19 bytes as three 8-byte words, so the
// buffer has that much slack past its end.
constexpr int kGroupWords = 3;
constexpr size_t kGroupSlack = kGroupWords * 8;
// Further names tried, "temp1.dat" and on, when "temp.dat" is taken.
constexpr int kMoreIntermediateNames = 9999;

// What one run has done so far, for its ending.
struct Run {
  TransformStep failed_step = TransformStep::None;
  int error = 0;
  size_t buffer_size = 0;
  bool intermediate_made = false;
  bool keep_intermediate = false;  // the user's file is gone: the stage-1 copy is all there is
  bool output_touched = false;
  int64_t size = 0;      // the file's size when stage 1 opened it
  int64_t copied = 0;    // bytes written to the intermediate file by stage 1
  int64_t restored = 0;  // bytes written back by stage 2
};

Run run;

bool Failed() { return run.failed_step != TransformStep::None; }

// Records the run's first failure, with the errno of the call that failed.
void Fail(TransformStep step, int error = errno) {
  if (Failed()) return;
  run.failed_step = step;
  run.error = error;
}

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

// Closes the handle and forgets it, which _lclose releases even when it fails;
// false when the close reports a failure.
bool Close(HFILE& file) {
  const HFILE closing = file;
  file = HFILE_ERROR;
  return _lclose(closing) == 0;
}

void CloseQuietly(HFILE& file) {
  if (file != HFILE_ERROR) Close(file);
}

// Checks the run's input and takes its buffer; gives the stage-2 block size.
int32_t Prepare(const char* path, char* path_copy) {
  const size_t length = path == nullptr ? 0 : strnlen(path, kMaxPath);
  if (length == 0 || length >= kMaxPath) {
    Fail(TransformStep::CheckFile, length == 0 ? ENOENT : ENAMETOOLONG);
    return 0;
  }
  std::memcpy(path_copy, path, length + 1);
  KeyLength = static_cast<int16_t>(KeyTextLength());
  if (KeyLength == 0) {
    Fail(TransformStep::CheckFile, EINVAL);
    return 0;
  }
  const int32_t block_size = kLargestRead / KeyLength;
  run.buffer_size = std::max<size_t>(block_size, kKeystreamBlock) + kGroupSlack;
  WorkBuffer = static_cast<unsigned char*>(std::calloc(1, run.buffer_size));
  if (WorkBuffer == nullptr) {
    Fail(TransformStep::Allocate, ENOMEM);
    return 0;
  }
  switch (KindOfName(path_copy)) {
    case NameKind::RegularFile: break;
    case NameKind::Missing: Fail(TransformStep::CheckFile); return 0;
    case NameKind::Directory: Fail(TransformStep::CheckFile, EISDIR); return 0;
    case NameKind::Other: Fail(TransformStep::CheckFile, EINVAL); return 0;
  }
  return block_size;
}

// Creates the intermediate file exclusively: "temp.dat", or the first of
// "temp1.dat", "temp2.dat", ... that is not in use.
void CreateIntermediate(char* name) {
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0) std::snprintf(name, kMaxPath, "temp%d.dat", attempt);
    IntermediateFile = _lcreat(name, kCreateNormal);
    if (IntermediateFile != HFILE_ERROR) break;
    if (errno != EEXIST || attempt == kMoreIntermediateNames) {
      Fail(TransformStep::CreateIntermediate);
      return;
    }
  }
  run.intermediate_made = true;
}

void OpenOutput(const char* path_copy) {
  OutputFile = _lopen(path_copy, OF_READWRITE);
  if (OutputFile != HFILE_ERROR) return;
  if (errno == ENOENT) {
    // The file has gone since stage 1 read it: it is made anew.
    OutputFile = _lcreat(path_copy, kCreateNormal);
    if (OutputFile != HFILE_ERROR) {
      run.output_touched = true;
      return;
    }
  }
  Fail(TransformStep::OpenOutput);
  run.keep_intermediate = KindOfName(path_copy) != NameKind::RegularFile;
}

void Transform(const char* path, char* path_copy, char* name) {
  const int32_t block_size = Prepare(path, path_copy);
  if (Failed()) return;

  SourceFile = _lopen(path_copy, OF_READWRITE);
  if (SourceFile == HFILE_ERROR) return Fail(TransformStep::OpenSource);
  FileStamp source;
  if (!StampOfFile(SourceFile, &source)) return Fail(TransformStep::ReadSource);
  run.size = source.size;
  CreateIntermediate(name);
  if (Failed()) return;

  KeystreamPass();
  if (Failed()) return;
  // The stage-1 copy is on disk before the first byte of the user's file is rewritten.
  if (SyncFile(IntermediateFile) != 0) return Fail(TransformStep::WriteIntermediate);
  if (!Close(SourceFile)) return Fail(TransformStep::ReadSource);

  OpenOutput(path_copy);
  if (Failed()) return;
  if (_llseek(IntermediateFile, 0, kSeekFromStart) == HFILE_ERROR) return Fail(TransformStep::ReadIntermediate);
  do {
    const unsigned int got = _lread(IntermediateFile, WorkBuffer, static_cast<unsigned int>(block_size));
    if (got == kFileCountError) return Fail(TransformStep::ReadIntermediate);
    ReadCount = static_cast<int32_t>(got);
    MirrorPass();
    if (Failed()) return;
    run.restored += ReadCount;
    if (TransformProgress != nullptr) TransformProgress(TransformStage::Rewrite, run.restored, run.copied);
  } while (!AtEnd(IntermediateFile, TransformStep::ReadIntermediate));
  if (Failed()) return;
  // The intermediate file changed under the run.
  if (run.restored != run.copied) return Fail(TransformStep::ReadIntermediate, EIO);

  CloseQuietly(IntermediateFile);  // only read since its sync: nothing of it can be lost
  if (SyncFile(OutputFile) != 0) return Fail(TransformStep::SyncOutput);
  if (!Close(OutputFile)) return Fail(TransformStep::SyncOutput);
}

// Closes what is open, wipes the key and the buffer, and removes the
// intermediate file unless it holds the only complete copy of the user's data.
TransformResult Finish(const char* name) {
  CloseQuietly(SourceFile);
  CloseQuietly(IntermediateFile);
  CloseQuietly(OutputFile);
  if (WorkBuffer != nullptr) explicit_bzero(WorkBuffer, run.buffer_size);
  WipeKeyState();
  KeyLength = 0;
  ReadCount = 0;

  TransformResult result;
  if (run.intermediate_made) {
    bool keep = run.keep_intermediate || (Failed() && run.output_touched);
    if (!keep && !RemoveFile(name)) {
      Fail(TransformStep::RemoveIntermediate);
      keep = true;
    }
    if (keep) result.kept_intermediate = FullName(name).value_or(name);
  }
  std::free(WorkBuffer);
  WorkBuffer = nullptr;
  result.failed_step = run.failed_step;
  result.error = run.error;
  result.output_touched = run.output_touched;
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
    if (TransformProgress != nullptr && !TransformProgress(TransformStage::Copy, run.copied, run.size)) {
      return Fail(TransformStep::Cancelled, 0);
    }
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
  if (count > 0) run.output_touched = true;
  // The group position restarts at 0 with every block: whole groups from the
  // block's start, then the short one that is left.
  const int32_t whole = count - count % length;
  int32_t start = 0;
  bool written = true;
  for (; start < whole && written; start += length) written = write_group(start, length);
  if (written && start < count) written = write_group(start, count - start);
  if (!written) Fail(TransformStep::WriteOutput);
  explicit_bzero(mirror, sizeof mirror);
  explicit_bzero(group, sizeof group);
}

TransformResult TransformFile(const char* path) {
  run = Run{};
  char path_copy[kMaxPath] = {};
  char name[kMaxPath] = {};
  std::memcpy(name, kIntermediateName, sizeof kIntermediateName);
  Transform(path, path_copy, name);
  return Finish(name);
}
