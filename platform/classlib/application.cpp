/*
 * Carries a program from start-up to its exit status. Run calls the set-up hooks and enters the
 * message loop only while Status is 0; the loop ends at the quit message, whose code becomes
 * Status. MakeWindow and ExecDialog take ownership of the objects they are given and report
 * failures through Error, which can itself post that quit message.
 */
#include "platform/classlib/application.h"

#include <cstdio>

#include "platform/classlib/dialog.h"
#include "platform/classlib/error_codes.h"
#include "platform/window/window_manager.h"

namespace {

TApplication* application_object = nullptr;

}  // namespace

TApplication* GetApplicationObject() { return application_object; }

TApplication::TApplication(LPCSTR name, HINSTANCE instance, HINSTANCE prev_instance, LPSTR cmd_line, int cmd_show)
    : Name(name), hInstance(instance), hPrevInstance(prev_instance), lpCmdLine(cmd_line), nCmdShow(cmd_show) {
  application_object = this;
}

TApplication::~TApplication() {
  delete MainWindow;
  MainWindow = nullptr;
  // Cleared only if it still points here, as a later application object may have taken its place.
  if (application_object == this) application_object = nullptr;
}

void TApplication::InitApplication() {}

void TApplication::InitInstance() {
  InitMainWindow();
  // The result replaces MainWindow because MakeWindow frees an object it cannot create; keeping
  // the old pointer would leave it dangling.
  MainWindow = MakeWindow(MainWindow);
  if (MainWindow != nullptr)
    ShowWindow(MainWindow->HWindow, nCmdShow);
  else
    Status = EM_INVALIDMAINWINDOW;
}

void TApplication::InitMainWindow() {}

void TApplication::Run() {
  if (hPrevInstance == nullptr) InitApplication();
  if (Status == 0) InitInstance();
  if (Status == 0) MessageLoop();
}

void TApplication::IdleAction() {}

TWindowsObject* TApplication::MakeWindow(TWindowsObject* object) {
  if (object == nullptr) {
    Error(EM_OUTOFMEMORY);
    return nullptr;
  }
  auto* dialog = dynamic_cast<TDialog*>(object);
  int failure = object->Status;
  if (failure == 0 && dialog == nullptr) failure = EM_INVALIDWINDOW;
  if (failure == 0 && !dialog->Create()) failure = object->Status;
  if (failure == 0) return object;
  // The box comes before the delete: Error reads MainWindow, which during InitInstance is this
  // same object.
  Error(failure);
  delete object;
  return nullptr;
}

int TApplication::ExecDialog(TWindowsObject* object) {
  if (object == nullptr) {
    Error(EM_OUTOFMEMORY);
    return IDCANCEL;
  }
  auto* dialog = dynamic_cast<TDialog*>(object);
  int result = IDCANCEL;
  if (object->Status != 0) {
    Error(object->Status);
  } else if (dialog == nullptr) {
    Error(EM_INVALIDWINDOW);
  } else {
    result = dialog->Execute();
    // A negative result is shown in the error box and still returned to the caller.
    if (result < 0) Error(result);
  }
  delete object;
  return result;
}

bool TApplication::Error(int error_code) {
  char text[64];
  std::snprintf(text, sizeof text, "Fehler: Code %d. Fortfahren?", error_code);
  HWND owner = MainWindow != nullptr ? MainWindow->HWindow : nullptr;
  bool go_on = MessageBox(owner, text, Name, MB_YESNO | MB_ICONSTOP) == IDYES;
  // A run that stops for an error ends with that error as its status.
  if (!go_on) PostQuitMessage(error_code);
  return go_on;
}

void TApplication::MessageLoop() {
  MSG msg;
  for (;;) {
    // PeekMessage waits briefly when nothing is queued, so polling costs no core.
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Messages wait while this runs, and it runs again after each empty poll, so an override
      // should return quickly.
      IdleAction();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The narrowing keeps the sign: a quit code of -5 comes out of wParam as -5 again.
      Status = static_cast<int16_t>(msg.wParam);
      return;
    }
    if (!ProcessAppMsg(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

BOOL TApplication::ProcessAppMsg(MSG* msg) {
  HWND main = MainWindow != nullptr ? MainWindow->HWindow : nullptr;
  // With another window active, the message goes the ordinary way through TranslateMessage and
  // DispatchMessage.
  if (main == nullptr || GetActiveWindow() != main) return FALSE;
  // The dialog manager comes first, so a key it consumes never reaches the accelerator table.
  if (IsDialogMessage(main, msg)) return TRUE;
  return HAccTable != nullptr && TranslateAccelerator(main, HAccTable, msg) != 0;
}
