#include "frontend/cipher_app.h"

#include <cstdio>
#include <new>
#include <string>

#include "frontend/cipher_dialog.h"
#include "frontend/unfinished_runs.h"
#include "platform/kernel/library.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

void TCipherApp::InitInstance() {
  TApplication::InitInstance();
  // A file the program was started with is named in the dialog as a dropped
  // one is; nothing is transformed before the user presses "&Ok".
  if (lpCmdLine != nullptr && *lpCmdLine != '\0' && MainWindow != nullptr && MainWindow->HWindow != nullptr)
    SendMessage(MainWindow->HWindow, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(lpCmdLine));
  // A run that was interrupted is offered before anything else.
  if (MainWindow != nullptr && MainWindow->HWindow != nullptr) OfferUnfinishedRuns(MainWindow->HWindow);
  // The resources hold no such table, so no accelerators are in force; the
  // loop still offers every message to the table when there is one.
  HAccTable = LoadAccelerators(hInstance, "MyApp");
}

void TCipherApp::InitMainWindow() { MainWindow = new (std::nothrow) TCipherDialog(nullptr, kMainDialogId); }

namespace {

constexpr const char* kControlsLibrary = "BWCC.DLL";

// The library's own box says only "Fehler: Code -5"; the line says which file
// is missing and where it was looked for, for whoever installs the program.
void ReportMissingControls(HINSTANCE controls) {
  uintptr_t result = reinterpret_cast<uintptr_t>(controls);
  if (result >= kLibraryHandleMin) return;
  std::string directory = LibraryDirectory();
  const char* what = result == kLibraryFileNotFound ? "nicht gefunden" : "l\xC3\xA4sst sich nicht laden";
  std::fprintf(stderr, "velmar: %s %s in %s\n", kControlsLibrary, what,
               directory.empty() ? "(Programmverzeichnis unbekannt)" : directory.c_str());
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE prev_instance, LPSTR cmd_line, int cmd_show) {
  // Without the custom controls the main dialog cannot be created; the
  // application then reports it and ends with its negative status.
  HINSTANCE controls = LoadLibrary(kControlsLibrary);
  ReportMissingControls(controls);
  int status;
  {
    TCipherApp app("MyApp", instance, prev_instance, cmd_line, cmd_show);
    app.Run();
    status = app.Status;
  }
  if (reinterpret_cast<uintptr_t>(controls) >= kLibraryHandleMin) FreeLibrary(controls);
  return status;
}
