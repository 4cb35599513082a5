// Each file into a copy in the output directory; the files themselves are
// only read, so read-only files and file systems are no hindrance.
#include <sys/stat.h>

#include <cerrno>

#include "analysis/plausibility.h"
#include "cipher/keystream.h"
#include "cipher/run_signals.h"
#include "cipher/stream_transform.h"
#include "cipher/transform_report.h"
#include "cli/command_line.h"
#include "cli/file_judgement.h"
#include "cli/progress_bar.h"
#include "cli/transform_modes.h"
#include "cli/transformed_copy.h"
#include "platform/kernel/file_calls.h"

namespace {

ProgressBar* shown_progress = nullptr;

void ShowProgress(int64_t done, int64_t total) {
  shown_progress->Show(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
}

// The directories of `relative` below `top`, each made when it is missing
// and its name made durable; false after the file's line was reported. One
// that is a symbolic link is not followed: whoever else may write into the
// output directory could send the copies elsewhere with it.
bool MakeDirectoriesFor(const std::string& top, const std::string& relative, const std::string& shown,
                        FileReport& report) {
  for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string directory = top + "/" + relative.substr(0, slash);
    const std::string named = "\"" + Shown(directory.c_str()) + "\"";
    struct stat st;
    if (lstat(directory.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      report.Failed(shown, "fehlgeschlagen: " + named +
                               (S_ISLNK(st.st_mode) ? " ist eine symbolische Verkn\u00fcpfung, der nicht gefolgt wird."
                                                    : " ist kein Verzeichnis."));
      return false;
    }
    if ((mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) || !SyncDirectoryOf(directory.c_str())) {
      report.Failed(shown, "fehlgeschlagen: das Verzeichnis " + named + " l\u00e4sst sich nicht anlegen (" +
                               DescribeError(errno) + ").");
      return false;
    }
  }
  return true;
}

}  // namespace

void TransformIntoCopies(const std::vector<ListedFile>& files, const TransformRequest& request, const HeldKey& key,
                         FileReport& report) {
  ProgressBar progress(!report.quiet());
  shown_progress = &progress;
  for (const ListedFile& file : files) {
    const char* path = file.path.c_str();
    const std::string target = request.output_directory + "/" + file.relative;
    const std::string shown_target = Shown(target.c_str());
    key.Load();
    if (RunOnTheFile(path, file.shown, report)) continue;
    const Plausibility plausibility = CheckPlausibility(path);
    if (!LooksRight(request, plausibility, file.shown, report)) continue;
    if (!MakeDirectoriesFor(request.output_directory, file.relative, file.shown, report)) continue;
    StreamTransform transform;
    WipeKeyState();
    progress.Follow(file.shown);
    const CopyResult result =
        WriteTransformedCopy(path, file.identity.device, file.identity.inode, target, transform, ShowProgress);
    progress.Clear();
    if (result.ok()) {
      report.Done(file.shown, DoneWords(request.direction, plausibility) + " als \"" + shown_target + "\"");
    } else {
      report.Failed(file.shown, CopyFailureWords(result, shown_target));
    }
    if (result.signal != 0) RaiseRunSignal(result.signal);
  }
  shown_progress = nullptr;
}
