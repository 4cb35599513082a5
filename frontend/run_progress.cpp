#include "frontend/run_progress.h"

#include <cstring>

#include "cipher/run_finish.h"
#include "platform/kernel/file_calls.h"
#include "platform/window/window_manager.h"

namespace {

// Often enough that the windows repaint, and the desktop's pings are answered,
// well within the tenth of a second after which a program looks stuck.
constexpr auto kLookInterval = std::chrono::milliseconds(40);
// Between two reads of the clock: a read costs as much as XORing some hundred
// bytes, and even a slow stick of ten megabytes a second gets this far in a
// fortieth of a second.
constexpr int64_t kBytesBetweenClockReads = 256 * 1024;
// A shorter run is over before a window could be read.
constexpr auto kShowProgressAfter = std::chrono::milliseconds(500);

TRunProgress* current = nullptr;

// The name without its directories: the part the user recognises.
std::string FileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr && slash[1] != '\0' ? slash + 1 : path;
}

}  // namespace

TransformResult TransformShowingProgress(TDialog* owner, const char* path) {
  TRunProgress progress(owner, path);
  return TransformFile(path);
}

TransformResult FinishShowingProgress(TDialog* owner, const char* path, const RunRecord& record) {
  TRunProgress progress(owner, path);
  return FinishRun(record);
}

TRunProgress::TRunProgress(TDialog* owner, const char* path)
    : owner_(owner), file_name_(FileNameOf(path)), start_(Clock::now()), next_look_(start_ + kLookInterval) {
  current = this;
  TransformProgress = OnProgress;
  WhileWaitingForDisk = OnDiskWait;
}

TRunProgress::~TRunProgress() {
  TransformProgress = nullptr;
  WhileWaitingForDisk = nullptr;
  current = nullptr;
}

bool TRunProgress::OnProgress(TransformStage stage, int64_t done, int64_t total) {
  if (current == nullptr) return true;
  TRunProgress& run = *current;
  if (stage == run.stage_ && done >= run.done_ && done - run.done_ < kBytesBetweenClockReads) return true;
  run.stage_ = stage;
  run.done_ = done;
  run.total_ = total;
  return run.LookAtWindows();
}

// The sync after either stage waits for the disk in one call, which can last
// seconds; the windows live on meanwhile, showing the progress as it stands.
// A stop asked for meanwhile comes too late: the copy is complete.
void TRunProgress::OnDiskWait() {
  if (current != nullptr) current->LookAtWindows();
}

bool TRunProgress::LookAtWindows() {
  const Clock::time_point now = Clock::now();
  if (now < next_look_) return true;
  next_look_ = now + kLookInterval;
  if (!window_tried_ && now - start_ >= kShowProgressAfter) {
    window_tried_ = true;
    auto window = std::make_unique<TProgressDialog>(owner_, file_name_);
    // Without its window the run goes on as it would have without one.
    if (window->Open()) window_ = std::move(window);
  }
  if (window_ != nullptr) window_->Show(stage_, done_, total_);
  YieldWhileBusy(window_ != nullptr ? window_->HWindow : nullptr);
  return window_ == nullptr || !window_->CancelRequested();
}
