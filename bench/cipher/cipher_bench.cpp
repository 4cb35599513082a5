// Transforms a generated file with keys of every length, 1 to 19, on a disk
// and on a tmpfs, and compares each time with two plain copies of the file
// (to a new file and back over it, 64 KiB at a time, with the same syncs)
// measured just before and just after it, in the same directory: the floor. Beside
// it, the floor with early write-back (the kernel asked every 8 MiB to start
// writing to the disk), which shows how much of the floor is waiting for the
// disk. Reports, as medians over the repetitions, the ratios of wall time and
// of processor time (user and system, all threads) to the floor's, the
// context switches per GiB, and the peak memory above the process's start.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/cipher/finish_bench.h"
#include "cipher/file_transform.h"
#include "cipher/keystream.h"

namespace {

constexpr size_t kCopyBuffer = 64 * 1024;
constexpr off_t kWriteBackSpan = 8 << 20;
constexpr int kLengthCount = 19;
// The key of length L is this key's first L bytes (code page 1252).
constexpr char kLongestKey[] = "Schl\xFCsselbundhalter";
static_assert(sizeof kLongestKey - 1 == kLengthCount);
constexpr long kPeakTargetKiB = 16 * 1024;
constexpr double kCpuTarget = 1.5;        // processor time, as a ratio to the floor's
constexpr double kSwitchesTarget = 1000;  // context switches per GiB
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kExt4Magic = 0xEF53;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "cipher_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long value = -1;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') value = std::atol(line + length + 1);
  }
  std::fclose(status);
  return value;
}

// Starts a new peak-memory measurement (VmHWM falls back to the current size).
void ResetPeak() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (write(fd, "5", 1) != 1) std::fprintf(stderr, "cipher_bench: cannot reset the peak memory\n");
  close(fd);
}

uint64_t ParseSize(std::string_view text) {
  char* end = nullptr;
  const std::string copy(text);
  const double number = std::strtod(copy.c_str(), &end);
  const std::string unit = end;
  double factor = 1;
  if (unit == "KiB" || unit == "K")
    factor = 1024.0;
  else if (unit == "MiB" || unit == "M")
    factor = 1024.0 * 1024;
  else if (unit == "GiB" || unit == "G")
    factor = 1024.0 * 1024 * 1024;
  else if (!unit.empty()) {
    std::fprintf(stderr, "cipher_bench: unknown size unit '%s'\n", unit.c_str());
    std::exit(2);
  }
  return static_cast<uint64_t>(number * factor);
}

// The checksum of the file's bytes, continued over the next `size` of them.
uint64_t Fold(uint64_t sum, const unsigned char* data, size_t size) {
  for (size_t k = 0; k < size; ++k) sum = sum * 31 + data[k];
  return sum;
}

// What one measured step took: wall time, processor time of all the
// process's threads, and context switches (voluntary and forced).
struct Cost {
  double wall = 0;
  double cpu = 0;
  long voluntary = 0;
  long forced = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

template <class Step>
Cost Measure(Step step) {
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  step();
  Cost cost;
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  cost.cpu = Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_stime);
  cost.voluntary = after.ru_nvcsw - before.ru_nvcsw;
  cost.forced = after.ru_nivcsw - before.ru_nivcsw;
  return cost;
}

void WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Die("write");
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Writes the file with pseudo-random bytes; gives a checksum of them.
uint64_t Generate(const std::string& name, uint64_t size) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Die(name);
  std::vector<uint64_t> buffer(kCopyBuffer / 8);
  uint64_t state = 0x9E3779B97F4A7C15u, sum = 0;
  for (uint64_t done = 0; done < size;) {
    for (auto& word : buffer) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyBuffer, size - done));
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    sum = Fold(sum, bytes, n);
    WriteAll(fd, bytes, n);
    done += n;
  }
  if (fsync(fd) != 0 || close(fd) != 0) Die(name);
  return sum;
}

uint64_t Checksum(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Die(name);
  std::vector<unsigned char> buffer(kCopyBuffer);
  uint64_t sum = 0;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) sum = Fold(sum, buffer.data(), static_cast<size_t>(n));
  if (n < 0) Die(name);
  close(fd);
  return sum;
}

void Copy(int from, int to, bool write_back) {
  std::vector<unsigned char> buffer(kCopyBuffer);
  off_t written = 0, written_back = 0;
  ssize_t n;
  while ((n = read(from, buffer.data(), buffer.size())) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      Die("read");
    }
    WriteAll(to, buffer.data(), static_cast<size_t>(n));
    written += n;
    if (write_back && written - written_back >= kWriteBackSpan) {
      sync_file_range(to, written_back, written - written_back, SYNC_FILE_RANGE_WRITE);
      written_back = written;
    }
  }
}

void SyncDirectory() {
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0) Die("fsync of the directory");
  close(directory);
}

// The I/O the transform needs, done plainly in the current directory: the
// file to a new file and back over it, with the same syncs (the copy and its
// name before the file is rewritten, the file before the copy is deleted, the
// deletion).
void TwoCopies(const std::string& name, bool write_back) {
  const int source = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  const int copy = open("copy.bin", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (source < 0 || copy < 0) Die("open for the two-copy floor");
  Copy(source, copy, write_back);
  if (fsync(copy) != 0) Die("fsync");
  SyncDirectory();
  close(source);
  const int output = open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (output < 0 || lseek(copy, 0, SEEK_SET) != 0) Die("reopen");
  Copy(copy, output, write_back);
  if (fsync(output) != 0 || close(output) != 0) Die("fsync");
  close(copy);
  if (unlink("copy.bin") != 0) Die("unlink");
  SyncDirectory();
}

void Transform(const std::string& name, int key_length) {
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::memcpy(KeyBuffer, kLongestKey, static_cast<size_t>(key_length));
  const TransformResult result = TransformFile(name.c_str());
  if (!result.ok()) {
    errno = result.error;
    Die("the transform failed at step " + std::to_string(static_cast<int>(result.failed_step)));
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One directory the bench works in, and what it measured there.
struct Place {
  Place(const char* label, std::string base, long expected_type, double target_one, double target_longer)
      : label(label),
        base(std::move(base)),
        expected_type(expected_type),
        target_one(target_one),
        target_longer(target_longer) {}

  const char* label;
  std::string base;          // where its scratch directory is made
  long expected_type = 0;    // the file system it is meant to be
  double target_one = 0;     // the target ratio for a one-character key
  double target_longer = 0;  // ... and for longer keys
  std::string scratch;
  std::string type;
  uint64_t sum = 0;
  std::vector<double> floors, floor_cpus, write_back_ratios;
  // For each key length, per repetition: wall and processor time as ratios
  // to the floor's, and context switches per GiB.
  std::vector<double> ratios[kLengthCount], cpu_ratios[kLengthCount], switches[kLengthCount];
  std::vector<double> floor_switches;
};

std::string TypeOf(const std::string& directory, long* magic) {
  struct statfs fs;
  if (statfs(directory.c_str(), &fs) != 0) Die(directory);
  *magic = static_cast<long>(fs.f_type);
  if (*magic == kTmpfsMagic) return "tmpfs";
  if (*magic == kExt4Magic) return "ext2/3/4";
  char hex[32];
  std::snprintf(hex, sizeof hex, "type 0x%lx", *magic);
  return hex;
}

void Prepare(Place& place, uint64_t size) {
  place.scratch = place.base + "/velmar-bench-XXXXXX";
  if (mkdtemp(place.scratch.data()) == nullptr) Die("scratch directory in " + place.base);
  long magic = 0;
  place.type = TypeOf(place.scratch, &magic);
  if (magic != place.expected_type) {
    std::printf("note: %s is %s, not the file system this row is meant for\n", place.scratch.c_str(),
                place.type.c_str());
  }
  place.sum = Generate(place.scratch + "/data.bin", size);
}

// One repetition in one place: a transform with each key length in turn, each
// between two floors, and compared with the mean of those two, so that a
// change of the machine's load weighs on both alike; then the floor with
// early write-back.
void MeasureAll(Place& place, const std::vector<int>& lengths, double gib, long* peak_above_start, long rss_at_start) {
  if (chdir(place.scratch.c_str()) != 0) Die(place.scratch);
  Cost before = Measure([] { TwoCopies("data.bin", false); });
  std::printf("  %-5s", place.label);
  for (const int length : lengths) {
    const int k = length - 1;
    ResetPeak();
    const Cost cost = Measure([length] { Transform("data.bin", length); });
    *peak_above_start = std::max(*peak_above_start, StatusKiB("VmHWM") - rss_at_start);
    const Cost after = Measure([] { TwoCopies("data.bin", false); });
    const double floor = (before.wall + after.wall) / 2, floor_cpu = (before.cpu + after.cpu) / 2;
    place.floors.push_back(floor);
    place.floor_cpus.push_back(floor_cpu);
    place.floor_switches.push_back(static_cast<double>(after.voluntary + after.forced) / gib);
    place.ratios[k].push_back(cost.wall / floor);
    place.cpu_ratios[k].push_back(cost.cpu / floor_cpu);
    place.switches[k].push_back(static_cast<double>(cost.voluntary + cost.forced) / gib);
    std::printf(" L%d %.3f/%.3f s", length, cost.wall, floor);
    before = after;
  }
  const Cost write_back_floor = Measure([] { TwoCopies("data.bin", true); });
  place.write_back_ratios.push_back(write_back_floor.wall / before.wall);
  std::printf("; floor with early write-back %.3f s\n", write_back_floor.wall);
  std::fflush(stdout);
}

// Puts the file back as it was generated (the transforms of a repetition are
// undone by the next), checks it and removes the scratch directory.
bool Finish(Place& place, const std::vector<int>& lengths, int repeat) {
  if (chdir(place.scratch.c_str()) != 0) Die(place.scratch);
  if (repeat % 2 == 1) {
    for (const int length : lengths) Transform("data.bin", length);
  }
  const bool restored = Checksum("data.bin") == place.sum;
  unlink("data.bin");
  if (chdir("/") != 0 || rmdir(place.scratch.c_str()) != 0) {
    std::fprintf(stderr, "cipher_bench: %s left behind\n", place.scratch.c_str());
  }
  return restored;
}

// A median with its target marked: "≤" when met, ">" when missed.
void PrintAgainst(double value, double target, const char* format) {
  std::printf(" %s", value <= target ? "\u2264" : ">");
  std::printf(format, value);
}

void Report(const Place places[], int count, const std::vector<int>& lengths) {
  std::printf("\nmedians over the repetitions; time and processor time as ratios to the floors measured just\n");
  std::printf("before and after (the mark: \u2264 within the target, > missed), context switches per GiB:\n");
  std::printf("      ");
  for (int p = 0; p < count; ++p) std::printf(" | %-5s  time   cpu   switches/GiB", places[p].label);
  std::printf("\n");
  for (const int length : lengths) {
    const int k = length - 1;
    std::printf("L=%-3d ", length);
    for (int p = 0; p < count; ++p) {
      const Place& place = places[p];
      std::printf(" |      ");
      PrintAgainst(Median(place.ratios[k]), k == 0 ? place.target_one : place.target_longer, "%4.2f");
      PrintAgainst(Median(place.cpu_ratios[k]), kCpuTarget, "%4.2f");
      PrintAgainst(Median(place.switches[k]), kSwitchesTarget, "%6.0f");
    }
    std::printf("\n");
  }
  for (int p = 0; p < count; ++p) {
    const Place& place = places[p];
    std::printf("%-5s %s: floor %.3f s, its cpu %.3f s, %.0f switches/GiB; with early write-back %.2f of it\n",
                place.label, place.type.c_str(), Median(place.floors), Median(place.floor_cpus),
                Median(place.floor_switches), Median(place.write_back_ratios));
  }
}

// "1,7,13" into the key lengths; false for anything but lengths 1 to 19.
bool ParseLengths(const char* text, std::vector<int>* lengths) {
  std::vector<int> parsed;
  for (const char* at = text; *at != '\0';) {
    char* end = nullptr;
    const long length = std::strtol(at, &end, 10);
    if (end == at || length < 1 || length > kLengthCount || (*end != ',' && *end != '\0')) return false;
    parsed.push_back(static_cast<int>(length));
    at = *end == ',' ? end + 1 : end;
  }
  if (parsed.empty()) return false;
  *lengths = std::move(parsed);
  return true;
}

void Usage() {
  std::puts(
      "usage: cipher_bench [--size BYTES[KiB|MiB|GiB]] [--repeat N] [--lengths L,L,...] [--disk DIRECTORY]\n"
      "                    [--tmpfs DIRECTORY]\n"
      "  --size    the generated file's size (default 1GiB)\n"
      "  --repeat  repetitions; the median ratios are reported (default 5)\n"
      "  --lengths the key lengths measured, 1 to 19 (default all of them)\n"
      "  --disk    a directory on a disk (ext4) where a scratch directory is made (default /var/tmp)\n"
      "  --tmpfs   a directory on a tmpfs where a scratch directory is made (default /dev/shm)\n"
      "The transform's records of its runs go to a scratch directory beside the disk's.\n"
      "cipher_bench --finish [--size S] [--repeat N] [--small N] [--disk D] [--tmpfs D]: finishing a recorded\n"
      "  run (default 3GiB) next to a clean stage 2, the read-back next to the floor, and N small runs' records.");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--finish") return RunFinishBench(argc - 1, argv + 1, ParseSize);
  const long rss_at_start = StatusKiB("VmRSS");
  uint64_t size = uint64_t{1} << 30;
  int repeat = 5;
  std::vector<int> lengths;
  for (int length = 1; length <= kLengthCount; ++length) lengths.push_back(length);
  Place places[] = {Place("disk", "/var/tmp", kExt4Magic, 1.0, 0.9), Place("tmpfs", "/dev/shm", kTmpfsMagic, 1.0, 1.0)};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--size" && has_value)
      size = ParseSize(argv[++i]);
    else if (arg == "--repeat" && has_value)
      repeat = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--lengths" && has_value && ParseLengths(argv[++i], &lengths))
      continue;
    else if (arg == "--disk" && has_value)
      places[0].base = argv[++i];
    else if (arg == "--tmpfs" && has_value)
      places[1].base = argv[++i];
    else {
      Usage();
      return arg == "--help" ? 0 : 2;
    }
  }

  for (Place& place : places) Prepare(place, size);
  // The transform's record of each run stays out of the user's own state,
  // on the disk.
  std::string state = places[0].base + "/velmar-bench-state-XXXXXX";
  if (mkdtemp(state.data()) == nullptr) Die("state directory in " + places[0].base);
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("file %.1f MiB, %d repetitions, key lengths", static_cast<double>(size) / 1048576.0, repeat);
  for (const int length : lengths) std::printf(" %d", length);
  std::printf("; load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);
  for (const Place& place : places)
    std::printf("  %-5s %s (%s)\n", place.label, place.scratch.c_str(), place.type.c_str());

  long peak_above_start = 0;
  const double gib = static_cast<double>(size) / (1024.0 * 1024 * 1024);
  for (int r = 0; r < repeat; ++r) {
    std::printf("repetition %d\n", r + 1);
    for (Place& place : places) MeasureAll(place, lengths, gib, &peak_above_start, rss_at_start);
  }

  Report(places, 2, lengths);
  getloadavg(load, 3);
  std::printf("load average at the end %.1f %.1f %.1f\n", load[0], load[1], load[2]);
  std::printf("peak memory above the start: %ld KiB (target %ld KiB): %s\n", peak_above_start, kPeakTargetKiB,
              peak_above_start <= kPeakTargetKiB ? "met" : "MISSED");

  bool restored = true;
  for (Place& place : places) restored = Finish(place, lengths, repeat) && restored;
  std::printf("file restored by the transforms: %s\n", restored ? "yes" : "NO");
  rmdir((state + "/velmar").c_str());
  if (rmdir(state.c_str()) != 0) std::fprintf(stderr, "cipher_bench: %s left behind\n", state.c_str());
  return restored ? 0 : 1;
}
