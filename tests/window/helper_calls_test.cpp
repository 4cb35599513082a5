// A helper thread hands work to the program's thread: the work runs there,
// in order, and a program that waits for input is woken for it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/window/probe_window.h"

namespace {

using Clock = std::chrono::steady_clock;

class HelperCalls : public testsupport::DesktopTest {};

TEST_F(HelperCalls, RunOnTheProgramsThreadInOrderAndEndAWait) {
  Screen().SetRealWaits(true);
  probe::Register();
  HWND window = probe::CreateTopLevel("Helper");
  const std::thread::id program = std::this_thread::get_id();
  std::vector<int> ran;
  bool elsewhere = false;
  std::thread helper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 3; ++i)
      CallOnProgramThread([&, i] {
        elsewhere |= std::this_thread::get_id() != program;
        ran.push_back(i);
        if (i == 2) PostMessage(window, WM_CLOSE, 0, 0);
      });
  });
  // GetMessage waits for input in slices far longer than the helper takes.
  auto started = Clock::now();
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) && msg.message != WM_CLOSE) DispatchMessage(&msg);
  helper.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(elsewhere);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(400));
}

// A call that runs a message loop of its own sees the calls queued meanwhile
// run inside it, once each.
TEST_F(HelperCalls, ACallThatRunsALoopLetsLaterCallsRunInside) {
  std::vector<int> ran;
  CallOnProgramThread([&] {
    ran.push_back(1);
    CallOnProgramThread([&] { ran.push_back(2); });
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    ran.push_back(3);
  });
  testsupport::PumpMessages();
  testsupport::PumpMessages();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

}  // namespace
