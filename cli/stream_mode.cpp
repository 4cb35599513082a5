// One file or standard input, transformed to standard output as it streams:
// the transform depends only on each byte's offset. The file is only read.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "analysis/plausibility.h"
#include "cipher/keystream.h"
#include "cipher/stream_transform.h"
#include "cipher/transform_report.h"
#include "cli/command_line.h"
#include "cli/file_judgement.h"
#include "cli/transform_modes.h"

namespace {

// Large enough that a read, an XOR and a write per block cost little beside
// the bytes, small enough to stay in the processor's cache.
constexpr size_t kBlockSize = 256 * 1024;
static_assert(kBlockSize >= kJudgedPrefix);
// A pipe to the reader that takes this much at a time: the writer and the
// reader then take turns once per block rather than every 64 KiB.
constexpr int kPipeSize = 1 << 20;

// Reads until `size` bytes or the end; -1 with errno on failure.
ssize_t ReadUpTo(int fd, uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// One read: what a pipe or a terminal has now, a block of a file; 0 at the end.
ssize_t ReadSome(int fd, uint8_t* data, size_t size) {
  for (;;) {
    const ssize_t n = read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The bytes pass through it, plain on one side of the transform.
class StreamBuffer {
 public:
  StreamBuffer() : bytes_(kBlockSize) {}
  ~StreamBuffer() { explicit_bzero(bytes_.data(), bytes_.size()); }
  uint8_t* data() { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

// Writes the `read` bytes in `buffer` transformed, and then `in` block by
// block as it comes, unless `ended`. Gives the failure's words, empty when
// the stream ended well.
std::string Pass(int in, StreamBuffer& buffer, ssize_t read, bool ended, StreamTransform& transform) {
  for (;;) {
    transform.Next(buffer.data(), static_cast<size_t>(read));
    if (!WriteAll(STDOUT_FILENO, buffer.data(), static_cast<size_t>(read)))
      return errno == EPIPE
                 ? "abgebrochen: das Programm, das die Standardausgabe las, hat vor dem Ende aufgeh\u00f6rt; "
                   "die Ausgabe ist unvollst\u00e4ndig."
                 : "fehlgeschlagen: die Standardausgabe nimmt nichts mehr an (" + DescribeError(errno) + ").";
    if (ended) return "";
    read = ReadSome(in, buffer.data(), kBlockSize);
    if (read < 0) return "fehlgeschlagen: beim Lesen (" + DescribeError(errno) + ").";
    ended = read == 0;
  }
}

// Standard input, or the file opened for reading; -1 after its line.
int OpenInput(const char* operand, const std::string& shown, FileReport& report) {
  if (std::strcmp(operand, "-") == 0) return STDIN_FILENO;
  const int fd = open(operand, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    report.Failed(shown, "fehlgeschlagen: die Datei l\u00e4sst sich nicht lesen (" + DescribeError(errno) + ").");
  return fd;
}

// A regular file may be the subject of a run, or the very file that
// standard output goes to, which would then be read as it grows.
bool MayStream(int in, const char* operand, const std::string& shown, FileReport& report) {
  struct stat st, out;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino) {
    report.Failed(shown, "fehlgeschlagen: die Standardausgabe ist die Datei selbst.");
    return false;
  }
  return in == STDIN_FILENO || !RunOnTheFile(operand, shown, report);
}

// Whether a regular file read from `from` to its end was, all the while, what it was when
// the stream began: cut, lengthened or written into, it streamed something
// that was never the file. A pipe or a device is what it sends.
bool UnchangedSince(int in, const struct stat& before, off_t from, int64_t streamed) {
  if (!S_ISREG(before.st_mode)) return true;
  struct stat now;
  return fstat(in, &now) == 0 && now.st_size == before.st_size && streamed == before.st_size - from &&
         now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// The stream from `in`, judged by its first bytes as a file is.
void StreamFrom(int in, const std::string& shown, const TransformRequest& request, FileReport& report) {
  // Standard input may be a file read from a position of its own.
  struct stat before;
  if (fstat(in, &before) != 0) before.st_mode = 0;
  const off_t from = S_ISREG(before.st_mode) ? std::max<off_t>(lseek(in, 0, SEEK_CUR), 0) : 0;
  StreamBuffer buffer;
  const ssize_t read = ReadUpTo(in, buffer.data(), kJudgedPrefix);
  if (read < 0) {
    report.Failed(shown, "fehlgeschlagen: beim Lesen (" + DescribeError(errno) + ").");
    return;
  }
  const Plausibility plausibility = PlausibilityOfBytes(buffer.data(), static_cast<size_t>(read));
  if (!LooksRight(request, plausibility, shown, report)) return;
  StreamTransform transform;
  WipeKeyState();
  // A reader that stops early ("| head", less quit half-way) would end the
  // program by SIGPIPE without a word; a cut-off output is said and fails.
  signal(SIGPIPE, SIG_IGN);
  struct stat out;
  if (fstat(STDOUT_FILENO, &out) == 0 && S_ISFIFO(out.st_mode)) (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeSize);
  const bool ended = static_cast<size_t>(read) < kJudgedPrefix;
  std::string failure = Pass(in, buffer, read, ended, transform);
  if (failure.empty() && !UnchangedSince(in, before, from, transform.offset()))
    failure =
        "fehlgeschlagen: die Datei wurde w\u00e4hrend des Lesens von einem anderen Programm ver\u00e4ndert; die "
        "Ausgabe ist nicht ihre ganze Umwandlung.";
  if (failure.empty()) {
    report.Done(shown, DoneWords(request.direction, plausibility));
  } else {
    report.Failed(shown, failure);
  }
}

}  // namespace

void TransformToStandardOutput(const char* operand, const TransformRequest& request, const HeldKey& key,
                               FileReport& report) {
  const std::string shown = std::strcmp(operand, "-") == 0 ? "Standardeingabe" : Shown(operand);
  const int in = OpenInput(operand, shown, report);
  if (in < 0) return;
  key.Load();
  if (MayStream(in, operand, shown, report)) StreamFrom(in, shown, request, report);
  if (in != STDIN_FILENO) close(in);
}
