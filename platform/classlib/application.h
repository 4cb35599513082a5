#pragma once
// The application object: start-up hooks, the main window, the message loop,
// the modal dialog runner and the library's error box.
#include <cstdint>

#include "platform/classlib/window_object.h"

class TApplication {
 public:
  TApplication(LPCSTR name, HINSTANCE instance, HINSTANCE prev_instance, LPSTR cmd_line, int cmd_show);
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // First-instance hook: called only when no earlier copy of the program runs.
  virtual void InitApplication();
  // Instance set-up: by default InitMainWindow, then creates the main window
  // (MakeWindow) and shows it with the show command given at start.
  virtual void InitInstance();
  // Main-window creation hook: sets MainWindow.
  virtual void InitMainWindow();
  // The set-up hooks, then, while Status is 0, the message loop.
  virtual void Run();
  // Called whenever the message loop finds no message waiting.
  virtual void IdleAction();

  // Creates an object's window and gives the object back; otherwise reports
  // the failure in the error box, frees the object and gives nullptr.
  TWindowsObject* MakeWindow(TWindowsObject* object);
  // The modal dialog runner: checks the object, runs it with the main window
  // as owner, frees it and returns its end code (IDCANCEL or a negative code
  // after reporting a dialog that cannot be run).
  virtual int ExecDialog(TWindowsObject* dialog);
  // The library's error box: a Yes/No message box captioned with Name that
  // shows the code and asks whether to go on. Returns whether the user chose
  // to go on; "No" posts the quit message with the code as the status.
  virtual bool Error(int error_code);

  LPCSTR Name;
  int16_t Status = 0;
  TWindowsObject* MainWindow = nullptr;
  HACCEL HAccTable = nullptr;
  HINSTANCE hInstance;
  HINSTANCE hPrevInstance;
  LPSTR lpCmdLine;
  int nCmdShow;

 protected:
  virtual void MessageLoop();
  // Offers a message to the main window's dialog manager and the accelerator
  // table; TRUE when one of them consumed it.
  virtual BOOL ProcessAppMsg(MSG* msg);
};

// The application object of this program run, or nullptr.
TApplication* GetApplicationObject();
