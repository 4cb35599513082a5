#include "cipher/run_finish.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "cipher/keystream.h"
#include "cipher/keystream_values.h"
#include "cipher/run_result.h"
#include "cipher/run_signals.h"
#include "cipher/transform_run.h"
#include "platform/kernel/file_identity.h"
#include "platform/kernel/file_locks.h"

namespace {

using namespace transform_run;

constexpr size_t kCheckedStart = 4096;  // the start of the file, which the keystream covers
constexpr size_t kSector = 512;         // what a disk writes whole
constexpr size_t kCheckPiece = 1 << 20;

// Whether the name refers to the recorded intermediate file itself, a plain file.
bool IsTheCopy(const RunRecord& record, FileIdentity* named) {
  return IdentityOfName(record.intermediate.c_str(), named) && named->IsRegularFile() &&
         named->SameFile(record.intermediate_identity);
}

// Whether the copy still holds the file's bytes where stage 1 copies them as
// they are (from 4096 on), at its start and at its end: a file that a record
// names as its copy by mistake is kept from harm by this as well as by its
// identity.
bool HoldsTheFilesBytes(const RunRecord& record, const FileIdentity& copy) {
  const HFILE file = _lopen(record.file.c_str(), OF_READ);
  const HFILE made = _lopen(record.intermediate.c_str(), OF_READ);
  FileIdentity opened, copied;
  bool same = file != HFILE_ERROR && made != HFILE_ERROR && IdentityOfFile(file, &opened) &&
              opened.SameFile(record.identity) && IdentityOfFile(made, &copied) && copied.SameFile(copy);
  constexpr int64_t kLook = 64 * 1024;
  std::unique_ptr<unsigned char[]> theirs(new (std::nothrow) unsigned char[kLook]);
  std::unique_ptr<unsigned char[]> ours(new (std::nothrow) unsigned char[kLook]);
  same = same && theirs != nullptr && ours != nullptr;
  const int64_t tail = std::max<int64_t>(kCheckedStart, copy.size - kLook);
  for (const int64_t from : {static_cast<int64_t>(kCheckedStart), tail}) {
    const auto count = static_cast<unsigned int>(std::clamp<int64_t>(copy.size - from, 0, kLook));
    same = same && _llseek(file, from, kSeekFromStart) == from && _llseek(made, from, kSeekFromStart) == from &&
           _lread(file, theirs.get(), count) == count && _lread(made, ours.get(), count) == count &&
           std::memcmp(theirs.get(), ours.get(), count) == 0;
  }
  if (file != HFILE_ERROR) _lclose(file);
  if (made != HFILE_ERROR) _lclose(made);
  return same;
}

// Opens `name` for reading and writing, when it is the file `expected`, and
// takes its lock for the run; fails `step` (or Locked) otherwise.
HFILE OpenLocked(const std::string& name, const FileIdentity& expected, HLOCK* lock, TransformStep step) {
  const HFILE file = _lopen(name.c_str(), OF_READWRITE);
  FileIdentity opened;
  if (file == HFILE_ERROR || !IdentityOfFile(file, &opened) || !opened.SameFile(expected)) {
    Fail(step, file == HFILE_ERROR && errno != ENOENT ? errno : 0);
    if (file != HFILE_ERROR) _lclose(file);
    return HFILE_ERROR;
  }
  if (!TakeLock(file, lock)) {
    Fail(errno == EAGAIN ? TransformStep::Locked : step);
    _lclose(file);
    return HFILE_ERROR;
  }
  return file;
}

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

// What the sector-wise check of the file's start (run_finish.h) found.
enum class Start : uint8_t {
  Untouched,  // every sector reads as untouched with the key
  Rewritten,  // every sector reads as rewritten or untouched with the key, one at least as rewritten
  OtherKey,   // a sector reads as rewritten with another key of this length
  Foreign,    // a sector reads as neither, nor as any key's rewrite: another program wrote there
};

// Whether the differences between the file and its copy over a stretch are
// what stage 2 makes with some key of KeyLength characters: the same at
// every position of a group, and mirrored within the group.
bool SomeKeysRewrite(const unsigned char* difference, size_t from, size_t to) {
  const int32_t length = KeyLength;
  int mirror[19];
  std::fill(mirror, mirror + length, -1);
  for (size_t p = from; p < to; ++p) {
    int& seen = mirror[(p % run.block_size) % length];
    if (seen >= 0 && seen != difference[p]) return false;
    seen = difference[p];
  }
  for (int32_t r = 0; r < length; ++r) {
    if (mirror[r] >= 0 && mirror[length - 1 - r] >= 0 && mirror[r] != mirror[length - 1 - r]) return false;
  }
  return true;
}

Start StartOfTheFile(int64_t size) {
  const size_t count = static_cast<size_t>(std::min<int64_t>(size, kCheckedStart));
  unsigned char file[kCheckedStart], copy[kCheckedStart], keystream[kCheckedStart];
  if (!ReadExactly(OutputFile, file, count, TransformStep::ReadSource) ||
      !ReadExactly(IntermediateFile, copy, count, TransformStep::ReadIntermediate))
    return Start::Foreign;
  const int32_t length = KeyLength;
  unsigned char mirror[19];
  for (int32_t r = 0; r < length; ++r) mirror[r] = KeyBuffer[r] ^ KeyBuffer[length - 1 - r];
  DeriveSeed();
  for (size_t p = 0; p < count; ++p) keystream[p] = KeystreamByte(NextKeystreamValue());
  for (size_t p = 0; p < count; ++p) file[p] ^= copy[p];  // the differences, from here on
  Start found = Start::Untouched;
  for (size_t start = 0; start < count; start += kSector) {
    const size_t end = std::min(count, start + kSector);
    bool as_rewritten = true, as_untouched = true;
    for (size_t p = start; p < end; ++p) {
      as_rewritten = as_rewritten && file[p] == mirror[(p % run.block_size) % length];
      as_untouched = as_untouched && file[p] == keystream[p];
    }
    if (!as_rewritten && !as_untouched) {
      // Another key's rewrite settles it; anything else leaves it to the
      // rest of the sectors and, in the end, to the recorded result.
      if (SomeKeysRewrite(file, start, end)) {
        found = Start::OtherKey;
        break;
      }
      found = Start::Foreign;
    } else if (as_rewritten && !as_untouched && found == Start::Untouched) {
      // A key whose mirrored bytes and keystream agree here proves nothing.
      found = Start::Rewritten;
    }
  }
  for (unsigned char* secret : {file, copy, keystream}) explicit_bzero(secret, kCheckedStart);
  explicit_bzero(mirror, sizeof mirror);
  return found;
}

// Whether the key gives the recorded result over the whole copy; stopped by
// the progress hook or a signal as Cancelled.
bool GivesTheResult(const RunRecord& record) {
  const MirrorStream mirror(KeyBuffer, KeyLength, run.block_size);
  std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kCheckPiece]);
  if (!mirror.ok() || piece == nullptr) {
    Fail(TransformStep::Allocate, ENOMEM);
    return false;
  }
  if (_llseek(IntermediateFile, 0, kSeekFromStart) == HFILE_ERROR) {
    Fail(TransformStep::ReadIntermediate);
    return false;
  }
  Checksum sum;
  unsigned char scratch[kCheckedStart];
  const int64_t size = record.identity.size;
  for (int64_t done = 0; done < size && !Failed();) {
    const auto count = static_cast<size_t>(std::min<int64_t>(kCheckPiece, size - done));
    if (!ReadExactly(IntermediateFile, piece.get(), count, TransformStep::ReadIntermediate)) break;
    for (size_t at = 0; at < count; at += kCheckedStart) {
      const size_t stretch = std::min(kCheckedStart, count - at);
      AddRewritten(sum, mirror, piece.get() + at, stretch, done + static_cast<int64_t>(at), scratch);
    }
    done += static_cast<int64_t>(count);
    if (RunSignal() != 0 || (TransformProgress != nullptr && !TransformProgress(TransformStage::Check, done, size)))
      Fail(TransformStep::Cancelled, 0);
  }
  explicit_bzero(scratch, sizeof scratch);
  explicit_bzero(piece.get(), kCheckPiece);
  return !Failed() && sum.Hex() == record.result;
}

// Reads the next `count` bytes of both files for the check; false (the run
// failed) when either comes short.
bool ReadBoth(unsigned char* file, unsigned char* copy, size_t count) {
  return ReadExactly(OutputFile, file, count, TransformStep::ReadSource) &&
         ReadExactly(IntermediateFile, copy, count, TransformStep::ReadIntermediate);
}

// For a run whose record holds no result (a power loss took the update that
// said the rewrite began) and whose file's start shows no rewrite: the rest
// of the file, from 4096 on, sector by sector against the copy, must read as
// untouched (the bytes stage 1 copied as they were) or as rewritten with the
// key; false when a sector reads as neither. One that reads as rewritten
// settles the key (`rewritten`). Where none does, the file is still what the
// copy was made of, and nothing on the disk tells the run's mirrored bytes
// from another key's. Stopped by the progress hook or a signal as Cancelled.
bool RestFits(int64_t size, bool* rewritten) {
  const MirrorStream mirror(KeyBuffer, KeyLength, run.block_size);
  std::unique_ptr<unsigned char[]> file(new (std::nothrow) unsigned char[kCheckPiece]);
  std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[kCheckPiece]);
  if (!mirror.ok() || file == nullptr || copy == nullptr) {
    Fail(TransformStep::Allocate, ENOMEM);
    return false;
  }
  unsigned char as_rewritten[kCheckedStart];
  bool fits = true;
  for (int64_t done = kCheckedStart; done < size && fits && !Failed();) {
    const auto count = static_cast<size_t>(std::min<int64_t>(kCheckPiece, size - done));
    if (!ReadBoth(file.get(), copy.get(), count)) break;
    for (size_t at = 0; at < count && fits; at += kSector) {
      const size_t sector = std::min(kSector, count - at);
      mirror.XorInto(copy.get() + at, as_rewritten, sector, done + static_cast<int64_t>(at));
      const bool untouched = std::memcmp(file.get() + at, copy.get() + at, sector) == 0;
      const bool rewritten_here = std::memcmp(file.get() + at, as_rewritten, sector) == 0;
      *rewritten = *rewritten || (rewritten_here && !untouched);
      fits = untouched || rewritten_here;
    }
    done += static_cast<int64_t>(count);
    if (RunSignal() != 0 || (TransformProgress != nullptr && !TransformProgress(TransformStage::Check, done, size)))
      Fail(TransformStep::Cancelled, 0);
  }
  explicit_bzero(as_rewritten, sizeof as_rewritten);
  explicit_bzero(file.get(), kCheckPiece);
  explicit_bzero(copy.get(), kCheckPiece);
  return fits && !Failed();
}

// Whether the key in KeyBuffer is the run's, as far as finishing can tell
// (run_finish.h). `untouched` says that the file turned out never to have
// been rewritten, which only a record without a result leaves open.
bool KeyIsTheRuns(const RunRecord& record, bool* untouched) {
  const Start start = StartOfTheFile(record.identity.size);
  if (Failed() || start == Start::OtherKey) return false;
  if (start == Start::Rewritten) return true;
  // A start that another program wrote into while the run went on (or cut,
  // and the rewrite filled again) says nothing of the key: the recorded
  // result still tells the run's key from any other.
  if (!record.result.empty()) return GivesTheResult(record);
  if (start == Start::Foreign) return false;
  bool rewritten = false;
  if (!RestFits(record.identity.size, &rewritten)) return false;
  *untouched = !rewritten;
  return true;
}

// The copy and the record of a run that never touched its file, unless that
// run goes on.
void Clear(const RunRecord& record) {
  FileIdentity named;
  if (IsTheCopy(record, &named)) {
    IntermediateFile = OpenLocked(record.intermediate, record.intermediate_identity, &run.intermediate_lock,
                                  TransformStep::IntermediateChanged);
    if (Failed()) return;
    Close(IntermediateFile);
  }
  ClearRun(record);
}

// Whether the file, made durable first, holds the run's recorded result: what
// the cache holds may not yet be what the disk would give back after a power
// loss, and only what lasts may let a copy go.
bool HoldsItsResult(const RunRecord& record) {
  if (record.result.empty()) return false;
  if (SyncFile(OutputFile) != 0) {
    Fail(TransformStep::SyncOutput);
    return false;
  }
  if (ReadsBackAs(OutputFile, record.identity.size, record.result)) return true;
  if (errno != 0) Fail(TransformStep::ReadSource);
  return false;
}

// A record whose copy is gone: the run may have ended, and a crash brought its
// record back; the file then holds the recorded result.
void Settle(const RunRecord& record, TransformResult& result) {
  result.kept_intermediate.clear();
  if (!HoldsItsResult(record)) return Failed() ? void() : Fail(TransformStep::IntermediateChanged, 0);
  RemoveRunRecord(record);
  result.found_done = true;
}

// A run killed after its rewrite was whole, before its copy went: the file
// holds the result, so the copy (held and locked, checked by its identity)
// and the record go, and no key is needed.
void LetGoOfTheDone(const RunRecord& record, TransformResult& result) {
  Close(IntermediateFile);
  if (!RemoveIntermediate()) return Fail(TransformStep::RemoveIntermediate);
  result.kept_intermediate.clear();
  RemoveRunRecord(record);
  result.found_done = true;
}

// A run that turned out never to have touched its file: the file is what its
// copy was made of, byte for byte, so the copy (held and locked, checked by
// its identity) and the record go. The run is not finished: a key that only
// matched the run's keystream would make of the file what the run never
// meant, so the file stays as it was, to be transformed anew.
void LetGoOfTheUntouched(const RunRecord& record, TransformResult& result) {
  Close(IntermediateFile);
  run.output_touched = false;
  if (!RemoveIntermediate()) return Fail(TransformStep::RemoveIntermediate);
  result.kept_intermediate.clear();
  RemoveRunRecord(record);
  Fail(TransformStep::NeverRewritten, 0);
}

// `keyless`: only what needs no key is done; a run that needs it fails
// Unfinished, nothing changed (unless a failure of its own is found first).
void Finish(const RunRecord& record, bool keyless, TransformResult& result) {
  const RunStanding standing = StandingOf(record);
  if (standing == RunStanding::Unusable) return Fail(TransformStep::Intermediate, 0);
  if (standing == RunStanding::Untouched || standing == RunStanding::CopyLost) return Clear(record);

  run.identity = record.identity;
  OutputFile = OpenLocked(record.file, record.identity, &run.lock, TransformStep::Changed);
  if (Failed()) return;
  FileIdentity now;
  if (!IdentityOfFile(OutputFile, &now)) return Fail(TransformStep::OpenOutput);
  if (now.size != record.identity.size) return Fail(TransformStep::Changed, 0);
  if (standing == RunStanding::CopyGone) return Settle(record, result);

  run.intermediate = record.intermediate;
  run.intermediate_identity = record.intermediate_identity;
  IntermediateFile = OpenLocked(record.intermediate, record.intermediate_identity, &run.intermediate_lock,
                                TransformStep::IntermediateChanged);
  if (Failed()) return;
  // With a key, the key is checked whatever the file holds: a wrong one is
  // said, and the rewrite from the copy gives the same bytes.
  if (keyless) return HoldsItsResult(record) ? LetGoOfTheDone(record, result) : Fail(TransformStep::Unfinished, 0);
  if (KeyTextLength() != record.key_length) return Fail(TransformStep::WrongKey, 0);
  TakeBuffer();
  if (Failed()) return;
  run.output_touched = true;  // by the run that is finished here
  run.result = record.result;
  bool untouched = false;
  const bool matches = KeyIsTheRuns(record, &untouched);
  if (Failed()) return;
  if (!matches) return Fail(TransformStep::WrongKey, 0);
  if (untouched) return LetGoOfTheUntouched(record, result);
  if (_llseek(OutputFile, 0, kSeekFromStart) == HFILE_ERROR) return Fail(TransformStep::OpenOutput);
  Rewrite(record.identity.size);
  if (Failed()) return;
  CheckRewrite(record.file, record.identity.size);
  if (Failed()) return;
  if (!Close(OutputFile)) return Fail(TransformStep::SyncOutput);
  Close(IntermediateFile);
  if (!RemoveIntermediate()) return Fail(TransformStep::RemoveIntermediate);
  result.kept_intermediate.clear();
  RemoveRunRecord(record);
}

}  // namespace

RunStanding StandingOf(const RunRecord& record) {
  if (record.intermediate_identity.SameFile(record.identity)) return RunStanding::Unusable;
  FileIdentity named;
  const bool copy = IsTheCopy(record, &named);
  if (copy && named.SameFile(record.identity)) return RunStanding::Unusable;
  if (record.progress == RunProgress::Rewriting) {
    return copy && named.size == record.intermediate_size ? RunStanding::ToFinish : RunStanding::CopyGone;
  }
  // A run's copy is readable by its owner only, and no longer than the file.
  if (!copy || (named.mode & 0777) != 0600 || named.size > record.identity.size) return RunStanding::CopyLost;
  const bool same_start = !record.boot.empty() && record.boot == BootNumber();
  if (!same_start && named.size == record.identity.size) return RunStanding::ToFinish;
  return HoldsTheFilesBytes(record, named) ? RunStanding::Untouched : RunStanding::CopyLost;
}

bool NeedsKey(const RunRecord& record) { return StandingOf(record) == RunStanding::ToFinish; }

RunRecord RunAsFoundAt(const RunRecord& record, const char* path) {
  RunRecord found = record;
  found.file = FullName(path).value_or(record.file);
  FileIdentity named;
  const std::optional<std::string> directory = DirectoryOfFile(path);
  const size_t slash = record.intermediate.find_last_of('/');
  if (IsTheCopy(record, &named) || !directory || slash == std::string::npos) return found;
  RunRecord beside = found;
  beside.intermediate = *directory + (*directory == "/" ? "" : "/") + record.intermediate.substr(slash + 1);
  return IsTheCopy(beside, &named) ? beside : found;
}

namespace {

// The identity of the file that `path` opens now.
std::optional<FileIdentity> IdentityOpened(const char* path) {
  const HFILE file = _lopen(path, OF_READ);
  if (file == HFILE_ERROR) return std::nullopt;
  FileIdentity identity;
  const bool identified = IdentityOfFile(file, &identity);
  _lclose(file);
  if (!identified) return std::nullopt;
  return identity;
}

}  // namespace

std::optional<RunRecord> RunWhoseCopyIs(const char* path) {
  const std::optional<FileIdentity> identity = IdentityOpened(path);
  if (!identity) return std::nullopt;
  for (const RunRecord& recorded : RecordedRuns()) {
    if (recorded.intermediate_identity.SameFile(*identity)) return recorded;
  }
  return std::nullopt;
}

std::optional<RunRecord> UnfinishedRunOf(const char* path) {
  const std::optional<FileIdentity> opened = IdentityOpened(path);
  if (!opened) return std::nullopt;
  const FileIdentity& identity = *opened;
  std::optional<RunRecord> found;
  for (const RunRecord& recorded : RecordedRuns()) {
    if (!recorded.identity.SameFile(identity)) continue;
    const RunRecord record = RunAsFoundAt(recorded, path);
    // A run that never touched the file left nothing to finish.
    const RunStanding standing = StandingOf(record);
    if (standing == RunStanding::Untouched || standing == RunStanding::CopyLost) continue;
    if (!found || (found->progress == RunProgress::Copying && record.progress == RunProgress::Rewriting))
      found = record;
  }
  return found;
}

bool RunGoesOn(const RunRecord& record) {
  const auto held = [](const std::string& name, const FileIdentity& expected) {
    const HFILE file = _lopen(name.c_str(), OF_READWRITE);
    if (file == HFILE_ERROR) return false;
    FileIdentity opened;
    bool locked = false;
    if (IdentityOfFile(file, &opened) && opened.SameFile(expected)) {
      const HLOCK lock = LockFile(file);
      locked = lock == kNoLock && errno == EAGAIN;
      UnlockFile(lock);
    }
    _lclose(file);
    return locked;
  };
  return held(record.file, record.identity) || held(record.intermediate, record.intermediate_identity);
}

void ClearRun(const RunRecord& record) {
  if (StandingOf(record) == RunStanding::Untouched && RemoveFile(record.intermediate.c_str()))
    SyncDirectoryOf(record.intermediate.c_str());
  RemoveRunRecord(record);
}

bool FileIsAsRecorded(const RunRecord& record) {
  const std::optional<FileIdentity> now = IdentityOpened(record.file.c_str());
  return now && now->SameFile(record.identity) && now->size == record.identity.size;
}

namespace {

// Writes the new file from the copy, held and locked, once the key is shown
// to give the recorded result over all of it.
void FinishInto(const RunRecord& record, const NewFileWriter& write, TransformResult& result) {
  const RunStanding standing = StandingOf(record);
  if (standing == RunStanding::Unusable) return Fail(TransformStep::Intermediate, 0);
  if (standing != RunStanding::ToFinish || record.result.empty() || record.intermediate_size != record.identity.size)
    return Fail(TransformStep::IntermediateChanged, 0);
  if (FileIsAsRecorded(record)) return Fail(TransformStep::Unfinished, 0);
  run.intermediate = record.intermediate;
  run.intermediate_identity = record.intermediate_identity;
  IntermediateFile = OpenLocked(record.intermediate, record.intermediate_identity, &run.intermediate_lock,
                                TransformStep::IntermediateChanged);
  if (Failed()) return;
  FileIdentity copy;
  if (!IdentityOfFile(IntermediateFile, &copy)) return Fail(TransformStep::ReadIntermediate);
  if (copy.size != record.identity.size) return Fail(TransformStep::IntermediateChanged, 0);
  if (KeyTextLength() != record.key_length) return Fail(TransformStep::WrongKey, 0);
  TakeBuffer();
  if (Failed()) return;
  if (!GivesTheResult(record)) return Failed() ? void() : Fail(TransformStep::WrongKey, 0);
  {
    // The copy holds stage 1 already: stage 2 alone is the transform with a
    // keystream of zeros.
    TransformValues values = TransformValuesOfKey(KeyBuffer, KeyLength);
    std::fill(std::begin(values.keystream), std::end(values.keystream), uint8_t{0});
    StreamTransform stage_two(values);
    explicit_bzero(&values, sizeof values);
    if (!write(record, stage_two)) return Fail(TransformStep::WriteOutput, 0);
  }
  // The new file holds the data now: the record goes even when the copy
  // stays, no longer needed, for the user to remove.
  Close(IntermediateFile);
  const bool removed = RemoveIntermediate();
  const int error = errno;
  if (removed) result.kept_intermediate.clear();
  RemoveRunRecord(record);
  if (!removed) Fail(TransformStep::RemoveIntermediate, error);
}

// What a finishing run ends with, its files closed, its key wiped and its
// locks released.
void EndFinishing(const RunRecord& record, TransformResult& result) {
  CloseAndWipe();
  EndRun();
  ReleaseRunSignals();
  result.failed_step = run.failed_step;
  result.error = run.error;
  result.output_touched = run.output_touched;
  result.signal = RunSignal();
  if (result.ok()) {
    result.kept_intermediate.clear();
  } else {
    result.record = record.record;
    result.run_recorded = NameExists(record.record.c_str());
  }
}

// A finishing run begun: the copy named while it is the run's.
TransformResult StartFinishing(const RunRecord& record) {
  run = Run{};
  CatchRunSignals();
  TransformResult result;
  result.intermediate = record.intermediate;
  FileIdentity named;
  if (IsTheCopy(record, &named)) result.kept_intermediate = record.intermediate;
  return result;
}

}  // namespace

TransformResult FinishRunInto(const RunRecord& record, const NewFileWriter& write) {
  TransformResult result = StartFinishing(record);
  FinishInto(record, write, result);
  EndFinishing(record, result);
  return result;
}

TransformResult FinishRun(const RunRecord& record) {
  TransformResult result = StartFinishing(record);
  Finish(record, false, result);
  EndFinishing(record, result);
  return result;
}

TransformResult SettleRun(const RunRecord& record) {
  TransformResult result = StartFinishing(record);
  Finish(record, true, result);
  EndFinishing(record, result);
  return result;
}

bool ForgetRun(const RunRecord& record) { return RemoveRunRecord(record); }
