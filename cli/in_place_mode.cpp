// Each file in place with the program's own transform: the files judged many
// at once on the pool, small ones transformed in batches (batch_transform.h)
// at the cost of a few, a large one, or one left alone, by itself.
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/plausibility.h"
#include "analysis/thread_pool.h"
#include "cipher/batch_transform.h"
#include "cipher/file_transform.h"
#include "cipher/run_record.h"
#include "cipher/run_signals.h"
#include "cli/file_judgement.h"
#include "cli/progress_bar.h"
#include "cli/transform_modes.h"
#include "platform/kernel/file_identity.h"

namespace {

// Descriptors the process keeps for its own use beside a batch's locks.
constexpr rlim_t kOwnDescriptors = 64;
// How many files are judged at once: enough for the pool's threads, few
// enough that what is said of them follows soon.
constexpr size_t kJudgedAtOnce = 256;

// How many files a batch may hold: each holds two descriptors while the batch
// lasts, the locks of the file and of its copy. The soft limit is raised as
// far as the hard one allows for that.
size_t FilesOfABatch() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  const rlim_t wanted = kOwnDescriptors + 2 * BatchLimit::kFiles;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return BatchLimit::kFiles;
  return limit.rlim_cur > kOwnDescriptors ? (limit.rlim_cur - kOwnDescriptors) / 2 : 1;
}

// The file listed under the name, which the transform must open by it:
// another program may give the name to another file after the last check.
FileIdentity Expected(const ListedFile& file) { return {.device = file.identity.device, .inode = file.identity.inode}; }

struct Judged {
  const ListedFile* file;
  Plausibility plausibility;
};

class InPlace {
 public:
  InPlace(const TransformRequest& request, const HeldKey& key, FileReport& report)
      : request_(request), key_(key), report_(report), progress_(!report.quiet()), limit_(FilesOfABatch()) {}
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;

  // Judges the files and takes those that are to be transformed into the
  // batch, in their order.
  void Take(const ListedFile* files, size_t count);
  // Transforms the files taken so far.
  void Flush();

 private:
  // `any_run`: whether the state directory held any record as the files were judged.
  void Consider(const ListedFile& file, const Plausibility& plausibility, bool any_run);
  void Say(const Judged& judged, const TransformResult& result);

  const TransformRequest& request_;
  const HeldKey& key_;
  FileReport& report_;
  ProgressBar progress_;
  BatchLimit limit_;
  std::vector<Judged> batch_;
};

void InPlace::Take(const ListedFile* files, size_t count) {
  key_.Load();
  // Crypt acts on, and shows the kind of, only a file that looks enciphered
  // with the key already; a quiet decrypt shows the kind of a skipped file only.
  const Asked asked = request_.direction == Direction::Encipher ? Asked::WhetherEnciphered
                      : report_.quiet()                         ? Asked::Verdict
                                                                : Asked::Everything;
  std::vector<Plausibility> looks(count);
  analysis::ParallelFor(count, [&](size_t i) { looks[i] = CheckPlausibility(files[i].path.c_str(), asked); });
  // The records are read once for the files judged together: where there are
  // none, no file has a run to finish, and the batch looks again once it
  // holds its files' locks.
  const bool any_run = !RecordedRuns().empty();
  for (size_t i = 0; i < count; ++i) Consider(files[i], looks[i], any_run);
}

void InPlace::Consider(const ListedFile& file, const Plausibility& plausibility, bool any_run) {
  const char* path = file.path.c_str();
  if (any_run && RunOnTheFile(path, file.shown, report_)) return;
  if (!LooksRight(request_, plausibility, file.shown, report_)) return;
  FileIdentity identity;
  const int64_t size = IdentityOfName(path, &identity, true) ? identity.size : 0;
  if (!limit_.Takes(file.path, size)) Flush();
  batch_.push_back({&file, plausibility});
  limit_.Add(file.path, size);
  if (BatchLimit::RunsAlone(size)) Flush();
}

void InPlace::Flush() {
  // As close to the transform as can be: it opens the files by their names.
  std::erase_if(batch_, [this](const Judged& judged) {
    if (StillListed(*judged.file)) return false;
    report_.Failed(judged.file->shown,
                   "fehlgeschlagen: unter dem Namen liegt inzwischen eine andere Datei oder eine Verkn\u00fcpfung; "
                   "nicht ver- oder entschl\u00fcsselt.");
    return true;
  });
  limit_.Clear();
  if (batch_.empty()) return;
  key_.Load();
  std::vector<TransformResult> results;
  if (batch_.size() == 1) {
    // One file alone syncs only what is its own.
    progress_.Follow(batch_.front().file->shown);
    results.push_back(TransformFile(batch_.front().file->path.c_str(), Expected(*batch_.front().file)));
  } else {
    std::vector<std::string> paths;
    std::vector<FileIdentity> expected;
    for (const Judged& judged : batch_) {
      paths.push_back(judged.file->path);
      expected.push_back(Expected(*judged.file));
    }
    progress_.Follow(std::to_string(paths.size()) + " Dateien");
    results = TransformBatch(paths, expected);
  }
  progress_.Clear();
  for (size_t i = 0; i < batch_.size(); ++i) Say(batch_[i], results[i]);
  batch_.clear();
  // A signal ends the program as it would have without the runs.
  if (results.front().signal != 0) RaiseRunSignal(results.front().signal);
}

void InPlace::Say(const Judged& judged, const TransformResult& result) {
  if (result.ok()) {
    report_.Done(judged.file->shown, DoneWords(request_.direction, judged.plausibility));
  } else {
    report_.Failed(judged.file->shown, FailureWords(judged.file->path.c_str(), result));
  }
}

}  // namespace

void TransformInPlace(const std::vector<ListedFile>& files, const TransformRequest& request, const HeldKey& key,
                      FileReport& report) {
  InPlace in_place(request, key, report);
  for (size_t start = 0; start < files.size(); start += kJudgedAtOnce)
    in_place.Take(files.data() + start, std::min(kJudgedAtOnce, files.size() - start));
  in_place.Flush();
}
