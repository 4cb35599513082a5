#include "frontend/cipher_app.h"

#include <new>

#include "frontend/cipher_dialog.h"
#include "platform/kernel/library.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

void TCipherApp::InitInstance() {
  TApplication::InitInstance();
  // The resources hold no such table, so no accelerators are in force; the
  // loop still offers every message to the table when there is one.
  HAccTable = LoadAccelerators(hInstance, "MyApp");
}

void TCipherApp::InitMainWindow() { MainWindow = new (std::nothrow) TCipherDialog(nullptr, kMainDialogId); }

int WinMain(HINSTANCE instance, HINSTANCE prev_instance, LPSTR cmd_line, int cmd_show) {
  // Without the custom controls the main dialog cannot be created; the
  // application then reports it and ends with its negative status.
  HINSTANCE controls = LoadLibrary("BWCC.DLL");
  int status;
  {
    TCipherApp app("MyApp", instance, prev_instance, cmd_line, cmd_show);
    app.Run();
    status = app.Status;
  }
  if (reinterpret_cast<uintptr_t>(controls) >= kLibraryHandleMin) FreeLibrary(controls);
  return status;
}
