#include "cli/progress_bar.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "cipher/file_transform.h"

namespace {

using Clock = std::chrono::steady_clock;

// A bar appears only for a run that has taken this long, and is redrawn at
// most this often.
constexpr auto kShowAfter = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kWidth = 30;

struct BarState {
  std::string name;
  Clock::time_point started;
  Clock::time_point drawn;
  bool shown = false;
  bool wanted = true;  // not with -q
};
BarState bar;

void Draw(double whole) {
  const Clock::time_point now = Clock::now();
  if (now - bar.started < kShowAfter || now - bar.drawn < kRedrawEvery) return;
  bar.drawn = now;
  bar.shown = true;
  const int filled = static_cast<int>(whole * kWidth);
  std::string line = "\r\033[K" + bar.name + " [";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kWidth - filled), '.');
  line += "] " + std::to_string(static_cast<int>(whole * 100)) + " %";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

bool Report(TransformStage stage, int64_t done, int64_t total) {
  // The copy is the first half of the way, the rewrite the second.
  const double part = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
  Draw((stage == TransformStage::Copy ? 0.0 : 0.5) + part / 2);
  return true;
}

}  // namespace

ProgressBar::ProgressBar(bool wanted) {
  bar.wanted = wanted;
  if (wanted && isatty(STDERR_FILENO)) TransformProgress = Report;
}

ProgressBar::~ProgressBar() {
  Clear();
  if (TransformProgress == Report) TransformProgress = nullptr;
}

void ProgressBar::Follow(const std::string& name) {
  Clear();
  bar.name = name;
  bar.started = Clock::now();
  bar.drawn = Clock::time_point();
}

void ProgressBar::Show(double fraction) {
  if (bar.wanted && isatty(STDERR_FILENO)) Draw(fraction);
}

void ProgressBar::Clear() {
  if (!bar.shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  bar.shown = false;
}
