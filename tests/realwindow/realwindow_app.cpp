// The main dialog on the real desktop, with nothing of the program behind it:
// it reports on standard output where its controls are and every command it
// receives, with the texts of its fields, and ends on "&Ok" or "&Abbruch".
#include <cstdio>
#include <memory>
#include <string>

#include "platform/accessibility/accessibility.h"
#include "platform/kernel/library.h"
#include "platform/screen/sdl/desktop_screen.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"
#include "tests/realwindow/observed_screen.h"

namespace {

constexpr int kReported[] = {kFileNameField, kKeyField, IDOK, kHelpButton, IDCANCEL, kCryptButton, kDeCryptButton};

std::string FieldText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

void ReportControls(HWND dialog) {
  for (int id : kReported) {
    HWND control = GetDlgItem(dialog, id);
    RECT r;
    GetWindowRect(control, &r);
    POINT origin{r.left, r.top};
    ScreenToClient(dialog, &origin);
    std::printf("control %d %d %d %d %d\n", id, origin.x, origin.y, r.right - r.left, r.bottom - r.top);
  }
  std::printf("scale %g\n", GetScreen()->ScaleFactor());
}

BOOL DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, kCryptButton, kDeCryptButton, kCryptButton);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (HIWORD(wParam) != BN_CLICKED || id == kFileNameField || id == kKeyField) return FALSE;
      std::printf("command %d file=[%s] key=[%s] mode=%s\n", id, FieldText(dialog, kFileNameField).c_str(),
                  FieldText(dialog, kKeyField).c_str(),
                  IsDlgButtonChecked(dialog, kDeCryptButton) ? "decrypt" : "crypt");
      if (id == IDOK || id == IDCANCEL) {
        DestroyWindow(dialog);
        PostQuitMessage(0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int main() {
  auto started = ObservedScreen::Clock::now();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the test reads the lines as they come
  std::string error;
  std::unique_ptr<screen::Screen> desktop = OpenDesktopScreen(&error);
  if (!desktop) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ObservedScreen observed(std::move(desktop), started);
  SetScreen(&observed);
  // As the program starts, so that its start-up is measured with it.
  accessibility::StartAccessibility("Velmar");
  if (reinterpret_cast<uintptr_t>(LoadLibrary("BWCC.DLL")) < kLibraryHandleMin) {
    std::fprintf(stderr, "realwindow_app: BWCC.DLL did not load\n");
    return 1;
  }
  HINSTANCE module = RegisterModuleResources(&ProgramResources());
  HWND dialog = CreateDialog(module, MAKEINTRESOURCE(kMainDialogId), nullptr, DialogProc);
  if (dialog == nullptr) {
    std::fprintf(stderr, "realwindow_app: the main dialog could not be created\n");
    return 1;
  }
  ReportControls(dialog);
  ShowWindow(dialog, SW_SHOWNORMAL);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ResetWindowManager();
  return 0;
}
