/*
 * Implements the recording dialog, which stores what it sees for later checks, and the helpers
 * that read a message box through its child windows and answer it by key.
 */
#include "tests/classlib/class_library_test.h"

#include "tests/support/user_input.h"

RecordingDialog::~RecordingDialog() {
  if (destroyed_ != nullptr) *destroyed_ = true;
}

void RecordingDialog::InitControls() {
  ++init_calls;
  visible_at_init = IsWindowVisible(HWindow) != FALSE;
  controls_at_init = GetDlgItem(HWindow, kNameField) != nullptr && GetDlgItem(HWindow, kMoreButton) != nullptr;
}

BOOL RecordingDialog::OnWindowMessage(RTMessage msg) {
  if (msg.Message == WM_DROPFILES) {
    // The text is copied, so the record does not depend on the sender's pointer.
    dropped.emplace_back(reinterpret_cast<LPCSTR>(msg.LParam));
    return TRUE;
  }
  if (msg.Message == kQuestion) {
    msg.Result = kAnswer;
    return TRUE;
  }
  return FALSE;
}

std::string MessageBoxText(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char class_name[16];
    GetClassName(child, class_name, sizeof class_name);
    std::string text = WindowText(child);
    // Buttons are passed over by class, and a static without text, such as an icon, by its
    // emptiness.
    if (std::string_view(class_name) == "STATIC" && !text.empty()) return text;
  }
  return {};
}

std::string ReadAndAnswerMessageBox(std::string* caption) {
  HWND box = GetActiveWindow();
  if (caption != nullptr) *caption = WindowText(box);
  std::string text = MessageBoxText(box);
  // Pressed last, because the box has to be read while it is open.
  testsupport::PressKey(VK_RETURN);
  return text;
}
