#include "frontend/progress_dialog.h"

#include <algorithm>
#include <cstdio>

#include "frontend/progress_bar.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

// Both stages read and write the whole file, at much the same cost: the copy
// is the first half of the run, the rewrite the second.
int ShareOfRun(TransformStage stage, int64_t done, int64_t total) {
  if (total <= 0) return stage == TransformStage::Copy ? 0 : kProgressBarWhole;
  const int64_t half = kProgressBarWhole / 2;
  const int64_t within = std::min(done, total) * half / total;
  return static_cast<int>(stage == TransformStage::Rewrite ? half + within : within);
}

// Each stage says what it means for the file. Finishing an interrupted run
// checks the key before it rewrites the file.
int NoteOf(TransformStage stage) {
  switch (stage) {
    case TransformStage::Copy:
      return kProgressCopyNote;
    case TransformStage::Rewrite:
      return kProgressRewriteNote;
    case TransformStage::Check:
      return kProgressCheckNote;
  }
  return kProgressCopyNote;
}

}  // namespace

TProgressDialog::~TProgressDialog() {
  if (disabled_owner_ != nullptr) EnableWindow(disabled_owner_, TRUE);
  if (HWindow != nullptr) DestroyWindow(HWindow);
  // With the progress window gone the owner takes the keyboard again.
  if (disabled_owner_ != nullptr) SetActiveWindow(disabled_owner_);
}

BOOL TProgressDialog::Open() {
  WNDCLASS known;
  if (!GetClassInfo(Module(), kProgressBarClass, &known) && !RegisterProgressBar(Module())) return FALSE;
  if (!Create()) return FALSE;
  // As under a modal dialog: a click on the owner brings this window forward.
  // Disabled before this window is shown, which the desktop then learns is a
  // modal dialog of its owner, as the others are.
  if (HWND owner = GetParent(HWindow); owner != nullptr && IsWindowEnabled(owner)) {
    // A window that is disabled loses the capture; the run's wait keeps it.
    HWND capture = GetCapture();
    EnableWindow(owner, FALSE);
    disabled_owner_ = owner;
    if (capture != nullptr && GetCapture() == nullptr) SetCapture(capture);
  }
  ShowWindow(HWindow, SW_SHOWNORMAL);
  return TRUE;
}

void TProgressDialog::InitControls() { SetDlgItemText(HWindow, kProgressFileName, file_name_.c_str()); }

void TProgressDialog::Cancel(RTMessage) {
  // Only while the button offers it: a rewrite stopped half-way would leave
  // the file half transformed.
  if (IsWindowEnabled(GetDlgItem(HWindow, IDCANCEL))) cancel_requested_ = true;
}

void TProgressDialog::Show(TransformStage stage, int64_t done, int64_t total) {
  if (stage != stage_) {
    stage_ = stage;
    for (int note : {kProgressCopyNote, kProgressRewriteNote, kProgressCheckNote})
      ShowWindow(GetDlgItem(HWindow, note), note == NoteOf(stage) ? SW_SHOWNORMAL : SW_HIDE);
  }
  // Once the copy is complete the run waits for the disk and then rewrites:
  // a stop asked for from here on could no longer be granted.
  if (stage == TransformStage::Rewrite || done >= total) EnableWindow(GetDlgItem(HWindow, IDCANCEL), FALSE);
  const int share = ShareOfRun(stage, done, total);
  if (share == share_) return;
  share_ = share;
  SendDlgItemMessage(HWindow, kProgressBar, PBM_SETSHARE, static_cast<WPARAM>(share), 0);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%d %%", share * 100 / kProgressBarWhole);
  if (WindowText(GetDlgItem(HWindow, kProgressShare)) != percent) SetDlgItemText(HWindow, kProgressShare, percent);
}
