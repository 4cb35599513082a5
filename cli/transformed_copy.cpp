#include "cli/transformed_copy.h"

#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "cipher/run_record.h"
#include "cipher/run_result.h"
#include "cipher/run_signals.h"
#include "cipher/transform_report.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_locks.h"
#include "platform/kernel/file_placing.h"
#include "platform/kernel/text_units.h"

namespace {

constexpr unsigned int kBlockSize = 1 << 16;
// The temporary name keeps at most this much of the new one, so that its
// suffix still fits the longest name a directory takes (255 bytes).
constexpr size_t kKeptOfName = 200;

// The permissions a new file of this process gets for `mode`, as cp gives them.
mode_t PermissionsFor(mode_t mode) {
  static const mode_t mask = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mode & 0777 & ~mask;
}

std::string RandomSuffix() {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Fresh enough for a name that is made exclusively and tried again.
    static unsigned counter = static_cast<unsigned>(getpid());
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(counter++ * 2654435761u >> 24);
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

class CopyRun {
 public:
  CopyRun(const char* original, uint64_t device, uint64_t inode, const std::string& target, StreamTransform& transform,
          CopyProgress progress, const std::string& meant)
      : original_(original),
        device_(device),
        inode_(inode),
        target_(target),
        transform_(transform),
        progress_(progress),
        meant_(meant) {}
  ~CopyRun();

  CopyResult Run();

 private:
  bool Fail(CopyStep step, int error = errno) {
    result_.failed_step = step;
    result_.error = error;
    return false;
  }
  bool Open();
  bool CreateTemporary();
  bool Stream();
  bool Finish();
  bool Place();

  const char* original_;
  uint64_t device_, inode_;  // the file expected under `original_`
  const std::string& target_;
  StreamTransform& transform_;
  CopyProgress progress_;
  const std::string& meant_;  // empty: what was written
  CopyResult result_;
  HFILE in_ = HFILE_ERROR;
  HFILE out_ = HFILE_ERROR;
  FileStamp stamp_;
  mode_t mode_ = 0600;
  std::string temporary_;  // while it is to be removed at the end
  transform_run::Checksum written_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kBlockSize);
};

CopyRun::~CopyRun() {
  if (in_ != HFILE_ERROR) _lclose(in_);
  if (out_ != HFILE_ERROR) _lclose(out_);
  if (!temporary_.empty()) RemoveFile(temporary_.c_str());
  // The bytes of the file, plain on one side of the transform.
  explicit_bzero(buffer_.data(), buffer_.size());
}

CopyResult CopyRun::Run() {
  CatchRunSignals();
  if (Open() && CreateTemporary() && Stream() && Finish()) Place();
  // One that came after the last block is not lost either.
  if (result_.signal == 0) result_.signal = RunSignal();
  ReleaseRunSignals();
  return result_;
}

bool CopyRun::Open() {
  in_ = _lopen(original_, OF_READ);
  if (in_ == HFILE_ERROR) return Fail(CopyStep::OpenOriginal);
  struct stat st;
  if (!StampOfFile(in_, &stamp_) || stat(original_, &st) != 0) return Fail(CopyStep::OpenOriginal);
  // The file opened and the one whose permissions the copy takes.
  if (stamp_.device != device_ || stamp_.inode != inode_ || st.st_dev != device_ || st.st_ino != inode_)
    return Fail(CopyStep::Replaced, 0);
  mode_ = PermissionsFor(st.st_mode);
  // Said at once, rather than after the whole file was read.
  if (NameExists(target_.c_str())) return Fail(CopyStep::Exists, EEXIST);
  return true;
}

bool CopyRun::CreateTemporary() {
  const size_t slash = target_.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  out_ = CreateUnnamedFile(directory.empty() ? "." : directory.c_str());
  if (out_ != HFILE_ERROR) return true;
  if (errno != EOPNOTSUPP) return Fail(CopyStep::Create);
  // A file system without unnamed files: a temporary name, which only a kill
  // or a crash can leave behind.
  const std::string name = target_.substr(directory.size());
  const std::string kept = name.substr(0, text::BoundaryAtOrBefore(name, kKeptOfName));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = directory + kept + ".velmar-" + RandomSuffix();
    out_ = _lcreat(candidate.c_str(), kCreateNormal);
    if (out_ != HFILE_ERROR) {
      temporary_ = candidate;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Fail(CopyStep::Create);
}

bool CopyRun::Stream() {
  for (;;) {
    if (const int signal = RunSignal(); signal != 0) {
      result_.signal = signal;
      return Fail(CopyStep::Interrupted, EINTR);
    }
    const unsigned int got = _lread(in_, buffer_.data(), kBlockSize);
    if (got == kFileCountError) return Fail(CopyStep::Read);
    transform_.Next(buffer_.data(), got);
    written_.Add(buffer_.data(), got);
    if (_lwrite(out_, buffer_.data(), got) != got) return Fail(CopyStep::Write);
    if (progress_ != nullptr) progress_(transform_.offset(), stamp_.size);
    if (got < kBlockSize) return true;
  }
}

bool CopyRun::Finish() {
  FileStamp now;
  if (!StampOfFile(in_, &now) || !(now == stamp_) || transform_.offset() != stamp_.size)
    return Fail(CopyStep::Changed, 0);
  if (!SetFileMode(out_, mode_) || SyncContents(out_) != 0) return Fail(CopyStep::Sync);
  // Named only once it is known to hold the transform, as a file rewritten in
  // place is done only then.
  if (!transform_run::ReadsBackAs(out_, stamp_.size, meant_.empty() ? written_.Hex() : meant_))
    return Fail(CopyStep::ReadBack, errno);
  FileStamp copy;
  if (!StampOfFile(out_, &copy)) return Fail(CopyStep::ReadBack);
  return copy.size == stamp_.size || Fail(CopyStep::ReadBack, 0);
}

bool CopyRun::Place() {
  const bool unnamed = temporary_.empty();
  if (!(unnamed ? NameUnnamedFile(out_, target_.c_str()) : RenameToNewName(temporary_.c_str(), target_.c_str())))
    return Fail(errno == EEXIST ? CopyStep::Exists : CopyStep::Place);
  temporary_.clear();
  const HFILE out = out_;
  out_ = HFILE_ERROR;
  if (_lclose(out) != 0) {
    // The last word of the disk came too late for the name to stand.
    const int error = errno;
    RemoveFile(target_.c_str());
    return Fail(CopyStep::Sync, error);
  }
  return SyncDirectoryOf(target_.c_str()) || Fail(CopyStep::SyncDirectory);
}

}  // namespace

CopyResult WriteTransformedCopy(const char* original, uint64_t device, uint64_t inode, const std::string& target,
                                StreamTransform& transform, CopyProgress progress, const std::string& meant) {
  CopyRun run(original, device, inode, target, transform, progress, meant);
  return run.Run();
}

int CheckOutputDirectory(const char* command, const std::string& directory) {
  const std::string named = "\"" + Shown(directory.c_str()) + "\"";
  struct stat st;
  if (stat(directory.c_str(), &st) != 0)
    return UsageError(command, errno == ENOENT
                                   ? named + " gibt es nicht; mkdir legt das Verzeichnis an"
                                   : named + " l\u00e4sst sich nicht \u00f6ffnen (" + DescribeError(errno) + ")");
  if (!S_ISDIR(st.st_mode)) return UsageError(command, named + " ist kein Verzeichnis");
  // A copy there would be taken for a record of a run, or refused as one.
  struct stat records;
  if (stat(RunRecordDirectory().c_str(), &records) == 0 && records.st_dev == st.st_dev && records.st_ino == st.st_ino)
    return UsageError(command, named +
                                   " ist das Verzeichnis, in dem das Programm unterbrochenes Ver- und "
                                   "Entschl\u00fcsseln festh\u00e4lt; dorthin gehen keine Kopien");
  if (access(directory.c_str(), W_OK | X_OK) != 0)
    return UsageError(command, "in " + named + " l\u00e4sst sich nichts anlegen (" + DescribeError(errno) + ")");
  return kExitOk;
}

std::string CopyFailureWords(const CopyResult& result, const std::string& shown_target) {
  const std::string reason = DescribeError(result.error);
  const std::string because = reason.empty() ? "" : " (" + reason + ")";
  const std::string copy = "\"" + shown_target + "\"";
  switch (result.failed_step) {
    case CopyStep::None:
      return "";
    case CopyStep::OpenOriginal:
      return "fehlgeschlagen: die Datei l\u00e4sst sich nicht lesen" + because + ".";
    case CopyStep::Exists:
      return "\u00fcbersprungen: " + copy + " gibt es schon und wird nicht \u00fcberschrieben.";
    case CopyStep::Create:
      return "fehlgeschlagen: neben " + copy + " l\u00e4sst sich keine Datei anlegen" + because + ".";
    case CopyStep::Read:
      return "fehlgeschlagen: beim Lesen der Datei" + because + "; keine Kopie geschrieben.";
    case CopyStep::Write:
    case CopyStep::Sync:
    case CopyStep::Place:
      return "fehlgeschlagen: " + copy + " l\u00e4sst sich nicht schreiben" + because + "; keine Kopie geschrieben.";
    case CopyStep::Replaced:
      return "fehlgeschlagen: unter dem Namen liegt inzwischen eine andere Datei oder eine Verkn\u00fcpfung; keine "
             "Kopie geschrieben.";
    case CopyStep::Changed:
      return "fehlgeschlagen: die Datei wurde w\u00e4hrend des Kopierens von einem anderen Programm ver\u00e4ndert; "
             "keine Kopie geschrieben.";
    case CopyStep::SyncDirectory:
      return "geschrieben als " + copy + ", aber ob der Name einen Absturz \u00fcbersteht, ist ungewiss" + because +
             ".";
    case CopyStep::Interrupted:
      return "abgebrochen; keine Kopie geschrieben.";
    case CopyStep::ReadBack:
      if (result.error != 0)
        return "fehlgeschlagen: die Kopie l\u00e4sst sich nach dem Schreiben zur Pr\u00fcfung nicht zur\u00fccklesen" +
               because + "; keine Kopie geschrieben.";
      return "fehlgeschlagen: die Kopie liest sich nach dem Schreiben nicht so zur\u00fcck, wie sie geschrieben "
             "wurde (ein anderes Programm oder die Platte hat sie ver\u00e4ndert); keine Kopie geschrieben.";
  }
  return "";
}
