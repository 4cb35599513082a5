#pragma once
// Many files in place at the cost of a few. The files of a batch go through
// each step of a run together, so that what makes a step durable is done
// once for the batch instead of once for each file: their intermediate files
// are made, each beside its file, and recorded in one record with one sync;
// the copies are made and made durable together; the files are rewritten,
// made durable together, read back and checked, and their copies removed,
// each directory's removals made durable once; the record goes last. Where a
// file system can be synced as a whole (file_system_sync.h), one sync of it
// does for all its files; elsewhere each file is synced as a single run
// syncs it.
//
// Each file of a batch is as safe as one transformed alone (file_transform.h):
// locked for the batch with its copy, checked against the records before
// anything is done to it, not rewritten before its copy is durable and
// recorded, and done only when it reads back as exactly its transform under
// its name. Each file is recorded as one that may be rewritten just before
// its rewrite, so an interrupted batch leaves the files it never reached
// recorded as untouched: they are let go of together without a key
// (batch_finish.h), the others are finished file by file as a single run is
// (run_finish.h), from the same record: those rewritten whole without the
// key, the rest with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cipher/file_transform.h"

// What one batch takes at most: enough files that its syncs cost little
// beside the files themselves, few enough bytes that its copies do not take
// gigabytes of the disk at once, and a record of a size that stays a record
// (run_record.h). A file of kAloneFrom bytes or more is transformed alone
// (TransformFile): beside its bytes, its syncs cost nothing.
class BatchLimit {
 public:
  static constexpr size_t kFiles = 1000;
  static constexpr int64_t kBytes = int64_t{64} << 20;
  static constexpr int64_t kAloneFrom = int64_t{4} << 20;

  // At most `files` files, for a process that may hold two descriptors for
  // each (their locks) beside its own.
  explicit BatchLimit(size_t files = kFiles);

  // Whether a file of `size` bytes named `path` joins the batch of those
  // added so far; a first file always does, unless it is to run alone.
  bool Takes(const std::string& path, int64_t size) const;
  void Add(const std::string& path, int64_t size);
  void Clear();
  size_t files() const { return files_; }

  static bool RunsAlone(int64_t size) { return size >= kAloneFrom; }

 private:
  size_t RecordBytes(const std::string& path) const;

  size_t most_files_;
  size_t current_directory_;  // the length of its full name, for the names of relative paths
  size_t files_ = 0;
  int64_t bytes_ = 0;
  size_t record_bytes_ = 0;
};

// Transforms the files in place as one batch with the key in KeyBuffer, each
// as TransformFile would (file_transform.h), and gives each file's result in
// the order of `paths`. A signal (run_signals.h) before the rewrites stops the
// whole batch with every file unchanged (Cancelled); one during them lets the
// file being rewritten end as a single run ends, the files done before it
// complete, and the files after it stay unchanged (Cancelled). The progress
// hook hears of the batch as of one file: bytes copied, then rewritten, of
// all the batch's bytes. When the batch is over the key is wiped from
// KeyBuffer, SeedSum, the generator state and the buffer. `expected`, when
// given, holds for each path the file the caller checked under it, which the
// path must still open (TransformFile with an expected file).
std::vector<TransformResult> TransformBatch(const std::vector<std::string>& paths,
                                            const std::vector<FileIdentity>& expected = {});
