#pragma once
// The kernel's plain file calls over POSIX. Names are bytes, passed to the
// file system unchanged, as it keeps them. Offsets are 64-bit, so files over
// 4 GiB work.
//
// Each handle has a buffer: reads are served from it and writes collect in
// it, as the old platform's own buffers did, so that a caller may read or
// write a few bytes per call without a system call each; a large read goes
// straight into the caller's memory. The buffer is written out when it is
// full, before a read, on _llseek, SyncFile and _lclose. Full buffers are
// written out on a helper thread of the handle while the caller goes on (for
// a handle's first MiB one at a time, in 64 KiB buffers, after it in pieces of
// 1 MiB, several under way); every 8 MiB written in a row the kernel is asked
// to start writing them to the disk. A failed write-out is reported by the
// call that made it or, when the helper made it, by the next call that waits
// for it (a later write-out, a read, _llseek, SyncFile or _lclose), and by
// every later call on the handle, _lclose included: no error is lost. Failing
// calls set errno.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;
// The count that _lread and _lwrite give on failure: HFILE_ERROR as an
// unsigned count, as on 32-bit Windows. It cannot be mistaken for a count of
// 65535 bytes, as it could be on 16-bit Windows.
inline constexpr unsigned int kFileCountError = static_cast<unsigned int>(HFILE_ERROR);

// The longest path the file system takes (PATH_MAX), its terminating zero
// included: 4095 bytes.
inline constexpr size_t kMaxPath = 4096;

// Access modes of _lopen; sharing flags (0x10 and up) are accepted and ignored.
inline constexpr int OF_READ = 0x0000;
inline constexpr int OF_WRITE = 0x0001;
inline constexpr int OF_READWRITE = 0x0002;

// Attribute of _lcreat: 0 normal (owner may read and write), 1 read-only.
inline constexpr int kCreateNormal = 0;
inline constexpr int kCreateReadOnly = 1;

// Origins of _llseek.
inline constexpr int kSeekFromStart = 0;
inline constexpr int kSeekFromCurrent = 1;
inline constexpr int kSeekFromEnd = 2;

// Opens an existing regular file. Anything else (a directory, a FIFO, a
// device) is refused without waiting on it: EISDIR for a directory, EINVAL for
// the others.
HFILE _lopen(const char* path, int mode);

// Creates a new, empty regular file, open for reading and writing, readable and
// writable by the owner only (mode 0600; 0400 for kCreateReadOnly). Unlike the
// old call it never opens, follows, truncates or replaces an existing name, a
// symbolic link included: that fails with EEXIST.
HFILE _lcreat(const char* path, int attribute);

// Reads up to count bytes; fewer only at the end of the file. Gives the number
// of bytes read, or kFileCountError.
unsigned int _lread(HFILE file, void* buffer, unsigned int count);

// Writes count bytes at the handle's position, possibly only into its buffer.
// Gives count, or kFileCountError. A count of 0 writes nothing. For many
// small writes in a row, see WriteCursor below.
unsigned int _lwrite(HFILE file, const void* data, unsigned int count);

// Moves the position; gives the new position, or HFILE_ERROR.
int64_t _llseek(HFILE file, int64_t offset, int origin);

// Writes out the buffer and closes the handle, which is released even when
// this fails. Gives 0, or HFILE_ERROR for any failure of this or an earlier
// write-out on the handle.
HFILE _lclose(HFILE file);

// The end-of-file test: 1 when the position is at or past the file's length,
// 0 when it is not, HFILE_ERROR when the test itself failed.
int FileAtEnd(HFILE file);

// Writes out the buffer and makes the file's contents durable (fsync); for a
// file made by _lcreat, its name in its directory as well. 0 or HFILE_ERROR.
int SyncFile(HFILE file);
// The same for the contents alone, for a file whose name is made durable
// otherwise (renamed, then its directory synced).
int SyncContents(HFILE file);

// Whether any byte has reached the file through this handle so far (bytes
// still in its buffer have not). A failed write may have written a part.
bool FileWritten(HFILE file);

// Called on the caller's thread about every 40 ms while SyncFile or
// RemoveFile waits for the disk, which can take seconds after gigabytes
// written: a program with windows keeps them alive meanwhile. The wait itself
// then happens on a thread of the stand-in's own. nullptr (the default): the
// calls just wait.
using DiskWaitHook = void (*)();
extern DiskWaitHook WhileWaitingForDisk;

// What a name refers to, following symbolic links; nothing is opened.
enum class NameKind : uint8_t { Missing, RegularFile, Directory, Other };
NameKind KindOfName(const char* path);

// The existence test of a name: reads its attributes and opens nothing. A
// directory or a read-only file exists too.
bool NameExists(const char* path);

// Deletes a file by name; false (with errno) when that fails.
bool RemoveFile(const char* path);

// Gives a file a new name, replacing what `to` named (rename); false with errno.
bool RenameFile(const char* from, const char* to);

// Makes a directory readable and writable by the owner only (mode 0700), with
// any missing directories above it made the same way. An existing directory
// is taken as it is. False with errno.
bool MakeDirectory(const char* path);

// The names in a directory, "." and ".." left out, in no order; nothing
// (with errno) when it cannot be read.
std::optional<std::vector<std::string>> NamesIn(const char* directory);

// Makes the directory that holds a name durable (fsync), so that the name's
// creation or removal survives a crash; false with errno.
bool SyncDirectoryOf(const char* name);

// The full name of a name taken relative to the current directory (an
// absolute name stays as it is); nothing (with errno) when the current
// directory is unknown or the result is longer than kMaxPath - 1 bytes.
std::optional<std::string> FullName(const char* name);

namespace kernel_files::detail {

inline constexpr int kMaxOpenFiles = 16;

// The free room in a handle's buffer as a WriteCursor holds it: `left` bytes
// from `next` on. Empty (null, 0) when the handle cannot take a write now;
// the first write through the cursor then says why.
struct WriteRoom {
  unsigned char* next;
  size_t left;
};

// Gives the handle's free room to a cursor; the handle takes no other call
// (EBUSY) until it is given back, with the cursor's `next`.
WriteRoom TakeWriteRoom(HFILE file);
void GiveBackWriteRoom(HFILE file, unsigned char* next);
// A write through a cursor that does not fit its room: the room's bytes up to
// `next` are the handle's, the buffer is written out as it fills. Gives the
// room as the write left it, empty when the write failed.
WriteRoom WriteThroughRoom(HFILE file, unsigned char* next, const void* data, unsigned int count);

}  // namespace kernel_files::detail

// A run of small writes to one handle, such as the groups of a block: while
// the cursor lives, it holds the handle's free buffer room in a local of the
// caller's, so that each _lwrite through it that fits is a copy and a bump of
// the cursor, both in registers; a byte stored into the buffer cannot change
// a local whose address never leaves the caller. The room goes back to the
// handle when the cursor ends; in between, the handle takes no other call.
class WriteCursor {
 public:
  explicit WriteCursor(HFILE file) : file_(file), room_(kernel_files::detail::TakeWriteRoom(file)) {}
  ~WriteCursor() { kernel_files::detail::GiveBackWriteRoom(file_, room_.next); }
  WriteCursor(const WriteCursor&) = delete;
  WriteCursor& operator=(const WriteCursor&) = delete;

  // Whether writes of `count` bytes in all fit the room as it is. Asked once
  // before a run of writes whose sizes are known when compiling, it lets the
  // compiler drop each write's own test of the room.
  bool Holds(size_t count) const { return count <= room_.left; }

 private:
  friend unsigned int _lwrite(WriteCursor& cursor, const void* data, unsigned int count);
  HFILE file_;
  kernel_files::detail::WriteRoom room_;
};

// _lwrite through a cursor: the same contract as on its handle.
[[gnu::always_inline]] inline unsigned int _lwrite(WriteCursor& cursor, const void* data, unsigned int count) {
  kernel_files::detail::WriteRoom& room = cursor.room_;
  if (count <= room.left) [[likely]] {
    std::memcpy(room.next, data, count);
    room.next += count;
    room.left -= count;
    return count;
  }
  room = kernel_files::detail::WriteThroughRoom(cursor.file_, room.next, data, count);
  return room.next != nullptr ? count : kFileCountError;
}
