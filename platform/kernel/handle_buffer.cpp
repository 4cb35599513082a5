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

// After this many bytes written in a row the kernel is asked to start writing
// them to the disk, so that the disk works while the caller goes on and a
// later sync finds little left to do.
constexpr int64_t kWriteBackSpan = 8 << 20;
// Once this many write-outs are under way, the caller waits for the older
// half of them: it then sleeps once for several pieces, and the helper is
// woken for half as many at a time.
constexpr uint64_t kPiecesUnderWay = BackgroundTask::kQueued;

// Buffers are mapped one by one and unmapped when let go: a run's buffers
// neither stay behind nor scatter the heap, so that memory stays flat from
// one run to the next, and their bytes are gone from the process with them.
// Only a few small ones are kept, wiped, for the next handles of the same
// thread: a batch of small files opens six handles a file, and mapping and
// unmapping a buffer for each cost a third of the batch.
constexpr size_t kKeptBuffers = 8;

class KeptBuffers {
 public:
  KeptBuffers() = default;
  ~KeptBuffers() {
    for (unsigned char* buffer : buffers_) munmap(buffer, HandleBuffer::kSmallBuffer);
  }
  KeptBuffers(const KeptBuffers&) = delete;
  KeptBuffers& operator=(const KeptBuffers&) = delete;

  unsigned char* Take() {
    if (buffers_.empty()) return nullptr;
    unsigned char* const buffer = buffers_.back();
    buffers_.pop_back();
    return buffer;
  }
  bool Keep(unsigned char* buffer) {
    if (buffers_.size() == kKeptBuffers) return false;
    explicit_bzero(buffer, HandleBuffer::kSmallBuffer);
    buffers_.push_back(buffer);
    return true;
  }

 private:
  std::vector<unsigned char*> buffers_;
};

thread_local KeptBuffers kept_buffers;

unsigned char* NewBuffer(size_t size) {
  if (size == HandleBuffer::kSmallBuffer) {
    if (unsigned char* const kept = kept_buffers.Take(); kept != nullptr) return kept;
  }
  void* const buffer = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return buffer == MAP_FAILED ? nullptr : static_cast<unsigned char*>(buffer);
}

void FreeBuffer(unsigned char* buffer, size_t size) {
  if (buffer == nullptr || (size == HandleBuffer::kSmallBuffer && kept_buffers.Keep(buffer))) return;
  munmap(buffer, size);
}

}  // namespace

bool HandleBuffer::Reserve() {
  *this = HandleBuffer{};
  buffer_ = {NewBuffer(kSmallBuffer), kSmallBuffer};
  if (buffer_.data == nullptr) {
    errno = ENOMEM;
    return false;
  }
  return true;
}

void HandleBuffer::Unreserve() {
  const int error = errno;
  FreeBuffer(buffer_.data, buffer_.size);
  for (const Buffer& spare : spares_) FreeBuffer(spare.data, spare.size);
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

// Writes in system calls of at most kSmallBuffer bytes: the kernel sizes the
// blocks of memory it takes for the file's pages by the write, and on a
// machine that hands free memory back to its host (a virtual machine) the
// large blocks that writes of a MiB ask for come afresh and slowly, taking
// twice as long as the same bytes written 64 KiB at a time.
bool HandleBuffer::WriteFully(const unsigned char* data, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const size_t chunk = std::min(count - done, kSmallBuffer);
    const ssize_t n = seam::Pwrite(fd_, name_, data + done, chunk, offset + static_cast<int64_t>(done));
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

size_t HandleBuffer::Pending() const { return mode_ == Mode::Writing ? static_cast<size_t>(next_ - buffer_.data) : 0; }

int64_t HandleBuffer::Position() const {
  return mode_ == Mode::Writing ? buffer_offset_ + static_cast<int64_t>(Pending()) : position_;
}

void HandleBuffer::Fail(int error) {
  position_ = Position();
  mode_ = Mode::Idle;
  error_ = error;
  errno = error;
}

// Gives the buffer another size, its bytes let go; keeps it as it is when no
// memory can be had for the new one.
void HandleBuffer::Resize(size_t size) {
  if (buffer_.size == size) return;
  unsigned char* const resized = NewBuffer(size);
  if (resized == nullptr) return;
  FreeBuffer(buffer_.data, buffer_.size);
  buffer_ = {resized, size};
}

// A buffer for the caller while the helper writes out its last one, and the
// helper thread, made when first needed; no buffer when either cannot be had,
// and the handle then works without them.
HandleBuffer::Buffer HandleBuffer::SpareForJob() {
  if (helper_ == nullptr) helper_ = BackgroundTask::Make();
  if (helper_ == nullptr) return {};
  const size_t size = written_ < kOneAtATime ? kSmallBuffer : kPiece;
  while (!spares_.empty()) {
    const Buffer spare = spares_.back();
    spares_.pop_back();
    if (spare.size == size) return spare;
    FreeBuffer(spare.data, spare.size);
  }
  return {NewBuffer(size), size};
}

// Waits for the `count` oldest write-outs and takes them off the queue,
// keeping their buffers; gives 0 or the errno of the first that failed.
int HandleBuffer::TakeOldest(size_t count) {
  if (count == 0) return 0;
  helper_->WaitFor(jobs_[count - 1].number);
  int error = 0;
  for (size_t k = 0; k < count; ++k) {
    const Job& job = jobs_.front();
    if (error == 0) error = job.error;
    spares_.push_back(job.buffer);
    jobs_.pop_front();
  }
  return error;
}

int HandleBuffer::FinishJobs() { return TakeOldest(jobs_.size()); }

// Waits for the write-behind; a failed write-out fails the handle, as it
// would have had it been made here.
bool HandleBuffer::FinishBehind() {
  const int error = FinishJobs();
  if (error == 0) return true;
  Fail(error);
  return false;
}

bool HandleBuffer::Written() {
  FinishBehind();  // the write-outs under way, which set it
  return wrote_;
}

void HandleBuffer::StartWriting() {
  mode_ = Mode::Writing;
  buffer_offset_ = position_;
  Resize(written_ < kOneAtATime ? kSmallBuffer : kPiece);
  next_ = buffer_.data;
}

// Hands the `pending` bytes of the buffer to the write-behind and takes
// another buffer, once older write-outs are done if as many as may be are
// under way. False, with the handle failed, when one of those failed; true,
// with nothing done, when there is no helper.
bool HandleBuffer::StartBehind(size_t pending, bool* started) {
  *started = false;
  const bool one_at_a_time = written_ < kOneAtATime;
  const size_t under_way = one_at_a_time ? 1 : kPiecesUnderWay;
  if (jobs_.size() >= under_way) {
    if (const int error = TakeOldest(std::max<size_t>(1, jobs_.size() / 2)); error != 0) {
      FinishJobs();
      Fail(error);
      return false;
    }
  }
  written_ += static_cast<int64_t>(pending);
  const Buffer next = SpareForJob();
  if (next.data == nullptr) {
    // Written out here, once the write-outs under way are done.
    written_ -= static_cast<int64_t>(pending);
    return FinishBehind();
  }
  jobs_.push_back({.buffer = buffer_, .count = pending, .offset = buffer_offset_});
  Job* const queued = &jobs_.back();  // stays in place while newer jobs are queued and older taken off
  queued->number = helper_->Start(
      [this, queued] {
        // After a failed write-out nothing more is written, as on the caller's
        // own thread, where the failure would have stopped the handle.
        if (helper_failed_ == 0)
          helper_failed_ = WriteOutBytes(queued->buffer.data, queued->count, queued->offset) ? 0 : errno;
        queued->error = helper_failed_;
      },
      one_at_a_time ? 1 : kPiecesUnderWay / 2);
  buffer_ = next;
  *started = true;
  return true;
}

// Writes the buffer out and keeps the handle writing: a full buffer goes to
// the write-behind, and a failed write-out before it is reported here.
bool HandleBuffer::WriteOut(bool behind) {
  const size_t pending = Pending();
  bool started = false;
  if (behind ? !StartBehind(pending, &started) : !FinishBehind()) return false;
  if (pending == 0) return true;
  if (!started) {
    if (!WriteOutBytes(buffer_.data, pending, buffer_offset_)) {
      Fail(errno);
      return false;
    }
    written_ += static_cast<int64_t>(pending);
  }
  buffer_offset_ += static_cast<int64_t>(pending);
  next_ = buffer_.data;
  return true;
}

bool HandleBuffer::Flush() {
  if (mode_ != Mode::Writing) return true;
  if (!WriteOut(false)) return false;
  position_ = buffer_offset_;
  mode_ = Mode::Idle;
  // The write-behind is over: its buffers are let go until it starts again.
  for (const Buffer& spare : spares_) FreeBuffer(spare.data, spare.size);
  spares_.clear();
  return true;
}

// Copies the bytes into the buffer, which is written out whenever it is
// full; false with the handle failed when a write-out fails.
bool HandleBuffer::Copy(const void* data, unsigned int count) {
  if (mode_ != Mode::Writing) StartWriting();
  auto* from = static_cast<const unsigned char*>(data);
  size_t left = count;
  while (left > 0) {
    const size_t free = buffer_.size - Pending();
    if (free == buffer_.size && left >= buffer_.size) {
      // A large write into an empty buffer goes straight to the file.
      if (!FinishBehind()) return false;
      if (!WriteOutBytes(from, left, buffer_offset_)) {
        Fail(errno);
        return false;
      }
      buffer_offset_ += static_cast<int64_t>(left);
      written_ += static_cast<int64_t>(left);
      return true;
    }
    const size_t n = std::min(free, left);
    std::memcpy(next_, from, n);
    next_ += n;
    from += n;
    left -= n;
    if (n == free && !WriteOut(true)) return false;
  }
  return true;
}

unsigned int HandleBuffer::Write(const void* data, unsigned int count) {
  return Copy(data, count) ? count : kFileCountError;
}

WriteRoom HandleBuffer::TakeRoom() {
  if (held_ || error_ != 0) {
    errno = held_ ? EBUSY : error_;
    return {};
  }
  if (mode_ != Mode::Writing) StartWriting();
  held_ = true;
  return Room();
}

void HandleBuffer::GiveBack(unsigned char* next) {
  if (!held_) return;
  next_ = next;
  held_ = false;
}

WriteRoom HandleBuffer::WriteThrough(unsigned char* next, const void* data, unsigned int count) {
  if (next == nullptr || !held_) {
    // The cursor holds no room: it was refused one, or a write through it failed.
    errno = error_ != 0 ? error_ : EBUSY;
    return {};
  }
  next_ = next;
  if (Copy(data, count)) return Room();
  held_ = false;
  return {};
}

// Reads the buffer full from the handle's position; an empty buffer after it
// means the end of the file.
bool HandleBuffer::Refill() {
  Resize(read_ < kOneAtATime ? kSmallBuffer : kPiece);
  size_t got = 0;
  if (!ReadFully(buffer_.data, buffer_.size, position_, &got)) return false;
  read_ += static_cast<int64_t>(got);
  mode_ = Mode::Reading;
  buffer_offset_ = position_;
  buffer_fill_ = got;
  return true;
}

// Bytes of the buffer at the handle's position.
size_t HandleBuffer::Buffered() const {
  if (mode_ != Mode::Reading || position_ < buffer_offset_) return 0;
  const int64_t end = buffer_offset_ + static_cast<int64_t>(buffer_fill_);
  return position_ < end ? static_cast<size_t>(end - position_) : 0;
}

unsigned int HandleBuffer::Read(void* buffer, unsigned int count) {
  if (!Flush()) return kFileCountError;
  auto* to = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (const size_t buffered = Buffered(); buffered > 0) {
      const size_t n = std::min<size_t>(buffered, count - done);
      std::memcpy(to + done, buffer_.data + (position_ - buffer_offset_), n);
      position_ += static_cast<int64_t>(n);
      done += n;
      continue;
    }
    const size_t left = count - done;
    if (left >= kDirectRead) {
      // A large read goes straight into the caller's memory, without a copy of its own.
      size_t got = 0;
      if (!ReadFully(to + done, left, position_, &got)) return kFileCountError;
      position_ += static_cast<int64_t>(got);
      read_ += static_cast<int64_t>(got);
      done += got;
      break;
    }
    if (!Refill()) return kFileCountError;
    if (buffer_fill_ == 0) break;
  }
  return static_cast<unsigned int>(done);
}

int HandleBuffer::AtEnd() {
  if (Buffered() > 0) return 0;
  struct stat st;
  if (fstat(fd_, &st) != 0) return HFILE_ERROR;
  return st.st_size <= Position() ? 1 : 0;
}

int HandleBuffer::SyncContents() {
  if (!jobs_.empty()) {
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
  Unreserve();
  return error;
}

}  // namespace kernel_files::detail
