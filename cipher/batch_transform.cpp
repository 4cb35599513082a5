#include "cipher/batch_transform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "cipher/batch_file_systems.h"
#include "cipher/keystream.h"
#include "cipher/run_record.h"
#include "cipher/run_signals.h"
#include "cipher/run_steps.h"
#include "cipher/transform_run.h"
#include "platform/kernel/file_identity.h"
#include "platform/kernel/file_locks.h"

namespace {

using namespace transform_run;

// What the record of a run takes beside its names: its numbers, its checksum
// and two updates, at their longest.
constexpr size_t kRecordOfARun = 700;
// The record of a batch, updates included, stays well below the largest
// record that is read as one (run_record.cpp).
constexpr size_t kRecordOfABatch = 768 << 10;

// The length of a name as a record writes it: control bytes, '%' and DEL
// take three bytes each.
size_t RecordedLength(const std::string& name) {
  size_t length = 0;
  for (const unsigned char byte : name) length += byte < 0x20 || byte == '%' || byte == 0x7F ? 3 : 1;
  return length;
}

std::string DirectoryPart(const std::string& full_name) {
  const size_t slash = full_name.find_last_of('/');
  return slash == 0 ? "/" : full_name.substr(0, slash);
}

// One file of the batch, with its run's state while another's is in `run`.
struct Member {
  std::string path;
  const FileIdentity* expected = nullptr;
  Run state;
  bool to_finish = false;
  TransformResult result;
};

class Batch {
 public:
  Batch(const std::vector<std::string>& paths, const std::vector<FileIdentity>& expected);
  std::vector<TransformResult> Go();

 private:
  // Runs `step` on each member whose run has not failed (or on each), with
  // its state in `run`.
  template <class Step>
  void Each(const Step& step, bool failed_too = false);
  void FailEach(TransformStep step, int error);
  // The devices of the members whose runs go on.
  std::set<uint64_t> Devices();
  // Syncs what the members that go on wrote, each file system as a whole or
  // file by file; those on a file system whose sync failed fail with `step`.
  void SyncWritten(TransformStep step);
  // Tells the progress hook how far the batch has got; false: stop it.
  bool Report(TransformStage stage, int64_t done) const;

  void Prepare();
  void LockFiles();
  void LookAtRecords();
  void CreateIntermediates();
  void Record();
  void Copy();
  void Rewrite();
  void ReadBack();
  void End();

  std::vector<Member> members_;
  BatchFileSystems file_systems_;
  TransformProgressHook progress_;
  Run shared_;  // what the runs share: the buffer's size, the stage-2 block, a failure of them all
  int64_t total_ = 0;
  bool stopped_ = false;  // a signal or the progress hook asked to stop
};

Batch::Batch(const std::vector<std::string>& paths, const std::vector<FileIdentity>& expected)
    : progress_(TransformProgress) {
  members_.reserve(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    members_.emplace_back().path = paths[i];
    if (i < expected.size()) members_.back().expected = &expected[i];
  }
}

template <class Step>
void Batch::Each(const Step& step, bool failed_too) {
  for (Member& member : members_) {
    std::swap(run, member.state);
    if (failed_too || !Failed()) step(member);
    std::swap(run, member.state);
  }
}

void Batch::FailEach(TransformStep step, int error) {
  Each([&](Member&) { Fail(step, error); });
}

std::set<uint64_t> Batch::Devices() {
  std::set<uint64_t> devices;
  Each([&](Member&) { devices.insert(run.intermediate_identity.device); });
  return devices;
}

void Batch::SyncWritten(TransformStep step) {
  const std::map<uint64_t, int> failed = file_systems_.Sync(Devices());
  Each([&](Member&) {
    const auto found = failed.find(run.intermediate_identity.device);
    if (found != failed.end()) Fail(step, found->second);
  });
}

bool Batch::Report(TransformStage stage, int64_t done) const {
  return progress_ == nullptr || progress_(stage, done, total_);
}

void Batch::Prepare() {
  run = Run{};
  TakeBuffer();
  if (!Failed()) {
    rewrite_mirror.emplace(KeyBuffer, KeyLength, run.block_size);
    if (!rewrite_mirror->ok()) Fail(TransformStep::Allocate, ENOMEM);
  }
  shared_ = run;
  for (Member& member : members_) {
    member.state.block_size = shared_.block_size;
    member.state.buffer_size = shared_.buffer_size;
    member.state.failed_step = shared_.failed_step;
    member.state.error = shared_.error;
  }
}

// Each file is opened and locked; the records are read only once all are
// locked, so that no run on any of them can write one meanwhile. Only the
// locks stay open: a process has few handles.
void Batch::LockFiles() {
  Each([](Member& member) {
    char path_copy[kMaxPath];
    TakeName(member.path.c_str(), path_copy);
    if (!Failed()) CheckKind(path_copy);
    if (!Failed()) OpenAndLock(path_copy, member.expected);
    if (SourceFile != HFILE_ERROR) Close(SourceFile);
  });
}

void Batch::LookAtRecords() {
  const RecordedState state = RecordsInStateDirectory();
  Each(
      [&](Member&) {
        if (!Failed() || run.failed_step == TransformStep::Locked) transform_run::LookAtRecords(state);
      },
      true);
}

void Batch::CreateIntermediates() {
  // The names known to be taken in each directory, so that the batch's
  // copies in one directory try each name once.
  std::map<std::string, int> tried;
  Each([&](Member&) {
    CreateIntermediate(&tried[DirectoryPart(run.file)]);
    if (IntermediateFile != HFILE_ERROR && !Close(IntermediateFile)) Fail(TransformStep::CreateIntermediate);
    if (Failed()) return;
    DescribeRun();
    total_ += run.identity.size;
    file_systems_.Add(run.intermediate_identity.device, DirectoryPart(run.intermediate).c_str());
  });
}

// One record for the batch, written before any copy holds a byte.
void Batch::Record() {
  std::vector<RunRecord> runs;
  Each([&](Member&) { runs.push_back(run.record); });
  if (runs.empty()) return;
  if (!WriteRunRecord(runs)) return FailEach(TransformStep::RecordRun, errno);
  Each([&](Member&) {
    run.record.record = runs.front().record;
    run.recorded = true;
  });
}

// Opens the file `name` for the run when it is still the file `expected`;
// fails `step` otherwise.
HFILE OpenSame(const std::string& name, const FileIdentity& expected, int mode, TransformStep step) {
  const HFILE file = _lopen(name.c_str(), mode);
  FileIdentity opened;
  if (file == HFILE_ERROR || !IdentityOfFile(file, &opened) || !opened.SameFile(expected)) {
    Fail(file == HFILE_ERROR && errno == ENOENT ? TransformStep::Changed : step,
         file == HFILE_ERROR && errno != ENOENT ? errno : 0);
    if (file != HFILE_ERROR) _lclose(file);
    return HFILE_ERROR;
  }
  return file;
}

void CloseQuietly(HFILE& file) {
  if (file != HFILE_ERROR) Close(file);
}

// Stage 1 for each file, and the copies made durable together. Where the
// file system is not synced as a whole, each copy is synced as a single run
// syncs it, and each directory once.
void Batch::Copy() {
  int64_t done = 0;
  std::set<std::string> directories;
  Each([&](Member& member) {
    if (stopped_) return Fail(TransformStep::Cancelled, 0);
    SourceFile = OpenSame(member.path, run.identity, OF_READ, TransformStep::OpenSource);
    if (!Failed()) {
      IntermediateFile =
          OpenSame(run.intermediate, run.intermediate_identity, OF_READWRITE, TransformStep::WriteIntermediate);
    }
    if (!Failed()) KeystreamPass();
    if (!Failed() && !file_systems_.SyncsWhole(run.intermediate_identity.device)) {
      if (SyncContents(IntermediateFile) != 0) Fail(TransformStep::WriteIntermediate);
      directories.insert(DirectoryPart(run.intermediate));
    }
    if (IntermediateFile != HFILE_ERROR && !Close(IntermediateFile)) Fail(TransformStep::WriteIntermediate);
    if (SourceFile != HFILE_ERROR && !Close(SourceFile)) Fail(TransformStep::ReadSource);
    done += run.identity.size;
    stopped_ = stopped_ || RunSignal() != 0 || !Report(TransformStage::Copy, done);
  });
  SyncWritten(TransformStep::WriteIntermediate);
  std::map<std::string, int> unsynced;
  for (const std::string& directory : directories)
    if (!SyncDirectoryOf((directory + "/.").c_str())) unsynced[directory] = errno;
  Each([&](Member&) {
    const auto found = unsynced.find(DirectoryPart(run.intermediate));
    if (found != unsynced.end()) Fail(TransformStep::WriteIntermediate, found->second);
    if (stopped_ || RunSignal() != 0) Fail(TransformStep::Cancelled, 0);
  });
}

// The record says that the run's file may now be rewritten: appended,
// without a sync, as a single run appends it, just before the file's rewrite,
// so that a file the rewrites never reached is recorded as untouched and its
// run is let go of without a key, as a single run's untouched file is.
void NoteRewriting() {
  run.record.progress = RunProgress::Rewriting;
  run.record.intermediate_size = run.copied;
  run.record.result = run.result;
  if (!UpdateRunRecord(run.record)) Fail(TransformStep::RecordRun);
}

// Stage 2 for each file. A signal lets the file being rewritten end as a
// single run's would and leaves the files after it as they are.
void Batch::Rewrite() {
  int64_t done = 0;
  Each([&](Member& member) {
    if (RunSignal() != 0) return Fail(TransformStep::Cancelled, 0);
    NoteRewriting();
    if (!Failed()) OpenOutput(member.path.c_str());
    if (!Failed()) {
      IntermediateFile =
          OpenSame(run.intermediate, run.intermediate_identity, OF_READ, TransformStep::ReadIntermediate);
    }
    if (!Failed()) transform_run::Rewrite(run.copied);
    if (OutputFile != HFILE_ERROR) {
      // What the buffer still holds goes out, so that whether the file was
      // touched is known before it is closed.
      if (_llseek(OutputFile, 0, kSeekFromCurrent) == HFILE_ERROR) Fail(TransformStep::WriteOutput);
      run.output_touched = run.output_touched || FileWritten(OutputFile);
      if (!Failed() && !file_systems_.SyncsWhole(run.intermediate_identity.device) && SyncContents(OutputFile) != 0)
        Fail(TransformStep::SyncOutput);
      if (!Close(OutputFile)) Fail(TransformStep::WriteOutput);
    }
    CloseQuietly(IntermediateFile);
    done += run.identity.size;
    Report(TransformStage::Rewrite, done);
  });
  SyncWritten(TransformStep::SyncOutput);
}

// Each file, durable now, read back through a handle of its name.
void Batch::ReadBack() {
  Each([](Member& member) {
    OutputFile = _lopen(member.path.c_str(), OF_READ);
    if (OutputFile == HFILE_ERROR) return Fail(errno == ENOENT ? TransformStep::Changed : TransformStep::ReadBack);
    CheckReadBack(member.path, run.copied);
    CloseQuietly(OutputFile);
  });
}

// The copies that are not needed go, each directory's removals are made
// durable once, and then the runs leave the record: the record goes when
// none is left in it.
void Batch::End() {
  std::set<uint64_t> devices;
  std::set<std::string> directories;
  std::vector<RunRecord> ended;
  Each(
      [&](Member& member) {
        member.to_finish = LeftToFinish();
        RemoveCopyUnlessNeeded(member.to_finish, false, member.result);
        if (run.intermediate_made && member.result.kept_intermediate.empty()) {
          const uint64_t device = run.intermediate_identity.device;
          if (file_systems_.SyncsWhole(device)) {
            devices.insert(device);
          } else {
            directories.insert(DirectoryPart(run.intermediate));
          }
        }
        if (run.recorded && !member.to_finish) ended.push_back(run.record);
      },
      true);
  file_systems_.Sync(devices);
  for (const std::string& directory : directories) SyncDirectoryOf((directory + "/.").c_str());
  if (!ended.empty()) RemoveRunRecord(ended);
  Each(
      [](Member& member) {
        UnlockFile(run.intermediate_lock);
        UnlockFile(run.lock);
        TakeOutcome(member.to_finish, member.result);
      },
      true);
}

std::vector<TransformResult> Batch::Go() {
  TransformProgress = nullptr;
  Prepare();
  LockFiles();
  LookAtRecords();
  CreateIntermediates();
  Record();
  Copy();
  Rewrite();
  ReadBack();
  End();
  run = shared_;
  CloseAndWipe();
  EndRun();
  rewrite_mirror.reset();
  TransformProgress = progress_;
  std::vector<TransformResult> results;
  results.reserve(members_.size());
  for (Member& member : members_) results.push_back(std::move(member.result));
  return results;
}

}  // namespace

BatchLimit::BatchLimit(size_t files)
    : most_files_(std::clamp<size_t>(files, 1, kFiles)),
      current_directory_(RecordedLength(FullName(".").value_or(""))) {}

size_t BatchLimit::RecordBytes(const std::string& path) const {
  const size_t full = RecordedLength(path) + (path.starts_with('/') ? 0 : current_directory_ + 1);
  // The file's name in the run and in two updates, and its copy's.
  return kRecordOfARun + 4 * (full + sizeof "/temp9999.dat");
}

bool BatchLimit::Takes(const std::string& path, int64_t size) const {
  if (RunsAlone(size)) return false;
  if (files_ == 0) return true;
  return files_ < most_files_ && bytes_ + size <= kBytes && record_bytes_ + RecordBytes(path) <= kRecordOfABatch;
}

void BatchLimit::Add(const std::string& path, int64_t size) {
  ++files_;
  bytes_ += size;
  record_bytes_ += RecordBytes(path);
}

void BatchLimit::Clear() {
  files_ = 0;
  bytes_ = 0;
  record_bytes_ = 0;
}

std::vector<TransformResult> TransformBatch(const std::vector<std::string>& paths,
                                            const std::vector<FileIdentity>& expected) {
  CatchRunSignals();
  std::vector<TransformResult> results = Batch(paths, expected).Go();
  ReleaseRunSignals();
  return results;
}
