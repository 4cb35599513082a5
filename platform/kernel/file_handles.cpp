// The handle table and the old platform's file calls over it; the buffering
// of each handle is its HandleBuffer's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_descriptors.h"
#include "platform/kernel/file_seam.h"
#include "platform/kernel/handle_buffer.h"

DiskWaitHook WhileWaitingForDisk = nullptr;

namespace {

namespace seam = kernel_files::seam;
using kernel_files::detail::HandleBuffer;
using kernel_files::detail::kMaxOpenFiles;
using kernel_files::faults::Call;

struct OpenFile {
  bool in_use = false;
  bool created = false;      // made by _lcreat: SyncFile makes its name durable too
  bool name_synced = false;  // its directory has been synced since
  HandleBuffer buffer;
};

OpenFile open_files[kMaxOpenFiles];

OpenFile* Lookup(HFILE file) {
  if (file < 0 || file >= kMaxOpenFiles || !open_files[file].in_use) {
    errno = EBADF;
    return nullptr;
  }
  return &open_files[file];
}

// A handle that may be used: open, without an earlier failed write-out, and
// its room not held by a WriteCursor.
OpenFile* Usable(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return nullptr;
  if (f->buffer.error() != 0 || f->buffer.held()) {
    errno = f->buffer.error() != 0 ? f->buffer.error() : EBUSY;
    return nullptr;
  }
  return f;
}

// A free handle with its buffer, taken before anything is opened or created,
// so that running out of them leaves nothing behind. HFILE_ERROR with EMFILE
// or ENOMEM when there is none.
HFILE Reserve() {
  for (HFILE file = 0; file < kMaxOpenFiles; ++file) {
    OpenFile& f = open_files[file];
    if (f.in_use) continue;
    f = OpenFile{};
    if (!f.buffer.Reserve()) return HFILE_ERROR;
    return file;
  }
  errno = EMFILE;
  return HFILE_ERROR;
}

// Gives back a reserved handle that was not opened.
void Unreserve(HFILE file) {
  open_files[file].buffer.Unreserve();
  open_files[file] = OpenFile{};
}

HFILE Open(HFILE file, int fd, std::string name, bool created) {
  OpenFile& f = open_files[file];
  f.in_use = true;
  f.created = created;
  f.buffer.Attach(fd, std::move(name));
  return file;
}

// Why a descriptor just opened cannot be a file's handle (an errno), or 0;
// it is made blocking again once it is known to be a regular file.
int RefusalOfOpened(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return errno;
  return 0;
}

}  // namespace

namespace kernel_files::detail {

int DescriptorOf(HFILE file) {
  const OpenFile* f = Lookup(file);
  return f == nullptr ? -1 : f->buffer.fd();
}

WriteRoom TakeWriteRoom(HFILE file) {
  OpenFile* f = Lookup(file);
  return f == nullptr ? WriteRoom{} : f->buffer.TakeRoom();
}

void GiveBackWriteRoom(HFILE file, unsigned char* next) {
  if (OpenFile* f = Lookup(file); f != nullptr && next != nullptr) f->buffer.GiveBack(next);
}

WriteRoom WriteThroughRoom(HFILE file, unsigned char* next, const void* data, unsigned int count) {
  OpenFile* f = Lookup(file);
  return f == nullptr ? WriteRoom{} : f->buffer.WriteThrough(next, data, count);
}

}  // namespace kernel_files::detail

bool FileWritten(HFILE file) {
  OpenFile* f = Lookup(file);
  return f != nullptr && f->buffer.Written();
}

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
  if (const int error = RefusalOfOpened(fd); error != 0) {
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

unsigned int _lwrite(HFILE file, const void* data, unsigned int count) {
  OpenFile* f = Usable(file);
  return f == nullptr ? kFileCountError : f->buffer.Write(data, count);
}

unsigned int _lread(HFILE file, void* buffer, unsigned int count) {
  OpenFile* f = Usable(file);
  return f == nullptr ? kFileCountError : f->buffer.Read(buffer, count);
}

int64_t _llseek(HFILE file, int64_t offset, int origin) {
  OpenFile* f = Usable(file);
  if (f == nullptr || !f->buffer.Flush()) return HFILE_ERROR;
  int64_t base;
  switch (origin) {
    case kSeekFromStart:
      base = 0;
      break;
    case kSeekFromCurrent:
      base = f->buffer.Position();
      break;
    case kSeekFromEnd: {
      struct stat st;
      if (fstat(f->buffer.fd(), &st) != 0) return HFILE_ERROR;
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
  f->buffer.Seek(target);  // a read-ahead buffer stays valid: nothing was written since
  return target;
}

HFILE _lclose(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HFILE_ERROR;
  const int error = f->buffer.Close();
  *f = OpenFile{};
  if (error != 0) {
    errno = error;
    return HFILE_ERROR;
  }
  return 0;
}

int FileAtEnd(HFILE file) {
  OpenFile* f = Usable(file);
  return f == nullptr ? HFILE_ERROR : f->buffer.AtEnd();
}

int SyncContents(HFILE file) {
  OpenFile* f = Usable(file);
  return f == nullptr ? HFILE_ERROR : f->buffer.SyncContents();
}

int SyncFile(HFILE file) {
  if (SyncContents(file) != 0) return HFILE_ERROR;
  OpenFile* f = Lookup(file);
  if (f->created && !f->name_synced) {
    if (!SyncDirectoryOf(f->buffer.name().c_str())) {
      f->buffer.Fail(errno);
      return HFILE_ERROR;
    }
    f->name_synced = true;
  }
  return 0;
}
