#pragma once
// The record of a run in progress, kept in the user's state directory so that
// a run that was interrupted (a crash, a kill, a power loss) can be finished
// later, by this program or by another one. It holds where the run's data
// lies and how far the run got, never the key or anything derived from it.
//
// One record per file, named for the file's device and inode, in
// $XDG_STATE_HOME/velmar/ (by default ~/.local/state/velmar/), made readable
// by the owner only. A record is written whole to a new name, made durable and
// then renamed over the old one, so that it is always either the old or the
// new one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/file_locks.h"

enum class RunProgress : uint8_t {
  Copying,    // the user's file is untouched; the intermediate file is being made
  Rewriting,  // the intermediate file is complete and durable; the user's file may be partly rewritten
};

struct RunRecord {
  std::string file;               // the user's file, its full name as bytes
  FileStamp stamp;                // the file as the run found it: identity, size, last modification
  std::string intermediate;       // the intermediate file, its full name as bytes
  int64_t intermediate_size = 0;  // its size once complete; 0 while copying
  RunProgress progress = RunProgress::Copying;
  bool operator==(const RunRecord&) const = default;
};

// The directory of the records; empty when neither XDG_STATE_HOME (an
// absolute name) nor HOME tells where it is.
std::string RunRecordDirectory();

// Writes the record, making the directory first if need be, and makes it
// durable when the record is of a rewrite (a record of a copy that a crash
// takes with it only leaves the intermediate file behind, as if there had
// been no record). False with errno.
bool WriteRunRecord(const RunRecord& record);

// Removes the record of the file with this stamp's identity and makes the
// removal durable; a record that is not there is no failure. False with errno.
bool RemoveRunRecord(const FileStamp& file);

// The record of the file with this stamp's identity, if there is one.
std::optional<RunRecord> RunRecordOf(const FileStamp& file);

// Every record that can be read, in no particular order. A run that is going
// on right now has one too; finishing it (run_finish.h) tells them apart.
std::vector<RunRecord> RecordedRuns();
