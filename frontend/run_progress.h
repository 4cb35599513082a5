#pragma once
// A transform run by the main dialog, with the windows kept alive meanwhile:
// between blocks they are painted and the desktop's pings answered, while
// the dialog takes no input; once the run has lasted half a second the
// progress window shows how far it is and, while the file is only being
// copied, lets the user stop it.
#include <chrono>
#include <memory>
#include <string>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"
#include "frontend/progress_dialog.h"

// The transform of `path` with the progress window owned by `owner`; the
// window is gone again when this returns.
TransformResult TransformShowingProgress(TDialog* owner, const char* path);
// Finishing the recorded run on `path` (run_finish.h), shown the same way.
TransformResult FinishShowingProgress(TDialog* owner, const char* path, const RunRecord& record);

// The transform's progress hook, and the file calls' hook for their waits for
// the disk, for as long as it exists (one at a time).
class TRunProgress {
 public:
  TRunProgress(TDialog* owner, const char* path);
  ~TRunProgress();  // closes the progress window
  TRunProgress(const TRunProgress&) = delete;
  TRunProgress& operator=(const TRunProgress&) = delete;

  // The progress window, once it is open.
  TProgressDialog* Window() const { return window_.get(); }

 private:
  using Clock = std::chrono::steady_clock;
  static bool OnProgress(TransformStage stage, int64_t done, int64_t total);
  static void OnDiskWait();
  bool LookAtWindows();

  TDialog* owner_;
  std::string file_name_;
  Clock::time_point start_;
  Clock::time_point next_look_;
  std::unique_ptr<TProgressDialog> window_;
  bool window_tried_ = false;
  // The progress as it stood when the clock was read last.
  TransformStage stage_ = TransformStage::Copy;
  int64_t done_ = 0;
  int64_t total_ = 0;
};
