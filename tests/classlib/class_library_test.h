#pragma once
// What the class library's window tests share: a headless desktop with an
// application object over the test templates, and a dialog that records
// what reaches it.
#include <functional>
#include <string>
#include <vector>

#include "platform/classlib/application.h"
#include "platform/classlib/dialog.h"
#include "tests/classlib/test_resources.h"
#include "tests/support/desktop.h"

class ClassLibraryTest : public testsupport::DesktopTest {
 protected:
  char command_line_[1] = "";
  TApplication app_{"Testprogramm", TestModule(), nullptr, command_line_, SW_SHOWNORMAL};
};

class RecordingDialog : public TDialog {
 public:
  RecordingDialog(TWindowsObject* parent, int resource_id, bool* destroyed = nullptr)
      : TDialog(parent, resource_id, TestModule()), destroyed_(destroyed) {}
  ~RecordingDialog() override;

  void InitControls() override;
  BOOL DispatchCommand(int id, RTMessage msg) override { return DispatchByTable(this, kCommands, id, msg); }
  BOOL OnWindowMessage(RTMessage msg) override;
  void OnMore(RTMessage msg) { more_commands.push_back(msg.WParam); }

  int init_calls = 0;
  bool visible_at_init = false;
  bool controls_at_init = false;
  std::vector<WPARAM> more_commands;
  std::vector<std::string> dropped;

 private:
  static constexpr TCommandEntry<RecordingDialog> kCommands[] = {{kMoreButton, &RecordingDialog::OnMore}};
  bool* destroyed_;
};

// A message the recording dialog answers with kAnswer through its message record.
constexpr UINT kQuestion = WM_USER + 40;
constexpr LRESULT kAnswer = 4242;

// The text of a message box, and its caption.
std::string MessageBoxText(HWND box);
// The box now active: its text, then answered with Enter (its first button).
std::string ReadAndAnswerMessageBox(std::string* caption = nullptr);
