#pragma once
// The progress window of a long run: the file's name, a bar with the share
// done, and "&Abbrechen" while the file is only being copied. Modeless and
// owned by the main dialog, which it keeps disabled while it is open; the
// run looks at it between blocks.
#include <cstdint>
#include <string>

#include "cipher/file_transform.h"
#include "platform/classlib/dialog.h"
#include "resources/program_resources.h"

class TProgressDialog : public TDialog {
 public:
  TProgressDialog(TWindowsObject* parent, std::string file_name)
      : TDialog(parent, kProgressDialogId), file_name_(std::move(file_name)) {}
  ~TProgressDialog() override;

  // Creates the window, shows it over its owner and disables the owner;
  // FALSE when it cannot be created.
  BOOL Open();
  void InitControls() override;
  // "&Abbrechen", Escape and the close command: a request to stop, which
  // only the copy grants; the window stays until the run is over.
  void Cancel(RTMessage msg) override;

  // Shows how far the run is; from the rewrite on it can no longer be stopped.
  void Show(TransformStage stage, int64_t done, int64_t total);
  // Whether the user asked to stop while the copy was still going on.
  bool CancelRequested() const { return cancel_requested_; }

 private:
  std::string file_name_;
  TransformStage stage_ = TransformStage::Copy;
  int share_ = -1;  // thousandths shown, -1 before the first Show
  bool cancel_requested_ = false;
  HWND disabled_owner_ = nullptr;
};
