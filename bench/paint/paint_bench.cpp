// How the dialog feels on a real display, measured under a private Xvfb:
// from starting the process to its first painted frame, the processor time
// of the idle message loop, and how soon a typed character is on screen.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/realwindow/child_process.h"
#include "tests/realwindow/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Defaults for a run without arguments. Parse lets only values above zero replace them, so the
// measurements can count on at least one run, second and character.
struct Options {
  int runs = 20;
  int idle_seconds = 5;
  int characters = 40;
};

void Usage() {
  std::printf(
      "paint_bench [--runs N] [--idle-seconds S] [--characters C]\n"
      "  Starts its own Xvfb and the main dialog on it: N times for the time to\n"
      "  the first painted frame, once idle for S seconds for the processor time,\n"
      "  and once typed into C characters for the time to each painted frame.\n");
}

// Reads the arguments as pairs of name and value. A false return covers --help, a name without its
// value, an unknown name and a value that is not positive; pairs read before that point have
// already been stored in `options`.
bool Parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") return false;
    if (i + 1 >= argc) return false;
    int value = std::atoi(argv[++i]);
    // atoi gives 0 for text that is not a number, so "--runs abc" is turned down just as "--runs
    // 0" is.
    if (value <= 0) return false;
    if (arg == "--runs")
      options->runs = value;
    else if (arg == "--idle-seconds")
      options->idle_seconds = value;
    else if (arg == "--characters")
      options->characters = value;
    else
      return false;
  }
  return true;
}

struct Summary {
  double min, median, max;
};

// Sorts its own copy, so the caller's order stays. `values` must not be empty. With an even count
// the median is the upper of the two middle values: of 20 it is values[10], the eleventh smallest.
Summary Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

// utime + stime of a process, in clock ticks.
long ProcessorTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program's name in parentheses, which may hold spaces and parentheses
  // itself. Only the last ')' surely ends it, so the fields are counted from there.
  size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return -1;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Skipping ") " leaves the state, field 3 of the stat line, as the first word read; utime and
  // stime are fields 14 and 15.
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

// Gives the number behind "key=" in a line of the dialog's output, or -1 if the key is not there;
// atof stops at the first character that does not belong to the number.
double ValueAfter(const std::string& line, const std::string& key) {
  size_t at = line.find(key + "=");
  return at == std::string::npos ? -1 : std::atof(line.c_str() + at + key.size() + 1);
}

bool MeasureStartUp(const XServer& x, int runs) {
  std::vector<double> to_frame, main_to_frame;
  for (int run = 0; run < runs; ++run) {
    auto started = Clock::now();
    // The clock is already running here, so creating the process counts towards the time to the
    // first frame.
    ChildProcess app({PAINT_BENCH_APP}, x.Environment());
    std::optional<std::string> ready = app.ReadLineStartingWith("ready", 10000);
    if (!ready) {
      std::fprintf(stderr, "paint_bench: the dialog showed no frame: %s\n", app.ErrorOutput().c_str());
      return false;
    }
    to_frame.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    main_to_frame.push_back(ValueAfter(*ready, "main_to_frame_ms"));
  }
  Summary all = Summarise(to_frame), inside = Summarise(main_to_frame);
  std::printf("start to first painted frame: median %.1f ms (min %.1f, max %.1f) over %d runs; target < 150 ms\n",
              all.median, all.min, all.max, runs);
  std::printf("  of which main() to first frame: median %.1f ms (min %.1f, max %.1f)\n", inside.median, inside.min,
              inside.max);
  return true;
}

bool MeasureIdle(const XServer& x, int seconds) {
  ChildProcess app({PAINT_BENCH_APP}, x.Environment());
  if (!app.ReadLineStartingWith("ready", 10000)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the start-up settle
  long before = ProcessorTicks(app.pid());
  auto started = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  long after = ProcessorTicks(app.pid());
  double wall = std::chrono::duration<double>(Clock::now() - started).count();
  // Ticks divided by ticks per second are processor seconds, and these over the measured wall time
  // are the share. At 100 ticks a second, 2 ticks in 5.0 s are 0.02 s, or 0.4 %.
  double share = 100.0 * (after - before) / sysconf(_SC_CLK_TCK) / wall;
  std::printf("idle message loop: %ld clock ticks in %.1f s = %.2f %% of a core; target < 1 %%\n", after - before, wall,
              share);
  return before >= 0 && after >= 0;
}

bool MeasureTyping(const XServer& x, int characters) {
  ChildProcess app({PAINT_BENCH_APP}, x.Environment());
  if (!app.ReadLineStartingWith("ready", 10000)) return false;
  std::optional<std::string> window = x.FindWindow("VelmarDialog", 10000);
  // xdotool type sends its keys to whichever window has the focus, so the dialog must have it
  // before typing starts.
  if (!window || !x.Run({"xdotool", "windowfocus", "--sync", *window})) return false;
  std::string text;
  // The alphabet over and over: 40 characters are a to z, then a to n.
  for (int i = 0; i < characters; ++i) text += static_cast<char>('a' + i % 26);
  if (!x.Run({"xdotool", "type", "--delay", "30", text}, 60000)) return false;
  std::vector<double> latencies;
  // The latencies are figures the dialog itself reports, so reading them only after all typing is
  // done does not lengthen them. Lines without the key give -1 and are dropped.
  while (std::optional<std::string> line = app.ReadLine(500)) {
    double latency = ValueAfter(*line, "frame_after_input_ms");
    if (latency >= 0) latencies.push_back(latency);
  }
  if (latencies.empty()) return false;
  Summary s = Summarise(latencies);
  std::printf(
      "typed character to painted frame: median %.2f ms (min %.2f, max %.2f) over %zu inputs; one frame at 60 Hz is "
      "16.7 ms\n",
      s.median, s.min, s.max, latencies.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, &options)) {
    Usage();
    return argc > 1 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  // Checked before the server is created, so that a missing tool ends in a hint on what to
  // install.
  std::vector<std::string> missing = XServer::MissingTools();
  if (!missing.empty()) {
    std::fprintf(stderr, "paint_bench: missing %s (and maybe more): install xvfb, x11-xkb-utils, xdotool\n",
                 missing.front().c_str());
    return 1;
  }
  XServer x;
  if (!x.ok()) {
    std::fprintf(stderr, "paint_bench: %s\n", x.error().c_str());
    return 1;
  }
  // The first measurement that fails keeps the later ones from running, and the exit status
  // becomes 1.
  bool ok =
      MeasureStartUp(x, options.runs) && MeasureIdle(x, options.idle_seconds) && MeasureTyping(x, options.characters);
  return ok ? 0 : 1;
}
