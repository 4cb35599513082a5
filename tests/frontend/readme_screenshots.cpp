// Pictures of the program's dialogs for the README, drawn by the headless
// screen with the same pixels the desktop shows: readme_screenshots OUTDIR
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/cipher_app.h"
#include "frontend/cipher_dialog.h"
#include "frontend/progress_dialog.h"
#include "platform/kernel/library.h"
#include "resources/program_resources.h"
#include "tests/support/desktop.h"
#include "tests/support/user_input.h"

using namespace testsupport;

namespace {

// The file-selection dialog lists the current directory: an example folder.
bool EnterExampleFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmar-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  const std::filesystem::path folder = std::filesystem::path(pattern) / "Dokumente";
  for (const char* sub : {"Archiv", "Briefe", "Rechnungen"}) std::filesystem::create_directories(folder / sub);
  for (const char* name : {"notizen.txt", "Steuer 2026.ods", "urlaub.jpg"}) std::ofstream(folder / name) << "x";
  std::ofstream(folder / "brief.txt") << "Liebe Anna,\nvielen Dank für deinen Brief.\n";
  std::filesystem::current_path(folder);
  return true;
}

bool Picture(HWND window, const std::string& path) {
  PumpMessages();
  screen::NativeId native = Screen().FindShownWindow(WindowText(window));
  if (native == 0 || !Screen().WritePng(native, path)) {
    std::fprintf(stderr, "readme_screenshots: could not write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: readme_screenshots OUTDIR\n");
    return 2;
  }
  const std::string out = std::filesystem::absolute(argv[1]).string();
  std::filesystem::create_directories(out);
  // The program's start looks at the records of interrupted runs: its own,
  // empty ones, not the user's, whose offer would wait for an answer.
  std::filesystem::create_directories(out + "/state");
  setenv("XDG_STATE_HOME", (out + "/state").c_str(), 1);
  const std::filesystem::path home = std::filesystem::current_path();
  if (!EnterExampleFolder()) return 1;
  HeadlessDesktop desktop;
  HINSTANCE controls = LoadLibrary("BWCC.DLL");
  if (reinterpret_cast<uintptr_t>(controls) < kLibraryHandleMin) {
    std::fprintf(stderr, "readme_screenshots: BWCC.DLL not found beside the program\n");
    return 1;
  }
  bool ok = true;
  {
    char no_arguments[] = "";
    TCipherApp app("MyApp", RegisterModuleResources(&ProgramResources()), nullptr, no_arguments, SW_SHOWNORMAL);
    app.InitInstance();
    HWND main = app.MainWindow->HWindow;
    SetDlgItemText(main, kFileNameField, "brief.txt");
    ok &= Picture(main, out + "/main-dialog.png");

    PressKey('H', kAlt);
    WhenIdle([&] {
      ok &= Picture(FindTopLevel("Information"), out + "/information-dialog.png");
      PressKey(VK_RETURN);
    });
    PumpMessages();

    // A name that does not exist leads to the file-selection dialog.
    SetDlgItemText(main, kFileNameField, "");
    SetFocus(GetDlgItem(main, kFileNameField));
    PressKey(VK_RETURN);
    WhenIdle([&] {
      ok &= Picture(FindTopLevel("Datei Öffnen"), out + "/file-dialog.png");
      PressKey(VK_ESCAPE);
    });
    PumpMessages();

    // "Crypt" asks for the key once more.
    SetDlgItemText(main, kFileNameField, "brief.txt");
    SetDlgItemText(main, kKeyField, "Geheim7");
    SetFocus(GetDlgItem(main, kKeyField));
    PressKey(VK_RETURN);
    WhenIdle([&] {
      HWND confirmation = FindTopLevel("Schlüssel bestätigen");
      TypeText("Geheim7");
      ok &= Picture(confirmation, out + "/key-confirmation.png");
      PressKey(VK_ESCAPE);
    });
    PumpMessages();

    // "DeCrypt" on a file that looks plain is questioned.
    CheckRadioButton(main, kCryptButton, kDeCryptButton, kDeCryptButton);
    Mode = 1;
    SetFocus(GetDlgItem(main, kKeyField));
    PressKey(VK_RETURN);
    WhenIdle([&] {
      ok &= Picture(FindTopLevel("Warnung"), out + "/mode-warning.png");
      PressKey('N', kAlt);
    });
    PumpMessages();

    // A long run's progress window, a third of the way through the copy.
    TProgressDialog progress(app.MainWindow, "brief.txt");
    if (progress.Open()) {
      progress.Show(TransformStage::Copy, 74, 100);
      ok &= Picture(progress.HWindow, out + "/progress-window.png");
    } else {
      ok = false;
    }
  }
  FreeLibrary(controls);
  const std::filesystem::path example = std::filesystem::current_path().parent_path();
  std::filesystem::current_path(home);
  std::filesystem::remove_all(example);
  return ok ? 0 : 1;
}
