#pragma once
// Finishing a run that its record (run_record.h) shows as not ended: the
// program was killed, crashed, lost its power or was stopped while it
// rewrote the file, or while it made the intermediate file.
//
// A run that never touched the user's file is finished by removing its
// intermediate file and its record; no key is needed. A run that may have
// rewritten part of the file is finished with the key in KeyBuffer: the key is
// first checked against the data the run left, and a key that does not match
// changes nothing (WrongKey). Then the second stage is done again, from the
// kept intermediate file over the whole file, the file is made durable, and
// the intermediate file and the record are removed: the file then holds what
// the interrupted run would have made of it.
//
// How the key is checked. Where the file has been rewritten, a byte of the
// file XORed with the same byte of the intermediate file gives the two
// mirrored key bytes that stage 2 used there, which are all that finishing
// needs; where it has not, it gives the keystream byte (in the first 4096
// bytes) or zero (behind them), the file's bytes from before the run. The key
// matches when the file reads as rewritten with it from its start up to some
// point and as not rewritten from there on, where a 4096-byte block past that
// point may also read wholly as rewritten (a write that reached the disk out
// of order before a power loss). Two keys with the same mirrored bytes finish
// a run alike (a key and its reverse, for instance).
//
// A run that wrote nothing durable left no mirrored bytes to check against.
// Its file still reads as untouched, the keystream on its first 4096 bytes
// included, and so the file is shown to be the original, byte for byte.
// Finishing such a run with a key whose keystream matches gives exactly what a
// new run with that key would give: the original transformed with it. A key
// with another keystream does not match. The check is decisive once the rewritten
// part covers the first 21,864 bytes of the file (or all of it), which the
// rewrite's first write-out already does: up to there, a key of another
// length whose mirrored bytes repeat in the same pattern would pass as well.
#include <optional>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"

// The record of a run on the file that `path` names now, if one was kept:
// the same file (device and inode), whatever name the record gives it. The
// record it gives names the file by `path`, made full, where FinishRun will
// find it.
std::optional<RunRecord> UnfinishedRunOf(const char* path);

// Whether the recorded run is still going on, here or in another process:
// its file's lock is held.
bool RunGoesOn(const RunRecord& record);

// Finishes the recorded run, as above. The progress hook (file_transform.h)
// hears of the key check as of a copy, which it may stop (Cancelled: nothing
// changed), and of the rewrite as of a rewrite. A run that is still going on, here or
// in another process, holds its file's lock: that fails with Locked and
// changes nothing. A file that is no longer the one recorded, or no longer
// has its length, fails with Changed; an intermediate file that is gone or
// not as the run left it fails with IntermediateChanged and the record is
// removed, since nothing can be finished from it any more. Either way the
// key is wiped afterwards, as after a transform. The result's
// kept_intermediate names the intermediate file while it remains.
TransformResult FinishRun(const RunRecord& record);
