#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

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
using kernel_files::detail::kMaxOpenFiles;
using kernel_files::detail::write_rooms;
using kernel_files::faults::Call;

constexpr size_t kBufferSize = 64 * 1024;

// Idle: the buffer holds nothing. Reading: it holds the file's bytes from
// buffer_offset on. Writing: it holds bytes not yet written to the file from
// buffer_offset on, up to write_rooms[handle].next.
enum class Mode : unsigned char { Idle, Reading, Writing };

struct OpenFile {
  bool in_use = false;
  bool created = false;      // made by _lcreat: SyncFile makes its name durable too
  bool name_synced = false;  // its directory has been synced since
  bool wrote = false;        // some byte has reached the file through this handle
  Mode mode = Mode::Idle;
  int fd = -1;
  int error = 0;               // a failed write-out or sync: every later call fails with it
  std::string name;            // as opened, bytes unchanged
  unsigned char* buffer = nullptr;
  int64_t position = 0;        // the handle's position while not writing
  int64_t buffer_offset = 0;   // the file offset of buffer[0]
  size_t buffer_fill = 0;      // bytes valid in the buffer while reading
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

void StartWriting(HFILE file, OpenFile& f) {
  f.mode = Mode::Writing;
  f.buffer_offset = f.position;
  write_rooms[file] = {f.buffer, f.buffer + kBufferSize};
}

// Writes the buffer out and keeps the handle writing.
bool WriteOut(HFILE file, OpenFile& f) {
  const size_t pending = Pending(file, f);
  if (pending == 0) return true;
  if (!WriteFully(f, f.buffer, pending, f.buffer_offset)) {
    Fail(file, f, errno);
    return false;
  }
  f.buffer_offset += static_cast<int64_t>(pending);
  write_rooms[file].next = f.buffer;
  return true;
}

// Writes the buffer out and leaves the handle idle.
bool StopWriting(HFILE file, OpenFile& f) {
  if (f.mode != Mode::Writing) return true;
  if (!WriteOut(file, f)) return false;
  f.position = f.buffer_offset;
  f.mode = Mode::Idle;
  write_rooms[file] = {};
  return true;
}

// Reads the buffer full from the handle's position; an empty buffer after it
// means the end of the file.
bool Refill(OpenFile& f) {
  size_t got = 0;
  if (!ReadFully(f, f.buffer, kBufferSize, f.position, &got)) return false;
  f.mode = Mode::Reading;
  f.buffer_offset = f.position;
  f.buffer_fill = got;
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
    auto* buffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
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
  std::free(open_files[file].buffer);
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
  const OpenFile* f = Lookup(file);
  return f != nullptr && f->wrote;
}

namespace kernel_files::detail {

unsigned int WriteThroughBuffer(HFILE file, const void* data, unsigned int count) {
  OpenFile* f = Usable(file);
  if (f == nullptr) return kFileCountError;
  if (count == 0) return 0;
  if (f->mode != Mode::Writing) StartWriting(file, *f);
  auto* from = static_cast<const unsigned char*>(data);
  size_t left = count;
  while (left > 0) {
    WriteRoom& room = write_rooms[file];
    const size_t free = static_cast<size_t>(room.end - room.next);
    if (free == kBufferSize && left >= kBufferSize) {
      // A large write into an empty buffer goes straight to the file.
      if (!WriteFully(*f, from, left, f->buffer_offset)) {
        Fail(file, *f, errno);
        return kFileCountError;
      }
      f->buffer_offset += static_cast<int64_t>(left);
      break;
    }
    const size_t n = std::min(free, left);
    std::memcpy(room.next, from, n);
    room.next += n;
    from += n;
    left -= n;
    if (room.next == room.end && !WriteOut(file, *f)) return kFileCountError;
  }
  return count;
}

}  // namespace kernel_files::detail

HFILE _lopen(const char* path, int mode) {
  int access;
  switch (mode & 3) {
    case OF_READ: access = O_RDONLY; break;
    case OF_WRITE: access = O_WRONLY; break;
    case OF_READWRITE: access = O_RDWR; break;
    default: errno = EINVAL; return HFILE_ERROR;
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
  const int fd = seam::Open(Call::Create, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                         permissions);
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
    case kSeekFromStart: base = 0; break;
    case kSeekFromCurrent: base = f->position; break;
    case kSeekFromEnd: {
      struct stat st;
      if (fstat(f->fd, &st) != 0) return HFILE_ERROR;
      base = st.st_size;
      break;
    }
    default: errno = EINVAL; return HFILE_ERROR;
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
  // The buffer held the file's data: it is wiped before it is given back.
  explicit_bzero(f->buffer, kBufferSize);
  std::free(f->buffer);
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
  if (f == nullptr || !StopWriting(file, *f)) return HFILE_ERROR;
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

