// Each file in place, one after the other, with the program's own transform.
#include "analysis/plausibility.h"
#include "cipher/file_transform.h"
#include "cipher/run_signals.h"
#include "cli/file_judgement.h"
#include "cli/progress_bar.h"
#include "cli/transform_modes.h"

void TransformInPlace(const std::vector<ListedFile>& files, const TransformRequest& request, const HeldKey& key,
                      FileReport& report) {
  ProgressBar progress(!report.quiet());
  for (const ListedFile& file : files) {
    const char* path = file.path.c_str();
    key.Load();
    if (RunOnTheFile(path, file.shown, report)) continue;
    const Plausibility plausibility = CheckPlausibility(path);
    if (!LooksRight(request, plausibility, file.shown, report)) continue;
    // As close to the transform as can be: it opens the file by its name.
    if (!StillListed(file)) {
      report.Failed(file.shown,
                    "fehlgeschlagen: unter dem Namen liegt inzwischen eine andere Datei oder eine Verkn\u00fcpfung; "
                    "nicht ver- oder entschl\u00fcsselt.");
      continue;
    }
    progress.Follow(file.shown);
    const TransformResult result = TransformFile(path);
    progress.Clear();
    if (result.ok()) {
      report.Done(file.shown, DoneWords(request.direction, plausibility));
    } else {
      report.Failed(file.shown, FailureWords(path, result));
    }
    // A signal ends the program as it would have without the run.
    if (result.signal != 0) RaiseRunSignal(result.signal);
  }
}
