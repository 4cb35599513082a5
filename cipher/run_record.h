#pragma once
// The record of a run in progress, kept in the user's state directory so that
// a run that was interrupted (a crash, a kill, a power loss) can be finished
// later, by this program or by another one. It holds where the run's data
// lies, who those files are, how far the run got, the key's length and a
// checksum of the result the run makes; never the key itself. The length can
// be read from the file itself, and the checksum tells nothing the result
// does not.
//
// The records are files of their own in $XDG_STATE_HOME/velmar/ (by default
// ~/.local/state/velmar/), each under a name of its own, readable by the
// owner only. A record holds one run, or the runs of a batch made together
// (batch_transform.h), each begun by its file's name. A record is written
// whole under a new name and then renamed into place, so that it is always
// whole; later news of a run is appended to it as an update that names the
// run's file, and a run of several that has ended is said so by an update,
// too; the record goes with its last run.
//
// Nothing is taken on a record's word: the state directory and each record
// must belong to the user and be writable by no one else, and a record names
// its files with their identity (device, inode, birth time), which whoever
// acts on it compares first (run_finish.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/file_identity.h"

enum class RunProgress : uint8_t {
  Copying,    // the user's file is untouched; the intermediate file is being made
  Rewriting,  // the intermediate file is complete and durable; the user's file may be partly rewritten
  Ended,      // in a record of several runs: this one is over, and nothing of it is left to do
};

struct RunRecord {
  std::string file;                    // the user's file, its full name as bytes
  FileIdentity identity;               // the file as the run found it: device, inode, birth, size, last modification
  std::string intermediate;            // the intermediate file, its full name as bytes
  FileIdentity intermediate_identity;  // its device, inode and birth
  int64_t intermediate_size = 0;       // its size once complete; 0 while copying
  int key_length = 0;
  std::string result;  // the checksum of the bytes the rewrite writes (hex); empty while copying
  RunProgress progress = RunProgress::Copying;
  std::string boot;    // the machine's boot number when it was written (BootNumber)
  std::string record;  // the record's own full name; not part of its text
  bool operator==(const RunRecord&) const = default;
};

// What keeps a record from being used, each said with the record's name.
enum class RecordTrouble : uint8_t {
  UnsafeDirectory,  // the state directory is not the user's alone (or not a directory): nothing in it is used
  UnsafeRecord,     // the record belongs to another user, or others may write it, or it is no plain file
  Unreadable,       // it cannot be read (error)
  Damaged,          // not a record of this program, or cut short
  OlderForm,        // written by an older version, without the identities this one needs
};

struct RecordProblem {
  RecordTrouble trouble = RecordTrouble::Damaged;
  std::string record;        // the record's full name, or the state directory's
  std::string file;          // what it names as the user's file, where that can be read
  std::string intermediate;  // ... and as the intermediate file
  int error = 0;
};

struct RecordedState {
  std::vector<RunRecord> runs;
  std::vector<RecordProblem> problems;
};

// The directory of the records; empty when neither XDG_STATE_HOME (an
// absolute name) nor HOME tells where it is.
std::string RunRecordDirectory();

// What is wrong with the state directory as it is now, if anything: it must
// be a directory (not a symbolic link) that belongs to the user and that no
// one else may write. A directory that is not there yet is no problem.
std::optional<RecordProblem> StateDirectoryProblem();

// Writes the record whole, making the state directory first if need be,
// under the record's name (record.record), which a first writing chooses, and
// makes it durable with one sync before this returns. A run writes it once,
// before its intermediate file holds anything, so that no copy of the user's
// data is ever durable without a record that names it. False with errno;
// EPERM when the state directory is not the user's alone
// (StateDirectoryProblem says why).
bool WriteRunRecord(RunRecord& record);
// The same for the runs of a batch, all in one record, with one sync; each
// run's `record` names it.
bool WriteRunRecord(std::vector<RunRecord>& runs);

// Appends the run's progress, its intermediate file's size and the result's
// checksum to its record, without a sync: a kill leaves it in the record, and
// a power loss that takes it along leaves a record of a copy whose copy is
// complete, which is then taken as one that may have rewritten its file
// (run_finish.h). An update that a crash cut short is read as none. False
// with errno.
bool UpdateRunRecord(const RunRecord& record);
// The same for runs of one record, all in one write.
bool UpdateRunRecord(const std::vector<RunRecord>& runs);

// Removes the run from its record: the record itself when no other run of it
// is left, an update that says that the run ended otherwise (the run found
// in the record by its files' identities, whatever name it now has). Neither
// is synced: the runs remove their intermediate file durably first, and a run
// that a crash brings back then names an intermediate file that is gone,
// which is how it is recognised (run_finish.h). A record that is not there,
// or is no record of this form, goes as it is. False with errno.
bool RemoveRunRecord(const RunRecord& record);
// The same for runs of one record, all in one write.
bool RemoveRunRecord(const std::vector<RunRecord>& runs);

// Every record in the state directory, read and checked, in no particular
// order: the runs, and what keeps the other records from being used. A run
// that is going on right now has a record too; finishing it (run_finish.h)
// tells them apart.
RecordedState RecordsInStateDirectory();
// The runs alone.
std::vector<RunRecord> RecordedRuns();

// Clears what a crash while a record was being written leaves behind: a record
// that is empty (its text never reached the disk) or whose runs have all
// ended (two runs of it ended at the same moment), and the new text of a
// record that was never renamed into force, along with the intermediate file
// of a run that died right after it made it (empty, and only when it is that
// very file). Nothing that a running program is writing is touched.
void ClearRecordLeftovers();
