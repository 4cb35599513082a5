#pragma once
// The two-stage file transform. Stage 1 copies the user's file into an
// intermediate file and XORs the keystream into its first 4096 bytes; stage 2
// copies the intermediate file back over the user's file and XORs every byte
// with two key bytes from mirrored positions. Both stages are pure XOR with
// values that depend only on the key and the byte's position, so running the
// transform twice with the same key restores the file.
#include <cstdint>
#include <string>

#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_identity.h"

// The length of the key text in KeyBuffer, 1 to 19, while a run lasts.
extern int16_t KeyLength;
// The buffer both stages read into, while a run lasts.
extern unsigned char* WorkBuffer;
// The user's file read by stage 1, the intermediate file, and the user's file
// again, written by stage 2; HFILE_ERROR while not open.
extern HFILE SourceFile, IntermediateFile, OutputFile;
// The bytes delivered by the last stage-2 read.
extern int32_t ReadCount;

// Stage 1: copies SourceFile to IntermediateFile in 4096-byte blocks, with
// the keystream XORed into the first block.
void KeystreamPass();
// Stage 2 for one block: writes the ReadCount bytes at the start of
// WorkBuffer to OutputFile, one write per group of KeyLength bytes, each byte
// XORed with the key bytes at its group position and at the mirrored one.
void MirrorPass();

enum class TransformStep : uint8_t {
  None,
  Allocate,            // no memory for the buffer
  CheckFile,           // not a regular file (a directory, a FIFO, a device), a name too long, no key
  OpenSource,          // the file cannot be opened for reading and writing (read-only, for instance)
  CreateIntermediate,  // no intermediate file can be made beside the file
  ReadSource,
  WriteIntermediate,  // a full disk, for instance
  OpenOutput,
  ReadIntermediate,
  WriteOutput,
  SyncOutput,           // the rewritten file could not be made durable
  RemoveIntermediate,   // the file is transformed, but the intermediate file is still there
  Cancelled,            // stopped on request before the file was rewritten: it is unchanged
  Locked,               // another run, in this process or another, works on the file (EAGAIN)
  Unfinished,           // an earlier run on the file was interrupted: it is to be finished first (run_finish.h)
  RecordRun,            // the record of the run cannot be written (run_record.h)
  Changed,              // another program replaced, removed or changed the file while the run worked on it
  Interrupted,          // a signal stopped the rewrite: the intermediate file and the record are kept
  Grew,                 // another program lengthened the file while it was rewritten
  ReadBack,             // the rewritten file cannot be read back to check it
  Intermediate,         // the file is the intermediate file of another run, going on or recorded
  RecordUnusable,       // a record that names the file cannot be used (run_record.h): nothing is done
  WrongKey,             // finishing: the key does not match the data the run left
  IntermediateChanged,  // finishing: the intermediate file is gone or not as the run left it
  NeverRewritten,       // finishing: the run had not touched the file after all; its copy and record are gone
  StateFile,            // the file lies in the state directory: it is one of the program's records of runs
};

// Stage 1, stage 2, and the key check of finishing a run (run_finish.h).
enum class TransformStage : uint8_t { Copy, Rewrite, Check };

// Called between blocks with the bytes done so far and the file's size. In
// stage 1 a false return stops the run, which removes its copy and leaves the
// file untouched (TransformStep::Cancelled); in stage 2 the result is ignored:
// a rewrite is never stopped half-way by the hook. nullptr (the default): no
// reports. It is called after every block; whoever installs it limits its own
// work by the clock.
using TransformProgressHook = bool (*)(TransformStage stage, int64_t done, int64_t total);
extern TransformProgressHook TransformProgress;

struct TransformResult {
  TransformStep failed_step = TransformStep::None;  // None: the file was transformed completely
  int error = 0;                                    // errno of the failure, 0 if none applies
  bool output_touched = false;                      // some byte of the user's file was rewritten
  std::string kept_intermediate;                    // full name of the kept intermediate file, empty when none was kept
  bool run_recorded = false;                        // the run's record is kept: the run can be finished
  int signal = 0;                                   // the signal that came during the run (run_signals.h), 0 if none
  std::string record;                  // full name of the record that was kept, or that kept the run from starting
  std::string recorded_file;           // Intermediate: the file whose run the intermediate file belongs to
  std::string intermediate;            // finishing: the run's intermediate file, kept or not
  std::string intermediate_directory;  // CreateIntermediate: the directory that could not take it
  bool found_done = false;             // finishing: the file held the run's result already
  bool ok() const { return failed_step == TransformStep::None; }
};

// Transforms the file in place with the key in KeyBuffer; path is the file's
// name as bytes, at most kMaxPath - 1 of them (a longer one fails with
// ENAMETOOLONG). The intermediate file is made exclusively beside the file, in
// its own directory (symbolic links resolved), so that it lies on the same
// file system and is as durable as the file: "temp.dat", or another unused
// name when that is taken, readable by the owner only. A directory that cannot
// take it refuses the run before anything is written (CreateIntermediate).
//
// One run per file, and one run per copy: the run holds exclusive locks on
// the file and on its intermediate file (file_locks.h) from their first open
// to its end. A second run on the file fails at once (Locked), and the
// intermediate file of any run, going on or recorded, is refused as a file to
// transform (Intermediate); neither changes anything. The same file
// throughout: when stage 2 opens the file again by its name, it must be the
// file stage 1 read, with the size and last modification stage 1 saw, or
// nothing is written (Changed).
//
// Nothing another program does passes for success. While stage 1 copies the
// file it sums what stage 2 will write (run_result.h); after the rewrite the
// file is made durable and read back, and the run succeeds only if it reads
// back as exactly that, has its former size and is still the file its name
// refers to. A file truncated, written into or renamed over meanwhile fails
// (Changed) with the intermediate file and the record kept; one that was only
// lengthened holds the whole result and fails too (Grew), with the
// intermediate file kept, no longer needed.
//
// A record of the run (run_record.h) lasts from the intermediate file's
// creation to the run's end, and is made durable again, saying that the file
// may now be rewritten, before the first byte of the file is written. A file
// that has a record of an interrupted rewrite is not transformed again
// (Unfinished), nor one that a record that cannot be read names
// (RecordUnusable); a record of a run that never touched the file is cleared,
// with the run's copy when that is still its copy, and the run goes on.
//
// A failure before the user's file is touched leaves it unchanged and removes
// the intermediate file and the record. A failure once some byte of it was
// rewritten keeps both, names the intermediate file (durable since before the
// first write) and leaves the run to be finished (run_finish.h). On success
// the file is durable before the intermediate file is deleted, and the
// deletion is made durable before the record goes. The file keeps its
// length, permissions, owner and identity.
//
// SIGINT, SIGTERM and SIGHUP during the run stop it between blocks
// (run_signals.h): before the rewrite as Cancelled, during it as Interrupted.
//
// When the run is over, whether it succeeded or not, the key is wiped from
// KeyBuffer, SeedSum, the generator state and the buffer.
TransformResult TransformFile(const char* path);
// The same for a caller that checked the file by its name before: the file
// that `path` opens must still be `expected` (its device and inode), or the
// run fails with Changed and touches nothing. Another program may have given
// the name to another file since that check, which is never to be
// transformed in its stead.
TransformResult TransformFile(const char* path, const FileIdentity& expected);
