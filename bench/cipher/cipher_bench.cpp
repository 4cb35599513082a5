// Transforms a generated file and compares the time with two plain copies of
// it (to a new file and back over it, with 64 KiB buffers and the same syncs),
// measured in the same run; reports the median ratio and the peak memory above
// the process's start.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"

namespace {

constexpr size_t kCopyBuffer = 64 * 1024;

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
  if (unit == "KiB" || unit == "K") factor = 1024.0;
  else if (unit == "MiB" || unit == "M") factor = 1024.0 * 1024;
  else if (unit == "GiB" || unit == "G") factor = 1024.0 * 1024 * 1024;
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
uint64_t Generate(const char* name, uint64_t size) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

uint64_t Checksum(const char* name) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Die(name);
  std::vector<unsigned char> buffer(kCopyBuffer);
  uint64_t sum = 0;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) sum = Fold(sum, buffer.data(), static_cast<size_t>(n));
  if (n < 0) Die(name);
  close(fd);
  return sum;
}

void Copy(int from, int to) {
  std::vector<unsigned char> buffer(kCopyBuffer);
  ssize_t n;
  while ((n = read(from, buffer.data(), buffer.size())) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      Die("read");
    }
    WriteAll(to, buffer.data(), static_cast<size_t>(n));
  }
}

// The I/O the transform needs, done plainly: the file to a new file and back
// over it, with the same syncs (the copy and its name before the file is
// rewritten, the file before the copy is deleted).
double TwoCopySeconds(const char* name) {
  const auto start = std::chrono::steady_clock::now();
  int source = open(name, O_RDONLY | O_CLOEXEC);
  const int copy = open("copy.bin", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (source < 0 || copy < 0) Die("open for the two-copy baseline");
  Copy(source, copy);
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fsync(copy) != 0 || fsync(directory) != 0) Die("fsync");
  close(directory);
  close(source);
  const int output = open(name, O_WRONLY | O_CLOEXEC);
  if (output < 0 || lseek(copy, 0, SEEK_SET) != 0) Die("reopen");
  Copy(copy, output);
  if (fsync(output) != 0 || close(output) != 0) Die("fsync");
  close(copy);
  unlink("copy.bin");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TransformSeconds(const char* name, const std::string& key) {
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::memcpy(KeyBuffer, key.data(), key.size());
  const auto start = std::chrono::steady_clock::now();
  const TransformResult result = TransformFile(name);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.ok()) {
    errno = result.error;
    Die("the transform failed at step " + std::to_string(static_cast<int>(result.failed_step)));
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Usage() {
  std::puts(
      "usage: cipher_bench [--size BYTES[KiB|MiB|GiB]] [--key KEY] [--repeat N] [--dir DIRECTORY]\n"
      "  --size    the generated file's size (default 1GiB)\n"
      "  --key     the key, 1 to 19 bytes taken as code page 1252 (default \"Schl\\xFCssel\")\n"
      "  --repeat  repetitions of baseline and transform; the median ratio is reported (default 5)\n"
      "  --dir     where a scratch directory for the file is made (default $TMPDIR or /tmp)");
}

}  // namespace

int main(int argc, char** argv) {
  const long rss_at_start = StatusKiB("VmRSS");
  uint64_t size = uint64_t{1} << 30;
  std::string key = "Schl\xFCssel";
  int repeat = 5;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--size" && has_value) size = ParseSize(argv[++i]);
    else if (arg == "--key" && has_value) key = argv[++i];
    else if (arg == "--repeat" && has_value) repeat = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--dir" && has_value) base = argv[++i];
    else {
      Usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  if (key.empty() || key.size() > 19) {
    std::fprintf(stderr, "cipher_bench: a key has 1 to 19 bytes\n");
    return 2;
  }

  std::string scratch = base + "/velmar-bench-XXXXXX";
  if (mkdtemp(scratch.data()) == nullptr || chdir(scratch.c_str()) != 0) Die("scratch directory in " + base);
  const char* name = "data.bin";
  const uint64_t sum = Generate(name, size);
  std::printf("file %.1f MiB in %s, key length %zu (BlockSize %d), %d repetitions\n", size / 1048576.0,
              scratch.c_str(), key.size(), 65535 / static_cast<int>(key.size()), repeat);

  std::vector<double> ratios, transforms, baselines;
  long peak_above_start = 0;
  for (int r = 0; r < repeat; ++r) {
    const double baseline = TwoCopySeconds(name);
    ResetPeak();
    const double transform = TransformSeconds(name, key);
    peak_above_start = std::max(peak_above_start, StatusKiB("VmHWM") - rss_at_start);
    baselines.push_back(baseline);
    transforms.push_back(transform);
    ratios.push_back(transform / baseline);
    std::printf("  run %d: transform %.3f s, two copies %.3f s, ratio %.3f\n", r + 1, transform, baseline,
                transform / baseline);
    std::fflush(stdout);
  }
  // An even number of transforms restores the file: a check that the runs were real.
  if (repeat % 2 == 1) TransformSeconds(name, key);
  const bool restored = Checksum(name) == sum;

  std::printf("median: transform %.3f s (%.0f MiB/s), two copies %.3f s, ratio %.3f (target at most 1.2)\n",
              Median(transforms), size / 1048576.0 / Median(transforms), Median(baselines), Median(ratios));
  std::printf("peak memory above the start: %ld KiB (target under 8192 KiB)\n", peak_above_start);
  std::printf("file restored by the second transform: %s\n", restored ? "yes" : "NO");

  unlink(name);
  if (chdir("/") != 0 || rmdir(scratch.c_str()) != 0) std::fprintf(stderr, "cipher_bench: %s left behind\n", scratch.c_str());
  return restored ? 0 : 1;
}
