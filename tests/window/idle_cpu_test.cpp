// A program that polls with PeekMessage while nothing happens must sleep, not
// spin: measured over a second of a screen that really waits.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "tests/support/desktop.h"
#include "tests/window/probe_window.h"

namespace {

double CpuSeconds() {
  // User and system time are added, over all the process's threads, so time spent polling inside
  // the kernel counts too.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(IdleCpu, APollingLoopUsesLittleOfACore) {
  testsupport::HeadlessDesktop desktop;
  desktop.screen.SetRealWaits(true);
  probe::Register();
  probe::CreateTopLevel("Idle");
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  double cpu_start = CpuSeconds();
  long polls = 0;
  MSG msg;
  // The loop itself never sleeps, so a low share can come from nothing but the waiting inside
  // PeekMessage.
  while (Clock::now() - start < std::chrono::seconds(1)) {
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    ++polls;
  }
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // Divided by the time really passed, which may exceed a second: 0.05 s of processor time over
  // 1.25 s gives 0.04, below the limit of 0.10.
  double share = (CpuSeconds() - cpu_start) / wall;
  std::printf("idle PeekMessage loop: %.2f%% of a core over %.2f s, %ld polls\n", share * 100, wall, polls);
  EXPECT_LT(share, 0.10);
}

}  // namespace
