/*
 * Asks for the key again in a modal dialog and compares it with the text typed first. ConfirmKey
 * lends the dialog that text and the address of its own result; Ok fills in the result, which
 * counts only when the dialog ends with IDOK.
 */
#include "frontend/key_confirmation.h"

#include <string.h>

#include "platform/classlib/application.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

namespace {

class TKeyConfirmationDialog : public TDialog {
 public:
  TKeyConfirmationDialog(TWindowsObject* parent, const std::string& typed, KeyConfirmation* result)
      : TDialog(parent, kKeyConfirmationDialogId), typed_(typed), result_(result) {}

  void Ok(RTMessage msg) override {
    HWND field = GetDlgItem(HWindow, kConfirmedKeyField);
    std::string again = WindowText(field);
    *result_ = again == typed_ ? KeyConfirmation::Same : KeyConfirmation::Different;
    // The second copy of the key is overwritten before its string is freed, and the field is
    // emptied too.
    explicit_bzero(again.data(), again.size());
    SetWindowText(field, "");
    TDialog::Ok(msg);
  }

 private:
  // A reference, so no further copy of the key is made; the caller's string must outlive the
  // dialog.
  const std::string& typed_;
  KeyConfirmation* result_;
};

}  // namespace

KeyConfirmation ConfirmKey(TWindowsObject* parent, const std::string& typed) {
  KeyConfirmation result = KeyConfirmation::Cancelled;
  // The runner frees the dialog; the answer lives here.
  if (GetApplicationObject()->ExecDialog(new TKeyConfirmationDialog(parent, typed, &result)) != IDOK)
    return KeyConfirmation::Cancelled;
  return result;
}
