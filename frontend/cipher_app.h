#pragma once
// The application: its name, the main dialog on template 101, the entry point.
#include "platform/classlib/application.h"

class TCipherApp : public TApplication {
 public:
  using TApplication::TApplication;
  ~TCipherApp() override = default;

  void InitInstance() override;
  void InitMainWindow() override;
};

// Loads the custom controls, runs the application and gives its status.
int WinMain(HINSTANCE instance, HINSTANCE prev_instance, LPSTR cmd_line, int cmd_show);
