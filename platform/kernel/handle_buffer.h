#pragma once
// Inside the file calls: the buffering of one open handle. Reads are served
// from a buffer that holds the file's bytes at the handle's position; a large
// read goes straight into the caller's memory. Writes collect in the buffer,
// and a helper thread of the handle writes full buffers out behind the
// caller, with the kernel asked now and then to start writing them to the
// disk. For a handle's first MiB each way the buffers are small and taken one
// at a time, so that a small file's reads and writes happen in the order, and
// fail at the calls, that they would without the helper; after it they are
// large pieces, several under way at once, handed to the helper in batches so
// that its thread wakes about once per few MiB. A failed write-out fails the
// handle: every later call reports it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/background_task.h"
#include "platform/kernel/file_calls.h"

namespace kernel_files::detail {

class HandleBuffer {
 public:
  static constexpr size_t kSmallBuffer = 64 * 1024;  // for the first MiB each way
  static constexpr int64_t kOneAtATime = 1 << 20;    // that first MiB
  static constexpr size_t kPiece = 1 << 20;          // after it
  // A read of this many bytes or more goes straight into the caller's memory.
  static constexpr size_t kDirectRead = 32 * 1024;

  // Takes the first buffer before the handle's file is opened, so that
  // running out of memory leaves nothing behind; false with ENOMEM.
  bool Reserve();
  // Gives the buffers back and forgets the descriptor (which Close closes).
  void Unreserve();
  void Attach(int fd, std::string name);

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // 0, or the errno of a failed write-out or sync, which every later call reports.
  int error() const { return error_; }
  // Whether a WriteCursor holds the handle's room.
  bool held() const { return held_; }
  // Whether any byte has reached the file; waits for the write-outs under way.
  bool Written();

  // The body of _lread: count bytes from the position, fewer only at the end
  // of the file; kFileCountError with errno.
  unsigned int Read(void* to, unsigned int count);
  // The body of _lwrite: count or kFileCountError with errno.
  unsigned int Write(const void* data, unsigned int count);
  // The room for a WriteCursor, and its return with the cursor's next byte;
  // see file_calls.h.
  WriteRoom TakeRoom();
  void GiveBack(unsigned char* next);
  WriteRoom WriteThrough(unsigned char* next, const void* data, unsigned int count);
  // Writes the buffer out and leaves the handle idle; false with errno.
  bool Flush();
  int64_t Position() const;
  // Moves the position; the buffer must have been flushed.
  void Seek(int64_t position) { position_ = position; }
  // 1 at or past the end of the file, 0 before it, HFILE_ERROR.
  int AtEnd();
  // Writes everything out and makes the contents durable: 0 or HFILE_ERROR.
  int SyncContents();
  // Fails the handle with `error`, which every later call reports.
  void Fail(int error);
  // Writes out what is left, closes the descriptor and gives everything
  // back: 0, or the errno of the first failure, an earlier one included.
  int Close();

 private:
  // Idle: the buffer holds nothing. Reading: it holds the file's bytes from
  // buffer_offset_ on. Writing: it holds bytes not yet written to the file
  // from buffer_offset_ on, up to next_.
  enum class Mode : unsigned char { Idle, Reading, Writing };

  struct Buffer {
    unsigned char* data = nullptr;
    size_t size = 0;
  };

  // A write-out for the helper thread: `count` bytes of `buffer` at `offset`.
  struct Job {
    Buffer buffer;
    size_t count = 0;
    int64_t offset = 0;
    int error = 0;        // 0, or the errno of its failure
    uint64_t number = 0;  // its number with the helper
  };

  bool ReadFully(unsigned char* data, size_t count, int64_t offset, size_t* got) const;
  bool WriteFully(const unsigned char* data, size_t count, int64_t offset);
  void WriteBack(int64_t offset, size_t count);
  bool WriteOutBytes(const unsigned char* data, size_t count, int64_t offset);
  size_t Pending() const;
  WriteRoom Room() const { return {next_, buffer_.size - Pending()}; }
  void Resize(size_t size);
  Buffer SpareForJob();
  int TakeOldest(size_t count);
  int FinishJobs();
  bool FinishBehind();
  void StartWriting();
  bool StartBehind(size_t pending, bool* started);
  bool WriteOut(bool behind);
  bool Copy(const void* data, unsigned int count);
  bool Refill();
  size_t Buffered() const;

  int fd_ = -1;
  std::string name_;  // as opened, bytes unchanged
  int error_ = 0;
  bool wrote_ = false;  // some byte has reached the file through this handle
  Mode mode_ = Mode::Idle;
  Buffer buffer_;
  int64_t position_ = 0;           // the handle's position while not writing
  int64_t buffer_offset_ = 0;      // the file offset of buffer_.data[0]
  size_t buffer_fill_ = 0;         // bytes valid in the buffer while reading
  unsigned char* next_ = nullptr;  // where the next byte written goes, while writing
  bool held_ = false;              // by a WriteCursor, which keeps next_ meanwhile
  int64_t read_ = 0;               // bytes read into the buffer so far
  int64_t written_ = 0;            // bytes written out so far
  int64_t write_back_from_ = 0;    // written since the last write-back was started: from here ...
  int64_t write_back_to_ = 0;      // ... to here

  // The helper thread writes the buffers filled before out while the caller
  // fills buffer_. jobs_ are oldest first.
  std::unique_ptr<BackgroundTask> helper_;
  std::deque<Job> jobs_;
  int helper_failed_ = 0;       // the errno of a failed write-out, on the helper's thread
  std::vector<Buffer> spares_;  // buffers that no job holds
};

}  // namespace kernel_files::detail
