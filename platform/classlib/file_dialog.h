#pragma once
// The file-selection dialog on template SD_FILEOPEN: the user picks a file or
// types a name; directories and patterns are browsed in place.
#include "platform/classlib/dialog.h"

constexpr int SD_FILEOPEN = 32512;
// The name field and the returned path hold up to 259 characters.
constexpr int kFileDialogPathMax = 260;

class TFileDialog : public TDialog {
 public:
  // `file_path` (at least kFileDialogPathMax bytes, code page 1252) holds
  // the starting pattern and receives the chosen full path on IDOK.
  TFileDialog(TWindowsObject* parent, int resource_id, char* file_path, HINSTANCE module = nullptr);

  void InitControls() override;
  BOOL DispatchCommand(int id, RTMessage msg) override;
  void Ok(RTMessage msg) override;

 private:
  char* file_path_;
};
