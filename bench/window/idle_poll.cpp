// Polls with PeekMessage for a while on a screen that waits as a desktop
// does, with a dialog shown, and prints the share of a core it used.
// Usage: window_idle_poll [seconds]   (default 5)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/screen/headless/headless_screen.h"
#include "platform/window/window_manager.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr DialogItemTemplate kItems[] = {
    {"EDIT", "", 102, 56, 12, 102, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"BUTTON", "&Ok", IDOK, 15, 90, 32, 20, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
constexpr DialogTemplate kDialog{
    WS_POPUP | WS_CAPTION | DS_ABSALIGN, 6, 16, 167, 117, nullptr, "Idle", nullptr, 0, kItems};
constexpr NumberedDialog kDialogs[] = {{1, &kDialog}};
constexpr ResourceTable kResources{kDialogs, {}};

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  screen::HeadlessScreen desktop;
  desktop.SetRealWaits(true);
  SetScreen(&desktop);
  HWND dialog = CreateDialog(RegisterModuleResources(&kResources), MAKEINTRESOURCE(1), nullptr, nullptr);
  ShowWindow(dialog, SW_SHOWNORMAL);
  MSG msg;
  // The first frame is painted before the measurement starts.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  double cpu_start = CpuSeconds();
  long polls = 0;
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && !IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    ++polls;
  }
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = CpuSeconds() - cpu_start;
  std::printf("idle PeekMessage loop: %.3f%% of a core (%.4f s CPU over %.2f s, %ld polls, %.1f ms a poll)\n",
              100.0 * cpu / wall, cpu, wall, polls, 1000.0 * wall / static_cast<double>(polls));
  ResetWindowManager();
  return 0;
}
