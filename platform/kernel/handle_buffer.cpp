#include "platform/kernel/handle_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/kernel/disk_wait.h"
#include "platform/kernel/file_seam.h"

namespace kernel_files::detail {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// After this many bytes written in a row the kernel is asked to start writing
// them to the disk, so that the disk works while the caller goes on and a
// later sync finds little left to do.
constexpr int64_t kWriteBackSpan = 8 << 20;
// Until this many bytes have gone through a handle's helper, it takes one
// buffer at a time: a small file's write-outs and reads happen in the order,
// and fail at the calls, that they would without it.
constexpr int64_t kOneAtATime = 1 << 20;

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

}  // namespace

bool HandleBuffer::Reserve(WriteRoom* room) {
  *this = HandleBuffer{};
  buffer_ = NewBuffer();
  if (buffer_ == nullptr) {
    errno = ENOMEM;
    return false;
  }
  room_ = room;
  *room_ = {};
  return true;
}

void HandleBuffer::Unreserve() {
  const int error = errno;
  FreeBuffer(buffer_);
  for (unsigned char* spare : spares_) FreeBuffer(spare);
  if (room_ != nullptr) *room_ = {};
  *this = HandleBuffer{};
  errno = error;
}

void HandleBuffer::Attach(int fd, std::string name) {
  fd_ = fd;
  name_ = std::move(name);
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// Reads until count bytes or the end of the file; false with errno on failure.
bool HandleBuffer::ReadFully(unsigned char* data, size_t count, int64_t offset, size_t* got) const {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = seam::Pread(fd_, name_, data + done, count - done, offset + static_cast<int64_t>(done));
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

bool HandleBuffer::WriteFully(const unsigned char* data, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = seam::Pwrite(fd_, name_, data + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    wrote_ = true;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Asks the kernel to start writing to the disk what this handle wrote in a
// row, every kWriteBackSpan bytes. Only a hint: a failure of the disk shows
// in the sync that follows, as it would without it.
void HandleBuffer::WriteBack(int64_t offset, size_t count) {
  if (offset != write_back_to_) write_back_from_ = offset;
  write_back_to_ = offset + static_cast<int64_t>(count);
  if (write_back_to_ - write_back_from_ < kWriteBackSpan) return;
  sync_file_range(fd_, write_back_from_, write_back_to_ - write_back_from_, SYNC_FILE_RANGE_WRITE);
  write_back_from_ = write_back_to_;
}

bool HandleBuffer::WriteOutBytes(const unsigned char* data, size_t count, int64_t offset) {
  if (!WriteFully(data, count, offset)) return false;
  WriteBack(offset, count);
  return true;
}

size_t HandleBuffer::Pending() const { return mode_ == Mode::Writing ? static_cast<size_t>(room_->next - buffer_) : 0; }

int64_t HandleBuffer::Position() const {
  return mode_ == Mode::Writing ? buffer_offset_ + static_cast<int64_t>(Pending()) : position_;
}

void HandleBuffer::Fail(int error) {
  position_ = Position();
  mode_ = Mode::Idle;
  error_ = error;
  *room_ = {};
  errno = error;
}

// A buffer for the next job, and the helper thread, made when first needed;
// nullptr when either cannot be had, and the handle then works without them.
unsigned char* HandleBuffer::SpareForJob() {
  if (helper_ == nullptr) helper_ = BackgroundTask::Make();
  if (helper_ == nullptr) return nullptr;
  if (spares_.empty()) return NewBuffer();
  unsigned char* const spare = spares_.back();
  spares_.pop_back();
  return spare;
}

// How many jobs may wait or run at a time.
size_t HandleBuffer::JobsAtATime() const { return streamed_ < kOneAtATime ? 1 : BackgroundTask::kQueued; }

// Waits for the oldest job and takes it off the queue.
HandleBuffer::Job HandleBuffer::TakeOldest() {
  helper_->WaitFor(jobs_.front().number);
  const Job job = jobs_.front();
  jobs_.pop_front();
  return job;
}

// Waits for every job and keeps their buffers; gives 0 or the errno of the
// first write-out that failed.
int HandleBuffer::FinishJobs() {
  int error = 0;
  while (!jobs_.empty()) {
    const Job job = TakeOldest();
    if (jobs_write_ && error == 0) error = job.error;
    spares_.push_back(job.buffer);
  }
  return error;
}

// Waits for the write-behind; a failed write-out fails the handle, as it
// would have had it been made here.
bool HandleBuffer::FinishBehind() {
  const int error = FinishJobs();
  if (error == 0) return true;
  Fail(error);
  return false;
}

bool HandleBuffer::Written() {
  if (jobs_write_) FinishBehind();  // the write-outs under way, which set it
  return wrote_;
}

void HandleBuffer::StartWriting() {
  FinishJobs();  // reads ahead: what is written may change the bytes they read
  mode_ = Mode::Writing;
  buffer_offset_ = position_;
  *room_ = {buffer_, buffer_ + kBufferSize};
}

// Gives the job to the helper.
void HandleBuffer::StartJob(Job job) {
  jobs_.push_back(job);
  streamed_ += static_cast<int64_t>(jobs_write_ ? job.count : kBufferSize);
  Job* const queued = &jobs_.back();  // stays in place while newer jobs are queued and older taken off
  if (jobs_write_) {
    queued->number = helper_->Start([this, queued] {
      // After a failed write-out nothing more is written, as on the caller's
      // own thread, where the failure would have stopped the handle.
      if (helper_failed_ == 0)
        helper_failed_ = WriteOutBytes(queued->buffer, queued->count, queued->offset) ? 0 : errno;
      queued->error = helper_failed_;
    });
  } else {
    queued->number = helper_->Start([this, queued] {
      queued->error = ReadFully(queued->buffer, kBufferSize, queued->offset, &queued->count) ? 0 : errno;
    });
  }
}

// Hands the `pending` bytes of the buffer to the write-behind and takes
// another buffer, once the oldest write-out is done if as many as may be are
// under way. False, with the handle failed, when that write-out failed; true,
// with nothing done, when there is no helper.
bool HandleBuffer::StartBehind(size_t pending, bool* started) {
  *started = false;
  while (jobs_.size() >= JobsAtATime()) {
    const Job job = TakeOldest();
    spares_.push_back(job.buffer);
    if (job.error != 0) {
      FinishJobs();
      Fail(job.error);
      return false;
    }
  }
  unsigned char* const next = SpareForJob();
  if (next == nullptr) {
    // Written out here, once the write-outs under way are done.
    const int error = FinishJobs();
    if (error != 0) Fail(error);
    return error == 0;
  }
  jobs_write_ = true;
  StartJob({.buffer = buffer_, .count = pending, .offset = buffer_offset_});
  buffer_ = next;
  *started = true;
  return true;
}

// Reads ahead of the buffer, as many buffers as may be under way.
void HandleBuffer::StartAhead() {
  jobs_write_ = false;
  while (jobs_.size() < JobsAtATime()) {
    const int64_t offset = jobs_.empty() ? buffer_offset_ + static_cast<int64_t>(kBufferSize)
                                         : jobs_.back().offset + static_cast<int64_t>(kBufferSize);
    unsigned char* const buffer = SpareForJob();
    if (buffer == nullptr) return;
    StartJob({.buffer = buffer, .offset = offset});
  }
}

// Writes the buffer out and keeps the handle writing: a full buffer goes to
// the write-behind, and a failed write-out before it is reported here.
bool HandleBuffer::WriteOut(bool behind) {
  const size_t pending = Pending();
  bool started = false;
  if (behind ? !StartBehind(pending, &started) : !FinishBehind()) return false;
  if (pending == 0) return true;
  if (!started && !WriteOutBytes(buffer_, pending, buffer_offset_)) {
    Fail(errno);
    return false;
  }
  buffer_offset_ += static_cast<int64_t>(pending);
  *room_ = {buffer_, buffer_ + kBufferSize};
  return true;
}

bool HandleBuffer::Flush() {
  if (mode_ != Mode::Writing) return true;
  if (!WriteOut(false)) return false;
  position_ = buffer_offset_;
  mode_ = Mode::Idle;
  *room_ = {};
  return true;
}

// Reads the buffer full from the handle's position, taking the read-ahead
// when it holds those bytes; an empty buffer after it means the end of the
// file.
bool HandleBuffer::Refill() {
  size_t got = 0;
  if (!jobs_.empty() && !jobs_write_ && jobs_.front().offset == position_) {
    const Job job = TakeOldest();
    if (job.error != 0) {
      spares_.push_back(job.buffer);
      errno = job.error;
      return false;
    }
    spares_.push_back(buffer_);
    buffer_ = job.buffer;
    got = job.count;
  } else {
    FinishJobs();  // reads ahead of another position
    if (!ReadFully(buffer_, kBufferSize, position_, &got)) return false;
  }
  mode_ = Mode::Reading;
  buffer_offset_ = position_;
  buffer_fill_ = got;
  // A full buffer: the bytes after it are read while the caller uses these.
  // The end of the file: what was read past it is let go.
  if (got == kBufferSize)
    StartAhead();
  else
    FinishJobs();
  return true;
}

// Bytes of the read-ahead buffer at the handle's position.
size_t HandleBuffer::Buffered() const {
  if (mode_ != Mode::Reading || position_ < buffer_offset_) return 0;
  const int64_t end = buffer_offset_ + static_cast<int64_t>(buffer_fill_);
  return position_ < end ? static_cast<size_t>(end - position_) : 0;
}

WriteRoom HandleBuffer::Write(const void* data, unsigned int count) {
  if (mode_ != Mode::Writing) StartWriting();
  auto* from = static_cast<const unsigned char*>(data);
  size_t left = count;
  while (left > 0) {
    WriteRoom& room = *room_;
    const size_t free = static_cast<size_t>(room.end - room.next);
    if (free == kBufferSize && left >= kBufferSize) {
      // A large write into an empty buffer goes straight to the file.
      if (!FinishBehind()) return {};
      if (!WriteOutBytes(from, left, buffer_offset_)) {
        Fail(errno);
        return {};
      }
      buffer_offset_ += static_cast<int64_t>(left);
      break;
    }
    const size_t n = std::min(free, left);
    std::memcpy(room.next, from, n);
    room.next += n;
    from += n;
    left -= n;
    if (room.next == room.end && !WriteOut(true)) return {};
  }
  return *room_;
}

unsigned int HandleBuffer::Read(void* buffer, unsigned int count) {
  if (!Flush()) return kFileCountError;
  auto* to = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (const size_t buffered = Buffered(); buffered > 0) {
      const size_t n = std::min<size_t>(buffered, count - done);
      std::memcpy(to + done, buffer_ + (position_ - buffer_offset_), n);
      position_ += static_cast<int64_t>(n);
      done += n;
      continue;
    }
    const size_t left = count - done;
    if (left >= kBufferSize) {
      // A large read goes straight into the caller's buffer.
      FinishJobs();
      size_t got = 0;
      if (!ReadFully(to + done, left, position_, &got)) return kFileCountError;
      position_ += static_cast<int64_t>(got);
      done += got;
      break;
    }
    if (!Refill()) return kFileCountError;
    if (buffer_fill_ == 0) break;
  }
  return static_cast<unsigned int>(done);
}

int HandleBuffer::AtEnd() {
  if (mode_ == Mode::Writing) {
    struct stat st;
    if (fstat(fd_, &st) != 0) return HFILE_ERROR;
    return st.st_size <= Position() ? 1 : 0;
  }
  if (Buffered() > 0) return 0;
  // Reading ahead answers the test and serves the next read.
  if (!Refill()) return HFILE_ERROR;
  return buffer_fill_ == 0 ? 1 : 0;
}

int HandleBuffer::SyncContents() {
  if (jobs_write_ && !jobs_.empty()) {
    // The write-outs under way can wait for the disk as well, when it holds
    // back writers; their results are taken below.
    const uint64_t last = jobs_.back().number;
    WaitingForDisk([this, last] {
      helper_->WaitFor(last);
      return 0;
    });
  }
  if (!Flush()) return HFILE_ERROR;
  if (WaitingForDisk([this] { return seam::Fsync(fd_, name_); }) != 0) {
    // After a failed sync the kernel may have dropped the data: the handle stays failed.
    Fail(errno);
    return HFILE_ERROR;
  }
  return 0;
}

int HandleBuffer::Close() {
  int error = error_;
  if (error == 0 && !Flush()) error = errno;
  FinishJobs();
  helper_.reset();
  if (seam::Close(fd_, name_) != 0 && error == 0) error = errno;
  errno = 0;
  Unreserve();
  return error;
}

}  // namespace kernel_files::detail
