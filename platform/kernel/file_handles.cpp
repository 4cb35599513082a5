#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/background_task.h"
#include "platform/kernel/disk_wait.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_descriptors.h"
#include "platform/kernel/file_seam.h"

namespace kernel_files::detail {
WriteRoom write_rooms[kMaxOpenFiles];
}  // namespace kernel_files::detail

DiskWaitHook WhileWaitingForDisk = nullptr;

namespace {

namespace seam = kernel_files::seam;
using kernel_files::detail::BackgroundTask;
using kernel_files::detail::kMaxOpenFiles;
using kernel_files::detail::write_rooms;
using kernel_files::faults::Call;

constexpr size_t kBufferSize = 64 * 1024;
// After this many bytes written in a row the kernel is asked to start writing
// them to the disk, so that the disk works while the caller goes on and a
// later sync finds little left to do.
constexpr int64_t kWriteBackSpan = 8 << 20;
// Until this many bytes have gone through a handle's helper, it takes one
// buffer at a time: a small file's write-outs and reads happen in the order,
// and fail at the calls, that they would without it.
constexpr int64_t kOneAtATime = 1 << 20;

// Idle: the buffer holds nothing. Reading: it holds the file's bytes from
// buffer_offset on. Writing: it holds bytes not yet written to the file from
// buffer_offset on, up to write_rooms[handle].next.
enum class Mode : unsigned char { Idle, Reading, Writing };

// A piece of work for a handle's helper thread: writing `count` bytes of
// `buffer` out at `offset` (write-behind), or reading a buffer's worth at
// `offset` into it, `count` then being the bytes it got (read-ahead).
struct Job {
  unsigned char* buffer = nullptr;
  size_t count = 0;
  int64_t offset = 0;
  int error = 0;        // 0, or the errno of its failure
  uint64_t number = 0;  // its number with the helper
};

struct OpenFile {
  bool in_use = false;
  bool created = false;      // made by _lcreat: SyncFile makes its name durable too
  bool name_synced = false;  // its directory has been synced since
  bool wrote = false;        // some byte has reached the file through this handle
  Mode mode = Mode::Idle;
  int fd = -1;
  int error = 0;     // a failed write-out or sync: every later call fails with it
  std::string name;  // as opened, bytes unchanged
  unsigned char* buffer = nullptr;
  int64_t position = 0;         // the handle's position while not writing
  int64_t buffer_offset = 0;    // the file offset of buffer[0]
  size_t buffer_fill = 0;       // bytes valid in the buffer while reading
  int64_t write_back_from = 0;  // written since the last write-back was started: from here ...
  int64_t write_back_to = 0;    // ... to here

  // The helper thread works on other buffers while the caller uses `buffer`:
  // it writes the buffers filled before out, or reads the bytes after the
  // buffer's. `jobs` are all write-outs or all reads, oldest first.
  std::unique_ptr<BackgroundTask> helper;
  std::deque<Job> jobs;
  bool jobs_write = false;
  int helper_failed = 0;               // the errno of a failed write-out, on the helper's thread
  std::vector<unsigned char*> spares;  // buffers that no job holds
  int64_t streamed = 0;                // bytes given to the helper so far
};

OpenFile open_files[kMaxOpenFiles];

// Reads until count bytes or the end of the file; false with errno on failure.
bool ReadFully(const OpenFile& f, unsigned char* data, size_t count, int64_t offset, size_t* got) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = seam::Pread(f.fd, f.name, data + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *got = done;
  return true;
}

bool WriteFully(OpenFile& f, const unsigned char* data, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = seam::Pwrite(f.fd, f.name, data + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    f.wrote = true;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Asks the kernel to start writing to the disk what this handle wrote in a
// row, every kWriteBackSpan bytes. Only a hint: a failure of the disk shows
// in the sync that follows, as it would without it.
void WriteBack(OpenFile& f, int64_t offset, size_t count) {
  if (offset != f.write_back_to) f.write_back_from = offset;
  f.write_back_to = offset + static_cast<int64_t>(count);
  if (f.write_back_to - f.write_back_from < kWriteBackSpan) return;
  sync_file_range(f.fd, f.write_back_from, f.write_back_to - f.write_back_from, SYNC_FILE_RANGE_WRITE);
  f.write_back_from = f.write_back_to;
}

bool WriteOutBytes(OpenFile& f, const unsigned char* data, size_t count, int64_t offset) {
  if (!WriteFully(f, data, count, offset)) return false;
  WriteBack(f, offset, count);
  return true;
}

// Buffers are mapped one by one and unmapped when let go: a run's buffers
// neither stay behind nor scatter the heap, so that memory stays flat from
// one run to the next, and their bytes are gone from the process with them.
unsigned char* NewBuffer() {
  void* const buffer = mmap(nullptr, kBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return buffer == MAP_FAILED ? nullptr : static_cast<unsigned char*>(buffer);
}

void FreeBuffer(unsigned char* buffer) {
  if (buffer != nullptr) munmap(buffer, kBufferSize);
}

OpenFile* Lookup(HFILE file) {
  if (file < 0 || file >= kMaxOpenFiles || !open_files[file].in_use) {
    errno = EBADF;
    return nullptr;
  }
  return &open_files[file];
}

// A handle that may be used: open and without an earlier failed write-out.
OpenFile* Usable(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f != nullptr && f->error != 0) {
    errno = f->error;
    return nullptr;
  }
  return f;
}

size_t Pending(HFILE file, const OpenFile& f) {
  return f.mode == Mode::Writing ? static_cast<size_t>(write_rooms[file].next - f.buffer) : 0;
}

int64_t Position(HFILE file, const OpenFile& f) {
  return f.mode == Mode::Writing ? f.buffer_offset + static_cast<int64_t>(Pending(file, f)) : f.position;
}

void Fail(HFILE file, OpenFile& f, int error) {
  f.position = Position(file, f);
  f.mode = Mode::Idle;
  f.error = error;
  write_rooms[file] = {};
  errno = error;
}

// A buffer for the next job, and the helper thread, made when first needed;
// nullptr when either cannot be had, and the handle then works without them.
unsigned char* SpareForJob(OpenFile& f) {
  if (f.helper == nullptr) f.helper = BackgroundTask::Make();
  if (f.helper == nullptr) return nullptr;
  if (f.spares.empty()) return NewBuffer();
  unsigned char* const spare = f.spares.back();
  f.spares.pop_back();
  return spare;
}

// How many jobs may wait or run at a time.
size_t JobsAtATime(const OpenFile& f) { return f.streamed < kOneAtATime ? 1 : BackgroundTask::kQueued; }

// Waits for the oldest job and takes it off the queue.
Job TakeOldest(OpenFile& f) {
  f.helper->WaitFor(f.jobs.front().number);
  const Job job = f.jobs.front();
  f.jobs.pop_front();
  return job;
}

// Waits for every job and keeps their buffers; gives 0 or the errno of the
// first write-out that failed.
int FinishJobs(OpenFile& f) {
  int error = 0;
  while (!f.jobs.empty()) {
    const Job job = TakeOldest(f);
    if (f.jobs_write && error == 0) error = job.error;
    f.spares.push_back(job.buffer);
  }
  return error;
}

// Waits for the write-behind; a failed write-out fails the handle, as it
// would have had it been made here.
bool FinishBehind(HFILE file, OpenFile& f) {
  const int error = FinishJobs(f);
  if (error == 0) return true;
  Fail(file, f, error);
  return false;
}

void StartWriting(HFILE file, OpenFile& f) {
  FinishJobs(f);  // reads ahead: what is written may change the bytes they read
  f.mode = Mode::Writing;
  f.buffer_offset = f.position;
  write_rooms[file] = {f.buffer, f.buffer + kBufferSize};
}

// Gives the job to the helper.
void StartJob(OpenFile& f, Job job) {
  f.jobs.push_back(job);
  f.streamed += static_cast<int64_t>(f.jobs_write ? job.count : kBufferSize);
  Job* const queued = &f.jobs.back();  // stays in place while newer jobs are queued and older taken off
  if (f.jobs_write) {
    queued->number = f.helper->Start([&f, queued] {
      // After a failed write-out nothing more is written, as on the caller's
      // own thread, where the failure would have stopped the handle.
      if (f.helper_failed == 0)
        f.helper_failed = WriteOutBytes(f, queued->buffer, queued->count, queued->offset) ? 0 : errno;
      queued->error = f.helper_failed;
    });
  } else {
    queued->number = f.helper->Start([&f, queued] {
      queued->error = ReadFully(f, queued->buffer, kBufferSize, queued->offset, &queued->count) ? 0 : errno;
    });
  }
}

// Hands the `pending` bytes of the buffer to the write-behind and takes
// another buffer, once the oldest write-out is done if as many as may be are
// under way. False, with the handle failed, when that write-out failed; true,
// with nothing done, when there is no helper.
bool StartBehind(HFILE file, OpenFile& f, size_t pending, bool* started) {
  *started = false;
  while (f.jobs.size() >= JobsAtATime(f)) {
    const Job job = TakeOldest(f);
    f.spares.push_back(job.buffer);
    if (job.error != 0) {
      FinishJobs(f);
      Fail(file, f, job.error);
      return false;
    }
  }
  unsigned char* const next = SpareForJob(f);
  if (next == nullptr) {
    // Written out here, once the write-outs under way are done.
    const int error = FinishJobs(f);
    if (error != 0) Fail(file, f, error);
    return error == 0;
  }
  f.jobs_write = true;
  StartJob(f, {.buffer = f.buffer, .count = pending, .offset = f.buffer_offset});
  f.buffer = next;
  *started = true;
  return true;
}

// Reads ahead of the buffer, as many buffers as may be under way.
void StartAhead(OpenFile& f) {
  f.jobs_write = false;
  while (f.jobs.size() < JobsAtATime(f)) {
    const int64_t offset = f.jobs.empty() ? f.buffer_offset + static_cast<int64_t>(kBufferSize)
                                          : f.jobs.back().offset + static_cast<int64_t>(kBufferSize);
    unsigned char* const buffer = SpareForJob(f);
    if (buffer == nullptr) return;
    StartJob(f, {.buffer = buffer, .offset = offset});
  }
}

// Writes the buffer out and keeps the handle writing: a full buffer goes to
// the write-behind, and a failed write-out before it is reported here.
bool WriteOut(HFILE file, OpenFile& f, bool behind) {
  const size_t pending = Pending(file, f);
  bool started = false;
  if (behind ? !StartBehind(file, f, pending, &started) : !FinishBehind(file, f)) return false;
  if (pending == 0) return true;
  if (!started && !WriteOutBytes(f, f.buffer, pending, f.buffer_offset)) {
    Fail(file, f, errno);
    return false;
  }
  f.buffer_offset += static_cast<int64_t>(pending);
  write_rooms[file] = {f.buffer, f.buffer + kBufferSize};
  return true;
}

// Writes the buffer out and leaves the handle idle.
bool StopWriting(HFILE file, OpenFile& f) {
  if (f.mode != Mode::Writing) return true;
  if (!WriteOut(file, f, false)) return false;
  f.position = f.buffer_offset;
  f.mode = Mode::Idle;
  write_rooms[file] = {};
  return true;
}

// Reads the buffer full from the handle's position, taking the read-ahead
// when it holds those bytes; an empty buffer after it means the end of the
// file.
bool Refill(OpenFile& f) {
  size_t got = 0;
  if (!f.jobs.empty() && !f.jobs_write && f.jobs.front().offset == f.position) {
    const Job job = TakeOldest(f);
    if (job.error != 0) {
      f.spares.push_back(job.buffer);
      errno = job.error;
      return false;
    }
    f.spares.push_back(f.buffer);
    f.buffer = job.buffer;
    got = job.count;
  } else {
    FinishJobs(f);  // reads ahead of another position
    if (!ReadFully(f, f.buffer, kBufferSize, f.position, &got)) return false;
  }
  f.mode = Mode::Reading;
  f.buffer_offset = f.position;
  f.buffer_fill = got;
  // A full buffer: the bytes after it are read while the caller uses these.
  // The end of the file: what was read past it is let go.
  if (got == kBufferSize)
    StartAhead(f);
  else
    FinishJobs(f);
  return true;
}

// Bytes of the read-ahead buffer at the handle's position.
size_t Buffered(const OpenFile& f) {
  if (f.mode != Mode::Reading || f.position < f.buffer_offset) return 0;
  const int64_t end = f.buffer_offset + static_cast<int64_t>(f.buffer_fill);
  return f.position < end ? static_cast<size_t>(end - f.position) : 0;
}

// A free handle with its buffer, taken before anything is opened or created,
// so that running out of them leaves nothing behind. HFILE_ERROR with EMFILE
// or ENOMEM when there is none.
HFILE Reserve() {
  for (HFILE file = 0; file < kMaxOpenFiles; ++file) {
    OpenFile& f = open_files[file];
    if (f.in_use) continue;
    unsigned char* buffer = NewBuffer();
    if (buffer == nullptr) {
      errno = ENOMEM;
      return HFILE_ERROR;
    }
    f = OpenFile{};
    f.buffer = buffer;
    write_rooms[file] = {};
    return file;
  }
  errno = EMFILE;
  return HFILE_ERROR;
}

// Gives back a reserved handle that was not opened.
void Unreserve(HFILE file) {
  const int error = errno;
  FreeBuffer(open_files[file].buffer);
  open_files[file] = OpenFile{};
  errno = error;
}

HFILE Open(HFILE file, int fd, std::string name, bool created) {
  OpenFile& f = open_files[file];
  f.in_use = true;
  f.created = created;
  f.fd = fd;
  f.name = std::move(name);
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

}  // namespace

namespace kernel_files::detail {

int DescriptorOf(HFILE file) {
  const OpenFile* f = Lookup(file);
  return f == nullptr ? -1 : f->fd;
}

}  // namespace kernel_files::detail

bool FileWritten(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return false;
  if (f->jobs_write) FinishBehind(file, *f);  // the write-outs under way, which set it
  return f->wrote;
}

namespace kernel_files::detail {

WriteRoom WriteThroughBuffer(HFILE file, const void* data, unsigned int count) {
  OpenFile* f = Usable(file);
  if (f == nullptr) return {};
  if (f->mode != Mode::Writing) StartWriting(file, *f);
  auto* from = static_cast<const unsigned char*>(data);
  size_t left = count;
  while (left > 0) {
    WriteRoom& room = write_rooms[file];
    const size_t free = static_cast<size_t>(room.end - room.next);
    if (free == kBufferSize && left >= kBufferSize) {
      // A large write into an empty buffer goes straight to the file.
      if (!FinishBehind(file, *f)) return {};
      if (!WriteOutBytes(*f, from, left, f->buffer_offset)) {
        Fail(file, *f, errno);
        return {};
      }
      f->buffer_offset += static_cast<int64_t>(left);
      break;
    }
    const size_t n = std::min(free, left);
    std::memcpy(room.next, from, n);
    room.next += n;
    from += n;
    left -= n;
    if (room.next == room.end && !WriteOut(file, *f, true)) return {};
  }
  return write_rooms[file];
}

}  // namespace kernel_files::detail

HFILE _lopen(const char* path, int mode) {
  int access;
  switch (mode & 3) {
    case OF_READ:
      access = O_RDONLY;
      break;
    case OF_WRITE:
      access = O_WRONLY;
      break;
    case OF_READWRITE:
      access = O_RDWR;
      break;
    default:
      errno = EINVAL;
      return HFILE_ERROR;
  }
  const HFILE file = Reserve();
  if (file == HFILE_ERROR) return HFILE_ERROR;
  std::string name = path;
  // Non-blocking, so that a FIFO without a writer does not hold the open; the
  // type check then refuses it.
  const int fd = seam::Open(Call::Open, name, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) {
    Unreserve(file);
    return HFILE_ERROR;
  }
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else if (const int flags = fcntl(fd, F_GETFL); flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    error = errno;
  }
  if (error != 0) {
    close(fd);
    errno = error;
    Unreserve(file);
    return HFILE_ERROR;
  }
  return Open(file, fd, std::move(name), false);
}

HFILE _lcreat(const char* path, int attribute) {
  const HFILE file = Reserve();
  if (file == HFILE_ERROR) return HFILE_ERROR;
  std::string name = path;
  const mode_t permissions = (attribute & kCreateReadOnly) != 0 ? 0400 : 0600;
  const int fd =
      seam::Open(Call::Create, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, permissions);
  if (fd < 0) {
    Unreserve(file);
    return HFILE_ERROR;
  }
  return Open(file, fd, std::move(name), true);
}

unsigned int _lread(HFILE file, void* buffer, unsigned int count) {
  OpenFile* f = Usable(file);
  if (f == nullptr || !StopWriting(file, *f)) return kFileCountError;
  auto* to = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (const size_t buffered = Buffered(*f); buffered > 0) {
      const size_t n = std::min<size_t>(buffered, count - done);
      std::memcpy(to + done, f->buffer + (f->position - f->buffer_offset), n);
      f->position += static_cast<int64_t>(n);
      done += n;
      continue;
    }
    const size_t left = count - done;
    if (left >= kBufferSize) {
      // A large read goes straight into the caller's buffer.
      FinishJobs(*f);
      size_t got = 0;
      if (!ReadFully(*f, to + done, left, f->position, &got)) return kFileCountError;
      f->position += static_cast<int64_t>(got);
      done += got;
      break;
    }
    if (!Refill(*f)) return kFileCountError;
    if (f->buffer_fill == 0) break;
  }
  return static_cast<unsigned int>(done);
}

int64_t _llseek(HFILE file, int64_t offset, int origin) {
  OpenFile* f = Usable(file);
  if (f == nullptr || !StopWriting(file, *f)) return HFILE_ERROR;
  int64_t base;
  switch (origin) {
    case kSeekFromStart:
      base = 0;
      break;
    case kSeekFromCurrent:
      base = f->position;
      break;
    case kSeekFromEnd: {
      struct stat st;
      if (fstat(f->fd, &st) != 0) return HFILE_ERROR;
      base = st.st_size;
      break;
    }
    default:
      errno = EINVAL;
      return HFILE_ERROR;
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  f->position = target;  // a read-ahead buffer stays valid: nothing was written since
  return target;
}

HFILE _lclose(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HFILE_ERROR;
  int error = f->error;
  if (error == 0 && !StopWriting(file, *f)) error = errno;
  FinishJobs(*f);
  f->helper.reset();
  FreeBuffer(f->buffer);
  for (unsigned char* spare : f->spares) FreeBuffer(spare);
  if (seam::Close(f->fd, f->name) != 0 && error == 0) error = errno;
  *f = OpenFile{};
  write_rooms[file] = {};
  if (error != 0) {
    errno = error;
    return HFILE_ERROR;
  }
  return 0;
}

int FileAtEnd(HFILE file) {
  OpenFile* f = Usable(file);
  if (f == nullptr) return HFILE_ERROR;
  if (f->mode == Mode::Writing) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return HFILE_ERROR;
    return st.st_size <= Position(file, *f) ? 1 : 0;
  }
  if (Buffered(*f) > 0) return 0;
  // Reading ahead answers the test and serves the next read.
  if (!Refill(*f)) return HFILE_ERROR;
  return f->buffer_fill == 0 ? 1 : 0;
}

int SyncContents(HFILE file) {
  OpenFile* f = Usable(file);
  if (f == nullptr) return HFILE_ERROR;
  if (f->jobs_write && !f->jobs.empty()) {
    // The write-outs under way can wait for the disk as well, when it holds
    // back writers; their results are taken below.
    const uint64_t last = f->jobs.back().number;
    kernel_files::detail::WaitingForDisk([f, last] {
      f->helper->WaitFor(last);
      return 0;
    });
  }
  if (!StopWriting(file, *f)) return HFILE_ERROR;
  if (kernel_files::detail::WaitingForDisk([f] { return seam::Fsync(f->fd, f->name); }) != 0) {
    // After a failed sync the kernel may have dropped the data: the handle stays failed.
    Fail(file, *f, errno);
    return HFILE_ERROR;
  }
  return 0;
}

int SyncFile(HFILE file) {
  if (SyncContents(file) != 0) return HFILE_ERROR;
  OpenFile* f = Lookup(file);
  if (f->created && !f->name_synced) {
    if (!SyncDirectoryOf(f->name.c_str())) {
      Fail(file, *f, errno);
      return HFILE_ERROR;
    }
    f->name_synced = true;
  }
  return 0;
}
