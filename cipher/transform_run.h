#pragma once
// Inside the cipher: the state of one run, shared by the transform and by
// finishing a recorded run, which does the transform's second stage again.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"
#include "cipher/run_result.h"
#include "platform/kernel/file_identity.h"
#include "platform/kernel/file_locks.h"

namespace transform_run {

inline constexpr unsigned int kKeystreamBlock = 4096;  // the stage-1 block

// What one run has done so far, for its ending.
struct Run {
  TransformStep failed_step = TransformStep::None;
  int error = 0;
  size_t buffer_size = 0;
  int32_t block_size = 0;    // the stage-2 block
  HLOCK lock = kNoLock;      // on the user's file, for the whole run
  FileIdentity identity;     // the user's file as the run first opened it
  std::string file;          // the user's file, its full name
  std::string intermediate;  // the intermediate file, its full name
  FileIdentity intermediate_identity;
  HLOCK intermediate_lock = kNoLock;  // on the intermediate file, for the whole run
  bool intermediate_made = false;     // by this run: its end removes it unless it is needed
  RunRecord record;                   // as last written
  bool recorded = false;              // the run's record exists
  bool output_touched = false;
  int64_t copied = 0;           // bytes written to the intermediate file by stage 1
  int64_t restored = 0;         // bytes written back by stage 2
  std::string result;           // the checksum of what stage 2 writes, once known (run_result.h)
  std::string blocking_record;  // the record that kept the run from starting
  std::string blocking_file;    // ... and the file it records, when that is another
};

extern Run run;

// Stage 2's XOR, for the checksum of its result while stage 1 runs; set for
// the runs that stage 1 sums.
extern std::optional<MirrorStream> rewrite_mirror;

inline bool Failed() { return run.failed_step != TransformStep::None; }

// Records the run's first failure, with the errno of the call that failed.
void Fail(TransformStep step, int error = errno);

// The end-of-file test; a test that itself fails ends the read loop as the end
// of the file would, and fails the run with `step`.
bool AtEnd(HFILE file, TransformStep step);

// Takes an exclusive lock on the file behind the handle, for the run. A file
// system that has no such locks (some network and FUSE file systems) lets the
// run go on without one, kept to one file by the file's identity alone. False
// with errno EAGAIN when another run holds the lock; false otherwise only
// when taking it failed for another reason.
bool TakeLock(HFILE file, HLOCK* lock);

// Sets KeyLength and the block size from KeyBuffer and takes the buffer;
// fails CheckFile without a key, Allocate without memory.
void TakeBuffer();

// Stage 2 over the whole intermediate file, from its start, into OutputFile:
// `expected` bytes, or the run fails (ReadIntermediate). A signal noted
// between blocks stops it (Interrupted). When run.result is empty, the
// checksum of what it writes becomes run.result.
void Rewrite(int64_t expected);

// After the rewrite: the file is made durable and must then read back as
// run.result over `size` bytes, have that size and still be the file that the
// name `name` refers to. Otherwise another program changed it (Changed), or
// lengthened it and left what the run wrote (Grew).
void CheckRewrite(const std::string& name, int64_t size);
// The same for a file made durable already, read back through OutputFile.
void CheckReadBack(const std::string& name, int64_t size);

// Removes the intermediate file, if its name still refers to it, and makes
// the removal durable (unless the caller syncs its directory itself); false
// with errno when the removal failed. A name that is gone, or that another
// file has taken, is left as it is.
bool RemoveIntermediate(bool sync_directory = true);

// Whether the failed run leaves its file to be finished from its copy and its
// record: some byte of it was rewritten, and it does not hold the whole
// result (as one that another program only lengthened does).
bool LeftToFinish();

// Removes the intermediate file that the run made unless it is needed: to
// finish the run, or as the only form of what another program appended to a
// file that grew. One that cannot be removed is kept and fails the run
// (RemoveIntermediate). result.kept_intermediate names a copy kept.
void RemoveCopyUnlessNeeded(bool to_finish, bool sync_directory, TransformResult& result);

// What became of the run, into the caller's result, once it has ended.
void TakeOutcome(bool to_finish, TransformResult& result);

// Closes the handles (noting whether the user's file was touched first) and
// wipes the key and the buffer; the locks stay.
void CloseAndWipe();
// Releases the locks and frees the buffer, last of all.
void EndRun();

// Closes the handle and forgets it, which _lclose releases even when it
// fails; false when the close reports a failure.
bool Close(HFILE& file);

}  // namespace transform_run
