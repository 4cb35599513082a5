#pragma once
// Finishing a run that its record (run_record.h) shows as not ended: the
// program was killed, crashed, lost its power or was stopped while it
// rewrote the file, or while it made the intermediate file.
//
// Nothing is done on the record's word alone. The intermediate file must
// still be the one the run made (device, inode and birth time, as recorded),
// with its recorded size, and it must not be the user's file itself; the
// user's file must be the recorded one, with its size. Whatever does not fit
// is left alone, the record included, and said.
//
// A run that never touched the user's file is finished by removing its
// intermediate file, when that is still its copy, and its record; no key is
// needed. A run that may have rewritten part of the file is finished with the
// key in KeyBuffer: the key must have the recorded length and is checked
// against the data the run left before anything is written, and a key that
// does not match changes nothing (WrongKey). Then the second stage is done
// again, from the kept intermediate file over the whole file, and the file is
// made durable and read back as in a transform (file_transform.h); only then
// do the intermediate file and the record go. The file then holds exactly
// what the interrupted run would have made of it.
//
// How the key is checked. Where the file has been rewritten, a byte of the
// file XORed with the same byte of the intermediate file gives the two
// mirrored key bytes that stage 2 used there; where it has not, it gives the
// keystream byte. With the length fixed, so is the block size, and a single
// stretch of the rewrite as long as the key settles every mirrored byte: the
// check reads the first 4096 bytes of both files, and each 512-byte sector of
// them (what a disk writes whole) must read as rewritten with the key or as
// untouched with it. One that reads as rewritten settles it; when none does,
// the rewrite left nothing at the file's start (it had not begun, or a power
// loss kept only later parts of it), and the key must then give, over the
// whole intermediate file, the recorded checksum of the run's result. So must
// it where a sector reads neither way: another program wrote there while the
// run went on (or cut the file, which the rewrite then filled again), which
// says nothing of the key, and the file is still the run's, with its size. A
// record that holds no result (a power loss took the update that said the
// rewrite began) is checked over the rest of the file instead, sector by
// sector as the start; a key that shares the run's keystream but not its
// mirrored bytes (one that differs in its first character only) is told
// apart by any sector of the rewrite that lasted. Where none did, the file is
// still what the copy was made of and no key can be told from another: the
// copy and the record go, and the file stays as it was (NeverRewritten).
//
// A run whose file holds its recorded result already needs no key either
// (SettleRun): it was killed after its rewrite was whole (in a batch, perhaps
// long before the copies went). The file is made durable first and then read
// whole against the recorded checksum; only then do its copy, when that is
// still its copy, and its record go (found_done). Given a key, FinishRun
// checks it all the same, and rewrites the file from the copy. A record that a crash brought back after
// its run had ended names an intermediate file that is gone, since a run
// removes its copy durably before its record: when the file then holds the
// run's recorded result, the record only goes (found_done).
#include <functional>
#include <optional>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"
#include "cipher/stream_transform.h"

// Where a recorded run stands, for a run that does not go on (RunGoesOn).
enum class RunStanding : uint8_t {
  Untouched,  // it never touched its file: its copy and its record can go, without a key
  CopyLost,   // it never touched its file, and its copy is gone or another file has its name: only the record goes
  ToFinish,   // its file may be partly rewritten, and its copy is as the run left it: finishing needs the key
  CopyGone,   // its file may be partly rewritten, and its copy is gone or another file has its name
  Unusable,   // the record names the user's file itself as the copy: it is never acted on
};

// A run that was copying when the machine was started again is taken as one
// that may have rewritten its file once its copy is complete, since a power
// loss may have lost the record that said so; within one start of the
// machine, a record of a copy shows that the file is untouched.
RunStanding StandingOf(const RunRecord& record);

// Whether finishing the run needs the key (ToFinish).
bool NeedsKey(const RunRecord& record);

// The record of a run as it stands for the file that `path` names now, the
// recorded file (device, inode and birth) under whatever name: the file named
// by `path`, made full, and the copy beside it when it is no longer found
// under its recorded name but is, by its identity, beside the file under the
// same last name (moved along with the file's directory).
RunRecord RunAsFoundAt(const RunRecord& record, const char* path);

// The record of a run on the file that `path` names now that may have
// rewritten part of it, if one was kept, as found at `path` (RunAsFoundAt),
// where FinishRun will find its files. A run that never touched the file is
// none.
std::optional<RunRecord> UnfinishedRunOf(const char* path);

// The recorded run, going on or not, whose intermediate file is the file
// that `path` names now (by its identity), if there is one: a file that is
// never to be transformed, into a copy or anywhere else, since it holds a
// run's data in a form of its own.
std::optional<RunRecord> RunWhoseCopyIs(const char* path);

// Whether the recorded run is still going on, here or in another process:
// the lock on its file or on its intermediate file is held.
bool RunGoesOn(const RunRecord& record);

// For a run that never touched its file (Untouched, CopyLost), by one who
// knows that it does not go on: removes its copy, when that is still its
// copy, durably, and then its record.
void ClearRun(const RunRecord& record);

// Finishes the recorded run, as above. The progress hook (file_transform.h)
// hears of a key check over the whole copy as TransformStage::Check, which it
// may stop (Cancelled: nothing changed, the run still unfinished), and of the
// rewrite as of a rewrite. A run that is still going on, here or in another
// process, fails with Locked and changes nothing. A file that is no longer
// the one recorded, or no longer has its length, fails with Changed; an
// intermediate file that is gone or not as the run left it fails with
// IntermediateChanged; a record that names the file itself as its copy fails
// with Intermediate. Each of these keeps the record. A run found never to have
// touched its file fails with NeverRewritten, its copy and record gone. Either way the key is
// wiped afterwards, as after a transform. The result's kept_intermediate names
// the intermediate file while it remains, and its record the record.
TransformResult FinishRun(const RunRecord& record);

// FinishRun without a key: finishes what needs none (a run that never touched
// its file, one whose file holds its result already, a record whose copy is
// gone) and fails with Unfinished, changing nothing, where the key is needed.
TransformResult SettleRun(const RunRecord& record);

// Whether the record's name of the file still leads to the recorded file,
// with its recorded size: only there can FinishRun finish the run.
bool FileIsAsRecorded(const RunRecord& record);

// Writes the run's intended result into a new file: the run's copy, read from
// its start under the record's name of it and transformed by `stage_two` as
// it passes; true once the new file is in place, made durable and read back as
// the record's result, which the writer (who knows where the new file goes)
// checks. It never replaces a name.
using NewFileWriter = std::function<bool(const RunRecord& record, StreamTransform& stage_two)>;

// Finishes a run that may have rewritten part of its file (ToFinish) into a
// new file, for a file that is no longer there as recorded (another program
// put a file of its own under the name, or cut it): the user's data then lives
// only in the copy. The file under the name is never touched. As FinishRun,
// the copy must be the run's, with its size, and is held and locked; the key
// in KeyBuffer must have the recorded length and give the recorded result
// over the whole copy (a record without a result is refused: IntermediateChanged),
// or nothing is written (WrongKey). Then `write` makes the new file, a failure
// of it is WriteOutput; only after it do the copy and the record go (the
// record also when the copy cannot be removed: RemoveIntermediate). A file
// still as recorded is refused (Unfinished): FinishRun finishes it in place.
TransformResult FinishRunInto(const RunRecord& record, const NewFileWriter& write);

// Lets go of the record without touching any file; false with errno.
bool ForgetRun(const RunRecord& record);
