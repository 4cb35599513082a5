// Many small files in place: velmar-cli crypt on a directory of them and
// decrypt of what it made, beside two baselines measured in the same run, in
// turn with it: the floor, which
// does for each file, one after the other in one process, the I/O a safe run
// needs (the file copied to a new file, the copy and its name synced, the
// file written over in place and synced, the copy removed and the removal
// synced), and a plain XOR in place with no syncs at all. With the files on
// a disk and the state directory beside them, all on a tmpfs, and with the
// files on a tmpfs and the state directory on the disk. Beside velmar-cli, which judges each
// file with libmagic before it transforms it, the batches alone: the same
// files through TransformBatch in this process, in batches as velmar-cli
// makes them. Each step leaves the files as it found them (the XOR and the
// batches run twice), so that crypt always finds plain letters and decrypt
// what crypt made of them. Reports medians of the wall times, the ratios to
// both baselines with their targets, and velmar-cli's processor time; with
// --before, the same of an earlier velmar-cli, in turn with the others.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/batch_transform.h"
#include "cipher/key_text.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFloorTarget = 1.5;
constexpr double kPlainTarget = 3.0;
constexpr size_t kChunk = 64 * 1024;
// A text of the kind many small files hold, in code page 1252, so that the
// plausibility check sees what it sees in a user's letters.
constexpr std::string_view kText =
    "Sehr geehrte Damen und Herren,\r\nanbei erhalten Sie die Unterlagen f\xFCr das Gespr\xE4"
    "ch am Montag. Bitte pr\xFC"
    "fen Sie die Zahlen der Aufstellung und geben Sie mir Bescheid.\r\nMit freundlichen Gr\xFC\xDF"
    "en\r\n";

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "many_files_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

struct Options {
  std::vector<size_t> counts = {1000, 10000};
  size_t size = 3 * 1024;
  int repeat = 3;
  std::string disk;   // a directory on a disk
  std::string tmpfs;  // a directory on a tmpfs; empty: that part is left out
  std::string cli = VELMAR_CLI;
  std::string before;  // an earlier velmar-cli, measured in turn with this one; empty: none
};

void Usage() {
  std::fprintf(stderr,
               "Aufruf: many_files_bench --disk DIR [--tmpfs DIR] [--files N[,N...]] [--size BYTES] "
               "[--repeat R] [--cli PROGRAMM] [--before PROGRAMM]\n");
  std::exit(2);
}

std::vector<size_t> Counts(const char* text) {
  std::vector<size_t> counts;
  for (const char* at = text; *at != '\0';) {
    char* end = nullptr;
    counts.push_back(std::strtoul(at, &end, 10));
    at = *end == ',' ? end + 1 : end;
    if (end == at && *end != '\0') Usage();
  }
  return counts;
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) Usage();
    const char* value = argv[++i];
    if (arg == "--disk") {
      options.disk = value;
    } else if (arg == "--tmpfs") {
      options.tmpfs = value;
    } else if (arg == "--files") {
      options.counts = Counts(value);
    } else if (arg == "--size") {
      options.size = std::strtoul(value, nullptr, 10);
    } else if (arg == "--repeat") {
      options.repeat = std::max(1, std::atoi(value));
    } else if (arg == "--cli") {
      options.cli = value;
    } else if (arg == "--before") {
      options.before = value;
    } else {
      Usage();
    }
  }
  if (options.disk.empty()) Usage();
  return options;
}

void WriteAll(int fd, const char* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Die("write");
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
}

size_t ReadAll(int fd, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Die("read");
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) Die("fsync of " + directory);
  close(fd);
}

std::vector<std::string> MakeFiles(const std::string& directory, size_t count, size_t size) {
  fs::remove_all(directory);
  fs::create_directories(directory);
  std::string bytes;
  while (bytes.size() < size) bytes += kText;
  bytes.resize(size);
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "/brief%05zu.txt", i);
    names.push_back(directory + leaf);
    const int fd = open(names.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Die(names.back());
    WriteAll(fd, bytes.data(), bytes.size(), 0);
    close(fd);
  }
  sync();
  return names;
}

// The floor: what a safe run of each file needs, one file after the other.
void Floor(const std::vector<std::string>& names, const std::string& directory) {
  std::vector<char> buffer(kChunk);
  const std::string copy = directory + "/copy.tmp";
  for (const std::string& name : names) {
    const int file = open(name.c_str(), O_RDWR | O_CLOEXEC);
    const int out = open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0 || out < 0) Die("open for the floor");
    const size_t size = ReadAll(file, buffer.data(), buffer.size());
    WriteAll(out, buffer.data(), size, 0);
    if (fsync(out) != 0) Die("fsync");
    SyncDirectory(directory);
    WriteAll(file, buffer.data(), size, 0);
    if (fsync(file) != 0) Die("fsync");
    close(out);
    close(file);
    if (unlink(copy.c_str()) != 0) Die("unlink");
    SyncDirectory(directory);
  }
}

// The plain XOR: each file read, changed and written back in place, nothing synced.
void PlainXor(const std::vector<std::string>& names) {
  std::vector<char> buffer(kChunk);
  for (const std::string& name : names) {
    const int file = open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) Die("open for the plain XOR");
    const size_t size = ReadAll(file, buffer.data(), buffer.size());
    for (size_t k = 0; k < size; ++k) buffer[k] ^= 0x5A;
    WriteAll(file, buffer.data(), size, 0);
    close(file);
  }
}

struct Cost {
  double wall = 0;
  double cpu = 0;  // of velmar-cli, user and system
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// velmar-cli crypt or decrypt on every file of the directory, its state
// directory `state`, the key from a file; a file skipped as not plausible
// fails the bench.
Cost RunCli(const std::string& cli, const char* command, const std::string& directory, const std::string& state,
            const std::string& key) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) Die("fork");
  if (child == 0) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    execl(cli.c_str(), cli.c_str(), command, "-q", "-r", "--key-file", key.c_str(), directory.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) Die("wait4");
  Cost cost;
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "many_files_bench: velmar-cli ended with status %d\n", status);
    std::exit(1);
  }
  return cost;
}

// The files through TransformBatch, in batches as velmar-cli makes them.
void Batches(const std::vector<std::string>& names) {
  BatchLimit limit;
  std::vector<std::string> batch;
  const auto flush = [&batch, &limit] {
    SetKeyFromText("Geheimnis");
    for (const TransformResult& result : TransformBatch(batch))
      if (!result.ok()) Die("a file of a batch failed");
    batch.clear();
    limit.Clear();
  };
  for (const std::string& name : names) {
    if (!limit.Takes(name, static_cast<int64_t>(fs::file_size(name)))) flush();
    limit.Add(name, static_cast<int64_t>(fs::file_size(name)));
    batch.push_back(name);
  }
  if (!batch.empty()) flush();
}

// velmar-cli's crypt of the plain letters and decrypt of what it made, run after run.
struct CliCosts {
  std::vector<double> crypt, crypt_cpu, decrypt, decrypt_cpu;
  void Add(const std::string& cli, const std::string& directory, const std::string& state, const std::string& key) {
    const Cost there = RunCli(cli, "crypt", directory, state, key);
    const Cost back = RunCli(cli, "decrypt", directory, state, key);
    crypt.push_back(there.wall);
    crypt_cpu.push_back(there.cpu);
    decrypt.push_back(back.wall);
    decrypt_cpu.push_back(back.cpu);
  }
};

template <class Step>
double WallOf(Step step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One setting: the files in `files_at`, velmar-cli's state in `state_at`.
void Measure(const Options& options, const std::string& label, const std::string& files_at, const std::string& state_at,
             size_t count) {
  const std::string directory = files_at + "/many_files_bench";
  const std::string state = state_at + "/many_files_bench_state";
  const std::string key = state_at + "/many_files_bench.key";
  fs::create_directories(state);
  fs::permissions(state, fs::perms::owner_all, fs::perm_options::replace);
  {
    const int fd = open(key.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Die(key);
    WriteAll(fd, "Geheimnis\n", 10, 0);
    close(fd);
  }
  const std::vector<std::string> names = MakeFiles(directory, count, options.size);
  CliCosts now, before;
  std::vector<double> floor, plain, batches;
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const int steps = options.before.empty() ? 4 : 5;
  for (int r = 0; r < options.repeat; ++r) {
    // Turn about, so that none always follows another.
    for (int step = 0; step < steps; ++step) {
      switch ((step + r) % steps) {
        case 0:
          now.Add(options.cli, directory, state, key);
          break;
        case 4:
          before.Add(options.before, directory, state, key);
          break;
        case 1:
          floor.push_back(WallOf([&] { Floor(names, directory); }));
          break;
        case 2:
          for (int twice = 0; twice < 2; ++twice) plain.push_back(WallOf([&] { PlainXor(names); }));
          break;
        case 3:
          for (int twice = 0; twice < 2; ++twice) batches.push_back(WallOf([&] { Batches(names); }));
          break;
      }
    }
  }
  fs::remove_all(directory);
  fs::remove_all(state);
  fs::remove(key);
  const double f = Median(floor), p = Median(plain);
  const auto verdict = [&](double time) {
    return time / f <= kFloorTarget && time / p <= kPlainTarget ? "" : "  MISSED";
  };
  std::printf("%s, %zu files: floor %.3f s, plain XOR %.3f s (targets: <= %.1f x floor, <= %.1f x plain XOR)\n",
              label.c_str(), count, f, p, kFloorTarget, kPlainTarget);
  const auto line = [&](const char* what, double time, const char* cpu) {
    std::printf("  %-18s %8.3f s %-16s %6.2f x floor, %7.2f x plain XOR%s\n", what, time, cpu, time / f, time / p,
                verdict(time));
  };
  const auto lines = [&line](const char* crypt, const char* decrypt, const CliCosts& costs) {
    char cpu[32];
    std::snprintf(cpu, sizeof cpu, "(CPU %.3f s):", Median(costs.crypt_cpu));
    line(crypt, Median(costs.crypt), cpu);
    std::snprintf(cpu, sizeof cpu, "(CPU %.3f s):", Median(costs.decrypt_cpu));
    line(decrypt, Median(costs.decrypt), cpu);
  };
  lines("velmar-cli crypt", "velmar-cli decrypt", now);
  if (!options.before.empty()) lines("earlier crypt", "earlier decrypt", before);
  line("batches alone", Median(batches), ":");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  std::printf("%zu-byte files, medians of %d runs, interleaved\n", options.size, options.repeat);
  for (const size_t count : options.counts) {
    Measure(options, "disk", options.disk, options.disk, count);
    if (options.tmpfs.empty()) continue;
    Measure(options, "tmpfs", options.tmpfs, options.tmpfs, count);
    Measure(options, "tmpfs, state on disk", options.tmpfs, options.disk, count);
  }
  return 0;
}
