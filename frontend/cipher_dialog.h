#pragma once
// The main dialog: a file name, a key, the mode, and "&Ok" to transform.
#include <cstdint>

#include "platform/classlib/dialog.h"
#include "resources/program_resources.h"

// 0 "Crypt", 1 "DeCrypt": shown and remembered; the transform is the same.
extern int16_t Mode;

class TCipherDialog : public TDialog {
 public:
  TCipherDialog(TWindowsObject* parent, int resource_id) : TDialog(parent, resource_id) {}
  ~TCipherDialog() override = default;

  void GetWindowClass(WNDCLASS& wc) override;
  LPCSTR GetClassName() override;
  void InitControls() override;
  BOOL DispatchCommand(int id, RTMessage msg) override;
  BOOL OnWindowMessage(RTMessage msg) override;

  void OnOk(RTMessage msg);
  void OnHelp(RTMessage msg);
  void OnCrypt(RTMessage msg);
  void OnDeCrypt(RTMessage msg);

 private:
  // A file that a run would refuse at once is refused before the key is
  // asked for again, with the run's words; true when it was.
  bool RefusedAtOnce(const char* path);
  // "Crypt" asks for the key once more; either mode warns when the file
  // looks as if the other were meant. False: nothing is to be done.
  bool ConfirmModeAndKey(const char* path);

  static constexpr TCommandEntry<TCipherDialog> kCommands[] = {
      {IDOK, &TCipherDialog::OnOk},
      {kHelpButton, &TCipherDialog::OnHelp},
      {kCryptButton, &TCipherDialog::OnCrypt},
      {kDeCryptButton, &TCipherDialog::OnDeCrypt},
  };
};
