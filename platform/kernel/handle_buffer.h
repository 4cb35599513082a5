#pragma once
// Inside the file calls: the buffering of one open handle. Reads are served
// from a buffer that holds the file's bytes at the handle's position, and the
// bytes after it are read ahead on a helper thread; writes collect in the
// buffer, whose full ones the same helper writes out behind the caller, with
// the kernel asked now and then to start writing them to the disk. A failed
// write-out fails the handle: every later call reports it.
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
  // Takes the first buffer before the handle's file is opened, so that
  // running out of memory leaves nothing behind; false with ENOMEM. `room` is
  // where the handle's free write room is kept for the inline _lwrite.
  bool Reserve(WriteRoom* room);
  // Gives the buffers back and forgets the descriptor (which Close closes).
  void Unreserve();
  void Attach(int fd, std::string name);

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // 0, or the errno of a failed write-out or sync, which every later call reports.
  int error() const { return error_; }
  // Whether any byte has reached the file; waits for the write-outs under way.
  bool Written();

  // The body of _lread: count bytes from the position, fewer only at the end
  // of the file; kFileCountError with errno.
  unsigned int Read(void* to, unsigned int count);
  // Every write that does not fit the room; gives the room as the write left
  // it, empty (both null) when the write failed.
  WriteRoom Write(const void* data, unsigned int count);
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
  // from buffer_offset_ on, up to room_->next.
  enum class Mode : unsigned char { Idle, Reading, Writing };

  // A piece of work for the helper thread: writing `count` bytes of `buffer`
  // out at `offset` (write-behind), or reading a buffer's worth at `offset`
  // into it, `count` then being the bytes it got (read-ahead).
  struct Job {
    unsigned char* buffer = nullptr;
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
  unsigned char* SpareForJob();
  size_t JobsAtATime() const;
  Job TakeOldest();
  int FinishJobs();
  bool FinishBehind();
  void StartWriting();
  void StartJob(Job job);
  bool StartBehind(size_t pending, bool* started);
  void StartAhead();
  bool WriteOut(bool behind);
  bool Refill();
  size_t Buffered() const;

  WriteRoom* room_ = nullptr;
  int fd_ = -1;
  std::string name_;  // as opened, bytes unchanged
  int error_ = 0;
  bool wrote_ = false;  // some byte has reached the file through this handle
  Mode mode_ = Mode::Idle;
  unsigned char* buffer_ = nullptr;
  int64_t position_ = 0;         // the handle's position while not writing
  int64_t buffer_offset_ = 0;    // the file offset of buffer_[0]
  size_t buffer_fill_ = 0;       // bytes valid in the buffer while reading
  int64_t write_back_from_ = 0;  // written since the last write-back was started: from here ...
  int64_t write_back_to_ = 0;    // ... to here

  // The helper thread works on other buffers while the caller uses buffer_:
  // it writes the buffers filled before out, or reads the bytes after the
  // buffer's. jobs_ are all write-outs or all reads, oldest first.
  std::unique_ptr<BackgroundTask> helper_;
  std::deque<Job> jobs_;
  bool jobs_write_ = false;
  int helper_failed_ = 0;               // the errno of a failed write-out, on the helper's thread
  std::vector<unsigned char*> spares_;  // buffers that no job holds
  int64_t streamed_ = 0;                // bytes given to the helper so far
};

}  // namespace kernel_files::detail
