#pragma once
// Inside the cipher: the steps of a run up to the rewrite, each on the run's
// state (transform_run.h), shared by a run on one file (file_transform.h) and
// by a batch of runs (batch_transform.h), which takes each step for every
// file of the batch before the next.
#include "cipher/run_record.h"
#include "cipher/transform_run.h"

namespace transform_run {

// Takes the file's name into `path_copy`, kMaxPath bytes: it must be neither
// empty nor too long (CheckFile).
void TakeName(const char* path, char* path_copy);

// The name must refer to a regular file (CheckFile); the run notes its full name.
void CheckKind(const char* path_copy);

// Opens the user's file, takes the run's lock on it and its identity. A file
// that another run holds fails with Locked: LookAtRecords tells whether it is
// that run's intermediate file. With `expected`, the file opened must be the
// one the caller checked, of its device and inode: a name that another
// program has meanwhile given to another file fails with Changed before that
// file is even locked.
void OpenAndLock(const char* path_copy, const FileIdentity* expected = nullptr);

// What the records, read after the lock was taken, say of the file: it must
// be no run's intermediate file, and an earlier run on it must have left it
// untouched. Such a run's copy, when still its copy, and its record go; a run
// that may have rewritten part of it is to be finished first (Unfinished).
void LookAtRecords(const RecordedState& state);

// Creates the intermediate file exclusively beside the user's file, so that it
// is as durable as the file: "temp.dat", or the first of "temp1.dat",
// "temp2.dat", ... that is not in use. It is locked for the run, as the file is.
// `tried`, when given, counts the names of the directory that are known to be
// taken (0: none), and counts on past the one this run takes: the runs of a
// batch in one directory then try each name once.
void CreateIntermediate(int* tried = nullptr);

// Fills run.record with what the run knows before its copy holds a byte.
void DescribeRun();

// Opens the user's file again by its name into OutputFile; the name must
// still name the file stage 1 read, unchanged since (Changed).
void OpenOutput(const char* path_copy);

}  // namespace transform_run
