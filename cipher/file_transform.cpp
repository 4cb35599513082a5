#include "cipher/file_transform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "cipher/keystream.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "cipher/run_result.h"
#include "cipher/run_signals.h"
#include "cipher/run_steps.h"
#include "cipher/transform_run.h"
#include "platform/kernel/file_identity.h"
#include "platform/kernel/file_locks.h"

int16_t KeyLength = 0;
unsigned char* WorkBuffer = nullptr;
HFILE SourceFile = HFILE_ERROR;
HFILE IntermediateFile = HFILE_ERROR;
HFILE OutputFile = HFILE_ERROR;
int32_t ReadCount = 0;
TransformProgressHook TransformProgress = nullptr;

namespace {

using namespace transform_run;

void Transform(const char* path, const FileIdentity* expected, char* path_copy) {
  TakeName(path, path_copy);
  if (Failed()) return;
  TakeBuffer();
  if (Failed()) return;
  CheckKind(path_copy);
  if (Failed()) return;
  OpenAndLock(path_copy, expected);
  if (Failed() && run.failed_step != TransformStep::Locked) return;
  LookAtRecords(RecordsInStateDirectory());
  if (Failed()) return;
  CreateIntermediate();
  if (Failed()) return;
  DescribeRun();
  if (!WriteRunRecord(run.record)) return Fail(TransformStep::RecordRun);
  run.recorded = true;
  rewrite_mirror.emplace(KeyBuffer, KeyLength, run.block_size);
  if (!rewrite_mirror->ok()) return Fail(TransformStep::Allocate, ENOMEM);

  KeystreamPass();
  if (Failed()) return;
  // The stage-1 copy is on disk before the first byte of the user's file is rewritten.
  if (SyncFile(IntermediateFile) != 0) return Fail(TransformStep::WriteIntermediate);
  if (!Close(SourceFile)) return Fail(TransformStep::ReadSource);
  if (RunSignal() != 0) return Fail(TransformStep::Cancelled, 0);

  OpenOutput(path_copy);
  if (Failed()) return;
  run.record.progress = RunProgress::Rewriting;
  run.record.intermediate_size = run.copied;
  run.record.result = run.result;
  if (!UpdateRunRecord(run.record)) return Fail(TransformStep::RecordRun);
  Rewrite(run.copied);
  if (Failed()) return;
  CheckRewrite(path_copy, run.copied);
  run.output_touched = run.output_touched || FileWritten(OutputFile);
  if (Failed()) return;
  if (!Close(OutputFile)) return Fail(TransformStep::SyncOutput);
}

// Ends the run: removes the intermediate file and the record unless the run
// has to be finished from them, and releases the locks last. A file that
// another program changed while it was rewritten keeps both, so that nothing
// is lost; one that it only lengthened holds the run's whole result, and only
// the intermediate file stays, no longer needed.
TransformResult Finish() {
  CloseAndWipe();
  rewrite_mirror.reset();
  TransformResult result;
  const bool to_finish = LeftToFinish();
  RemoveCopyUnlessNeeded(to_finish, true, result);
  if (run.recorded && !to_finish) RemoveRunRecord(run.record);
  EndRun();
  TakeOutcome(to_finish, result);
  return result;
}

// Writes consecutive groups from `from`, one write each, up to the first that
// fails. Where the groups are a power of two in size, the round is taken from
// the block first: its copies then come from a local that no write can change,
// and the compiler joins them into a few wide ones.
constexpr int kGroupsPerRound = 16;
template <int kLength, size_t... kGroups>
[[gnu::always_inline]] inline bool WriteGroups(WriteCursor& output, const unsigned char* from,
                                               std::index_sequence<kGroups...>) {
  if constexpr ((kLength & (kLength - 1)) == 0) {
    unsigned char round[sizeof...(kGroups) * kLength];
    std::memcpy(round, from, sizeof round);
    return ((_lwrite(output, round + kGroups * kLength, kLength) == kLength) && ...);
  } else {
    return ((_lwrite(output, from + kGroups * kLength, kLength) == kLength) && ...);
  }
}

// XORs the block in place with the key's mirrored bytes, `mirror` holding the
// XOR for each group position.
template <int kLength>
void MirrorBytes(unsigned char* block, int32_t count, const unsigned char* mirror) {
  // A key that reads the same backwards (every key of one character) leaves
  // the bytes as they are.
  bool changes = false;
  for (int i = 0; i < kLength; ++i) changes = changes || mirror[i] != 0;
  if (!changes) return;
  // The mirrored bytes for kLength pieces of 16 bytes: a whole number of
  // pieces and of groups, so that piece k of the block takes piece k mod
  // kLength of them.
  using Piece = uint64_t __attribute__((vector_size(16)));
  Piece pattern[kLength];
  auto* pattern_bytes = reinterpret_cast<unsigned char*>(pattern);
  std::memcpy(pattern_bytes, mirror, kLength);
  for (size_t have = kLength; have < sizeof pattern; have *= 2) {
    std::memcpy(pattern_bytes + have, pattern_bytes, std::min(have, sizeof pattern - have));
  }
  const int32_t pieces = count / 16;
  auto xor_piece = [&](int32_t k, const Piece& with) {
    Piece piece;
    std::memcpy(&piece, block + 16 * k, 16);
    piece ^= with;
    std::memcpy(block + 16 * k, &piece, 16);
  };
  int32_t k = 0;
  for (; k + kLength <= pieces; k += kLength) {
#pragma GCC unroll 19
    for (int j = 0; j < kLength; ++j) xor_piece(k + j, pattern[j]);
  }
  const int32_t pattern_start = 16 * k;  // a multiple of kLength: the pattern starts over here
  for (int j = 0; k < pieces; ++k, ++j) xor_piece(k, pattern[j]);
  for (int32_t p = 16 * pieces; p < count; ++p) block[p] ^= pattern_bytes[p - pattern_start];
  explicit_bzero(pattern, sizeof pattern);
}

// Stage 2 for one block with a key length known when compiling: the block is
// XORed in place, then each group is written straight from it, so that every
// write is a copy of a fixed size. False when a write fails.
template <int kLength>
bool MirrorBlock(HFILE output_file, unsigned char* block, int32_t count, const unsigned char* mirror) {
  MirrorBytes<kLength>(block, count, mirror);
  // The group position restarts at 0 with every block: whole groups from the
  // block's start, a round at a time, then the short one that is left.
  WriteCursor output(output_file);
  const int32_t whole = count - count % kLength;
  constexpr int32_t kRound = kGroupsPerRound * kLength;
  constexpr auto kRoundGroups = std::make_index_sequence<kGroupsPerRound>();
  int32_t start = 0;
  for (; start + kRound <= whole; start += kRound) {
    // Where the room holds the whole round, its writes cannot fail, and the
    // compiler drops the test of the room that each of them makes.
    if (output.Holds(kRound)) {
      WriteGroups<kLength>(output, block + start, kRoundGroups);
    } else if (!WriteGroups<kLength>(output, block + start, kRoundGroups)) {
      return false;
    }
  }
  for (; start < whole; start += kLength) {
    if (_lwrite(output, block + start, kLength) != kLength) return false;
  }
  const auto rest = static_cast<unsigned int>(count - start);
  return rest == 0 || _lwrite(output, block + start, rest) == rest;
}

template <size_t... kLengths>
constexpr auto MirrorBlocks(std::index_sequence<kLengths...>) {
  return std::array{&MirrorBlock<static_cast<int>(kLengths) + 1>...};
}

// MirrorBlock for each key length, 1 to 19, at index length - 1.
constexpr auto kMirrorBlocks = MirrorBlocks(std::make_index_sequence<kMaxKeyLength>());

}  // namespace

void KeystreamPass() {
  // The keystream position: set once per run, never reset. It is the file
  // offset of the byte it enciphers, so the keystream lands on offsets 0 to
  // 4095 whatever sizes the reads return.
  int32_t position = 0;
  DeriveSeed();
  // What stage 2 will make of these bytes, summed while they are at hand.
  Checksum result;
  unsigned char scratch[kKeystreamBlock];
  do {
    const unsigned int got = _lread(SourceFile, WorkBuffer, kKeystreamBlock);
    if (got == kFileCountError) {
      Fail(TransformStep::ReadSource);
      break;
    }
    const int32_t count = static_cast<int32_t>(got);
    const int64_t block_start = run.copied;
    while (position < static_cast<int32_t>(kKeystreamBlock) && position < block_start + count) {
      WorkBuffer[position - block_start] ^= KeystreamByte(NextKeystreamValue());
      ++position;
    }
    if (_lwrite(IntermediateFile, WorkBuffer, got) != got) {
      Fail(TransformStep::WriteIntermediate);
      break;
    }
    if (rewrite_mirror) AddRewritten(result, *rewrite_mirror, WorkBuffer, got, block_start, scratch);
    run.copied += count;
    const bool go_on =
        TransformProgress == nullptr || TransformProgress(TransformStage::Copy, run.copied, run.identity.size);
    if (!go_on || RunSignal() != 0) {
      Fail(TransformStep::Cancelled, 0);
      break;
    }
  } while (!AtEnd(SourceFile, TransformStep::ReadSource));
  explicit_bzero(scratch, sizeof scratch);
  if (!Failed()) run.result = result.Hex();
}

void MirrorPass() {
  const int32_t length = KeyLength;
  // The mirrored position counts from the full key length, in a short last
  // group too.
  uint8_t mirror[kMaxKeyLength];
  MirroredKeyBytes(KeyBuffer, length, mirror);
  if (!kMirrorBlocks[length - 1](OutputFile, WorkBuffer, ReadCount, mirror))
    transform_run::Fail(TransformStep::WriteOutput);
  explicit_bzero(mirror, sizeof mirror);
}

namespace {

TransformResult RunTransform(const char* path, const FileIdentity* expected) {
  run = Run{};
  CatchRunSignals();
  char path_copy[kMaxPath] = {};
  Transform(path, expected, path_copy);
  TransformResult result = Finish();
  ReleaseRunSignals();
  return result;
}

}  // namespace

TransformResult TransformFile(const char* path) { return RunTransform(path, nullptr); }

TransformResult TransformFile(const char* path, const FileIdentity& expected) { return RunTransform(path, &expected); }
