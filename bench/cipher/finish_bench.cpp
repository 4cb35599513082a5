// cipher_bench --finish: what finishing a recorded run costs next to the
// second stage of a clean run, what the read-back of a rewrite costs next to
// the floor (the file copied out and back with its syncs), each measured in
// the same repetition, interleaved; and what the records of single runs cost
// for many small files, in syncs and time, next to the same runs with their
// records on a tmpfs. The moments inside a run are taken from the file calls'
// observer, which costs a lock per system call.
#include "bench/cipher/finish_bench.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "platform/kernel/file_faults.h"

namespace {

namespace faults = kernel_files::faults;
using Clock = std::chrono::steady_clock;

constexpr char kKey[] = "Schl\xFCssel";  // 9 characters, code page 1252
constexpr size_t kPiece = 1 << 20;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "cipher_bench --finish: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void SetKey() {
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::memcpy(KeyBuffer, kKey, sizeof kKey - 1);
}

void Generate(const std::string& name, uint64_t size) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Die(name);
  std::vector<uint64_t> piece(kPiece / 8);
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (uint64_t done = 0; done < size;) {
    for (uint64_t& word : piece) word = state = state * 6364136223846793005u + 1442695040888963407u;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, size - done));
    if (write(fd, piece.data(), n) != static_cast<ssize_t>(n)) Die("write " + name);
    done += n;
  }
  if (fsync(fd) != 0 || close(fd) != 0) Die(name);
}

void CopyAll(int from, int to) {
  std::vector<unsigned char> piece(64 * 1024);
  for (ssize_t n; (n = read(from, piece.data(), piece.size())) != 0;) {
    if (n < 0 || write(to, piece.data(), static_cast<size_t>(n)) != n) Die("copy");
  }
}

void SyncDirectory() {
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0) Die("fsync of the directory");
  close(directory);
}

// The floor: the file copied out, synced with its name, copied back over
// itself, synced, and the copy removed with its directory synced.
double FloorSeconds(const std::string& name) {
  const Clock::time_point start = Clock::now();
  const int source = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  const int copy = open("floor.bin", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (source < 0 || copy < 0) Die("open for the floor");
  CopyAll(source, copy);
  if (fsync(copy) != 0) Die("fsync");
  SyncDirectory();
  close(source);
  const int output = open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (output < 0 || lseek(copy, 0, SEEK_SET) != 0) Die("reopen");
  CopyAll(copy, output);
  if (fsync(output) != 0 || close(output) != 0) Die("fsync");
  close(copy);
  if (unlink("floor.bin") != 0) Die("unlink");
  SyncDirectory();
  return Since(start);
}

// The moments of one run, as its calls of the file calls show them: where
// stage 2 begins (the file opened again), where its read-back begins (the
// first read of the file after its sync) and ends (the file closed).
struct Moments {
  Clock::time_point rewrite, read_back, read_back_end;
  int syncs = 0, record_syncs = 0;
};

void Watch(const std::string& file, const std::string& records, Moments& moments) {
  moments = Moments{};
  auto opened = std::make_shared<int>(0);
  auto synced = std::make_shared<bool>(false);
  faults::Observe([=, &moments](faults::Call call, const std::string& name) {
    const Clock::time_point now = Clock::now();
    if (call == faults::Call::Sync) {
      ++moments.syncs;
      if (name.starts_with(records)) ++moments.record_syncs;
    }
    if (name != file) return;
    if (call == faults::Call::Open && ++*opened == 2) moments.rewrite = now;
    if (call == faults::Call::Sync) *synced = true;
    if (call == faults::Call::Read && *synced && moments.read_back == Clock::time_point()) moments.read_back = now;
    if (call == faults::Call::Close && *synced && moments.read_back_end == Clock::time_point())
      moments.read_back_end = now;
  });
}

// A run of the file killed half-way through its rewrite; gives its record.
RunRecord Interrupted(const std::string& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    SetKey();
    TransformProgress = [](TransformStage stage, int64_t done, int64_t total) {
      if (stage == TransformStage::Rewrite && done >= total / 2) kill(getpid(), SIGKILL);
      return true;
    };
    TransformFile(file.c_str());
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::vector<RunRecord> runs = RecordedRuns();
  if (!WIFSIGNALED(status) || runs.size() != 1) Die("the run to finish was not left half done");
  return runs[0];
}

struct Figures {
  std::vector<double> floor, stage2, finish, read_back;
};

void Repeat(const std::string& file, const std::string& records, Figures& figures) {
  const double floor = FloorSeconds(file);
  Moments moments;
  Watch(file, records, moments);
  SetKey();
  if (!TransformFile(file.c_str()).ok()) Die("the clean run failed");
  const Clock::time_point end = Clock::now();
  faults::Clear();
  figures.floor.push_back(floor);
  figures.stage2.push_back(std::chrono::duration<double>(end - moments.rewrite).count());
  figures.read_back.push_back(std::chrono::duration<double>(moments.read_back_end - moments.read_back).count());

  const RunRecord record = Interrupted(file);
  SetKey();
  const Clock::time_point finish_start = Clock::now();
  if (!FinishRun(record).ok()) Die("finishing failed");
  figures.finish.push_back(Since(finish_start));
  std::printf("  floor %.3f s, clean stage 2 %.3f s (read-back %.3f s), finishing %.3f s\n", floor,
              figures.stage2.back(), figures.read_back.back(), figures.finish.back());
  std::fflush(stdout);
}

// Many small runs, timed, with their records where `state` says.
double SmallRuns(const std::string& directory, const std::string& state, int count, Moments& total) {
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const std::string records = state + "/velmar";
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) {
    names.push_back(directory + "/small-" + std::to_string(k) + ".bin");
    Generate(names.back(), 4096);
  }
  total = Moments{};
  faults::Observe([&total, records](faults::Call call, const std::string& name) {
    if (call != faults::Call::Sync) return;
    ++total.syncs;
    if (name.starts_with(records)) ++total.record_syncs;
  });
  const Clock::time_point start = Clock::now();
  for (const std::string& name : names) {
    SetKey();
    if (!TransformFile(name.c_str()).ok()) Die("a small run failed");
  }
  const double seconds = Since(start);
  faults::Clear();
  for (const std::string& name : names) unlink(name.c_str());
  return seconds / count;
}

// One small file made durable in the directory and removed: what a sync there
// costs, for the records' cost in syncs.
double OneSyncSeconds(const std::string& directory, int count) {
  const std::string name = directory + "/sync.bin";
  const Clock::time_point start = Clock::now();
  for (int k = 0; k < count; ++k) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, kKey, sizeof kKey) != sizeof kKey || fsync(fd) != 0 || close(fd) != 0) Die(name);
    unlink(name.c_str());
  }
  return Since(start) / count;
}

std::string Scratch(const std::string& base, const char* what) {
  std::string directory = base + "/velmar-bench-" + what + "-XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) Die("scratch directory in " + base);
  return directory;
}

void RemoveTree(const std::string& directory) {
  const std::string command = "rm -rf '" + directory + "'";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "cipher_bench --finish: %s left behind\n", directory.c_str());
}

}  // namespace

int RunFinishBench(int argc, char** argv, uint64_t (*parse_size)(std::string_view)) {
  uint64_t size = uint64_t{3} << 30;
  int repeat = 5, small = 200;
  std::string disk = "/var/tmp", memory = "/dev/shm";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (arg == "--size") {
      size = parse_size(argv[i + 1]);
    } else if (arg == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--small") {
      small = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--disk") {
      disk = argv[i + 1];
    } else if (arg == "--tmpfs") {
      memory = argv[i + 1];
    } else {
      std::fprintf(stderr, "cipher_bench --finish: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const std::string work = Scratch(disk, "finish"), state = Scratch(disk, "state");
  const std::string memory_state = Scratch(memory, "state"), small_files = Scratch(memory, "small");
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (chdir(work.c_str()) != 0) Die(work);
  const std::string file = work + "/data.bin";
  Generate(file, size);
  std::printf("finishing a recorded run of %.2f GiB, %d repetitions, key length 9, in %s\n", size / 1073741824.0,
              repeat, work.c_str());
  Figures figures;
  for (int r = 0; r < repeat; ++r) {
    std::printf("repetition %d\n", r + 1);
    Repeat(file, state + "/velmar", figures);
  }
  std::vector<double> finish_ratio, read_back_share;
  for (size_t k = 0; k < figures.floor.size(); ++k) {
    finish_ratio.push_back(figures.finish[k] / figures.stage2[k]);
    read_back_share.push_back(figures.read_back[k] / figures.floor[k]);
  }
  std::printf("\nmedians: finishing / clean stage 2 = %.3f (target at most 1.20); read-back / floor = %.3f\n",
              Median(finish_ratio), Median(read_back_share));

  // Interleaved: the runs with their records on the disk, one sync there on
  // its own, the runs with their records on the tmpfs.
  std::vector<double> on_disk_ms, sync_ms, in_memory_ms;
  Moments on_disk, in_memory;
  for (int r = 0; r < repeat; ++r) {
    on_disk_ms.push_back(SmallRuns(small_files, state, small, on_disk) * 1000);
    sync_ms.push_back(OneSyncSeconds(state, small) * 1000);
    in_memory_ms.push_back(SmallRuns(small_files, memory_state, small, in_memory) * 1000);
  }
  std::printf(
      "\n%d runs of 4 KiB files on %s, medians of %d: records on %s %.2f ms a run (%.2f syncs a run, %.2f of them "
      "the record's); records on %s %.2f ms a run; one sync of a small file on %s %.2f ms\n",
      small, memory.c_str(), repeat, disk.c_str(), Median(on_disk_ms), static_cast<double>(on_disk.syncs) / small,
      static_cast<double>(on_disk.record_syncs) / small, memory.c_str(), Median(in_memory_ms), disk.c_str(),
      Median(sync_ms));
  unlink(file.c_str());
  if (chdir("/") != 0) Die("/");
  for (const std::string& directory : {work, state, memory_state, small_files}) RemoveTree(directory);
  return 0;
}
