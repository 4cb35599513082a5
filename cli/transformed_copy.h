#pragma once
// A transformed copy of a file under a new name; the file itself is only
// read. The copy is written to a file without a name in the new name's
// directory (where the file system has none, to a temporary name beside it,
// "NAME.velmar-XXXXXX", made exclusively), readable by the owner only, made
// durable and read back, given the file's permissions and only then given
// the new name, which it never replaces; then the directory is made durable.
// So an interruption (a kill, a crash, a power loss) never leaves a part of
// a copy under the new name, nor anything at all where the file system has
// files without names, a name that exists is never touched, and a copy said
// to be written holds the transform.
#include <cstdint>
#include <string>

#include "cipher/stream_transform.h"

enum class CopyStep : uint8_t {
  None,
  OpenOriginal,  // the file cannot be opened for reading
  Exists,        // the new name exists already
  Create,        // no temporary file can be made beside it
  Read,
  Write,  // a full disk, for instance
  Sync,
  ReadBack,       // the copy, made durable, does not read back as it was written
  Replaced,       // the name no longer leads to the file expected
  Changed,        // another program changed the file while it was copied
  Place,          // the copy cannot be renamed to its new name
  SyncDirectory,  // the copy is in place, but its name may not survive a crash
  Interrupted,    // a signal stopped the copy (run_signals.h): nothing was kept
};

struct CopyResult {
  CopyStep failed_step = CopyStep::None;
  int error = 0;   // errno of the failure, 0 if none applies
  int signal = 0;  // the signal that stopped the copy, 0 if none
  bool ok() const { return failed_step == CopyStep::None; }
};

// Called between blocks with the bytes copied and the file's size.
using CopyProgress = void (*)(int64_t done, int64_t total);

// Writes `original`, transformed by `transform` from its offset 0, under the
// new name `target`, whose directory exists, when the file opened is the one
// of device `device` and inode `inode`. SIGINT, SIGTERM and SIGHUP stop the
// copy between blocks and remove its temporary file. With `meant`, the
// checksum (run_result.h) of what the copy must hold, for a file that stands
// for another (a run's intermediate file), a copy that does not read back as
// that is never named (ReadBack).
CopyResult WriteTransformedCopy(const char* original, uint64_t device, uint64_t inode, const std::string& target,
                                StreamTransform& transform, CopyProgress progress, const std::string& meant = "");
;

// Whether copies can be made in `directory`: said once, before the key is
// asked, rather than once for every file of an archive. kExitOk, or
// kExitUsage after the mistake was said for `command`.
int CheckOutputDirectory(const char* command, const std::string& directory);

// What went wrong, in German, for the line of the file; `shown_target` is
// the new name as the lines show it.
std::string CopyFailureWords(const CopyResult& result, const std::string& shown_target);
