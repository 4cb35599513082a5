#pragma once
// Inside the cipher: the state of one run, shared by the transform and by
// finishing a recorded run, which does the transform's second stage again.
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "cipher/file_transform.h"
#include "platform/kernel/file_locks.h"

namespace transform_run {

inline constexpr unsigned int kKeystreamBlock = 4096;  // the stage-1 block

// What one run has done so far, for its ending.
struct Run {
  TransformStep failed_step = TransformStep::None;
  int error = 0;
  size_t buffer_size = 0;
  int32_t block_size = 0;          // the stage-2 block
  HLOCK lock = kNoLock;            // on the user's file, for the whole run
  FileStamp stamp;                 // the user's file as the run first opened it
  bool intermediate_made = false;  // by this run: its end removes it unless it is needed
  bool recorded = false;           // the run's record exists
  bool output_touched = false;
  int64_t copied = 0;    // bytes written to the intermediate file by stage 1
  int64_t restored = 0;  // bytes written back by stage 2
};

extern Run run;

inline bool Failed() { return run.failed_step != TransformStep::None; }

// Records the run's first failure, with the errno of the call that failed.
void Fail(TransformStep step, int error = errno);

// The end-of-file test; a test that itself fails ends the read loop as the end
// of the file would, and fails the run with `step`.
bool AtEnd(HFILE file, TransformStep step);

// Takes the run's lock on the file behind the handle. A file system that has
// no such locks (some network and FUSE file systems) lets the run go on
// without one, kept to one file by the file's identity alone. Fails Locked
// when another run holds the lock.
void LockTheFile(HFILE file);

// Sets KeyLength and the block size from KeyBuffer and takes the buffer;
// fails CheckFile without a key, Allocate without memory.
void TakeBuffer();

// Stage 2 over the whole intermediate file, from its start, into OutputFile:
// `expected` bytes, or the run fails (ReadIntermediate). A signal noted
// between blocks stops it (Interrupted).
void Rewrite(int64_t expected);

// Closes the handles (noting whether the user's file was touched first) and
// wipes the key and the buffer; the lock stays.
void CloseAndWipe();
// Frees the buffer, last of all.
void FreeBuffer();

// Closes the handle and forgets it, which _lclose releases even when it
// fails; false when the close reports a failure.
bool Close(HFILE& file);

}  // namespace transform_run
