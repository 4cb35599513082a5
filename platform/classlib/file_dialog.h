#pragma once
// The file-selection dialog on template SD_FILEOPEN: the user picks a file or
// types a name; directories and patterns are browsed in place. Every change
// of directory is a change of the process's current directory, and it stays
// in force after the dialog has closed.
#include <string>
#include <string_view>

#include "platform/classlib/dialog.h"
#include "platform/kernel/file_calls.h"

constexpr int SD_FILEOPEN = 32512;
// The name field and the returned path hold names as long as the file system
// takes them.
constexpr int kFileDialogPathMax = static_cast<int>(kMaxPath);

// The controls of its template.
constexpr int ID_FNAME = 4095;  // name or pattern
constexpr int ID_FPATH = 4094;  // the current directory
constexpr int ID_FLIST = 4093;  // files that match the pattern
constexpr int ID_DLIST = 4092;  // "[..]" and the subdirectories as "[name]"

class TFileDialog : public TDialog {
 public:
  // `file_path` (at least kFileDialogPathMax bytes; a name's bytes) holds
  // the starting pattern and receives the chosen full path on IDOK.
  TFileDialog(TWindowsObject* parent, int resource_id, char* file_path, HINSTANCE module = nullptr);

  void InitControls() override;
  BOOL DispatchCommand(int id, RTMessage msg) override;
  void Ok(RTMessage msg) override;

 private:
  // Enters `directory` and lists it with `pattern`; FALSE, with nothing
  // changed, when it cannot be entered or listed.
  bool ShowDirectory(std::string_view directory, std::string_view pattern);
  // A typed directory, pattern or directory with pattern.
  bool Browse(std::string_view name);
  // A name that cannot be used: a beep, or the reason in a message box, and
  // the name field to mend it in.
  void Refuse(LPCSTR reason = nullptr);
  void SetName(const std::string& text);
  void UpdateOkButton();

  char* file_path_;
  std::string pattern_ = "*.*";
};
