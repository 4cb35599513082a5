// The recovery measured: each file of a corpus enciphered with a random key
// (lengths 1 to 19, umlauts included) by the real file transform, recovered
// without the key, and compared byte for byte. Reports the share recovered
// exactly by type and size class, the time per file, and how the confidence
// levels held up.
//
//   recovery_bench [--seed N] [--keys K] PATH...
// PATH: files, or directories whose files are taken (the type is the name of
// the directory a file is in, its size class the start of its name).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/recovery.h"
#include "cipher/file_transform.h"
#include "cipher/keystream.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  std::string type, size_class;
  bool exact = false, key_works = false, verified = false;
  double seconds = 0.0, cpu_seconds = 0.0, margin = 0.0;
  int confidence = 0;
};

std::vector<uint8_t> Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The class the corpus put the file in (the start of its name), or else the one of its size.
std::string SizeClass(const fs::path& file, size_t size) {
  const std::string name = file.filename().string();
  for (const char* known : {"200B", "1-4KiB", "4KiB+"})
    if (name.rfind(std::string(known) + "-", 0) == 0) return known;
  return size < 1024 ? "200B" : size < 4096 ? "1-4KiB" : "4KiB+";
}

// A key as a user of a German desktop types it: letters, digits, some
// punctuation, umlauts (code page 1252).
std::string RandomKey(std::mt19937& random) {
  static const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\xE4\xF6\xFC\xC4\xD6\xDC\xDF !?.,-_#+*";
  const int length = 1 + static_cast<int>(random() % 19);
  std::string key;
  while (static_cast<int>(key.size()) < length) key += alphabet[random() % alphabet.size()];
  return key;
}

// The processor time of all the program's threads so far: what a file costs
// whatever else the machine runs at the time.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Outcome Measure(const fs::path& file, const std::string& type, std::mt19937& random, const fs::path& scratch) {
  Outcome outcome;
  const std::vector<uint8_t> plain = Read(file.string());
  outcome.type = type;
  outcome.size_class = SizeClass(file, plain.size());
  const std::string copy = (scratch / "file").string();
  Write(copy, plain);
  const std::string key = RandomKey(random);
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::memcpy(KeyBuffer, key.data(), key.size());
  if (!TransformFile(copy.c_str()).ok()) {
    std::fprintf(stderr, "%s: cannot encipher\n", file.c_str());
    std::exit(1);
  }
  const double cpu_start = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const std::optional<analysis::FileSample> sample = analysis::SampleOfFile(copy);
  const analysis::Recovery recovery = analysis::RecoverSample(*sample, {});
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.cpu_seconds = CpuSeconds() - cpu_start;
  outcome.margin = recovery.margin_bits;
  outcome.confidence = recovery.confidence;
  outcome.verified = recovery.verified;
  if (recovery.candidates.empty()) {
    outcome.exact = plain.empty();
    return outcome;
  }
  const analysis::RecoveredCandidate& best = recovery.candidates.front();
  std::vector<uint8_t> deciphered = Read(copy);
  TransformBuffer(deciphered.data(), deciphered.size(), 0, analysis::ValuesOfCandidate(best.ranked));
  outcome.exact = deciphered == plain;
  if (best.key) {
    std::vector<uint8_t> with_key = Read(copy);
    const auto* k = reinterpret_cast<const unsigned char*>(best.key->data());
    TransformBuffer(with_key.data(), with_key.size(), 0, TransformValuesOfKey(k, static_cast<int>(best.key->size())));
    outcome.key_works = with_key == deciphered;
  }
  return outcome;
}

struct Tally {
  int files = 0, exact = 0, keys = 0;
  std::vector<double> seconds, cpu;
  void Add(const Outcome& o) {
    ++files;
    exact += o.exact;
    keys += o.key_works;
    seconds.push_back(o.seconds);
    cpu.push_back(o.cpu_seconds);
  }
  std::string Line() const {
    std::vector<double> s = seconds, c = cpu;
    std::sort(s.begin(), s.end());
    std::sort(c.begin(), c.end());
    char text[200];
    std::snprintf(
        text, sizeof text,
        "%4d/%-4d %5.1f %%   key %5.1f %%   median %.2f s   max %.2f s   processor median %.2f s   max %.2f s", exact,
        files, 100.0 * exact / std::max(files, 1), 100.0 * keys / std::max(files, 1), s.empty() ? 0 : s[s.size() / 2],
        s.empty() ? 0 : s.back(), c.empty() ? 0 : c[c.size() / 2], c.empty() ? 0 : c.back());
    return text;
  }
};

bool Structured(const std::string& type) {
  return type == "text" || type == "source" || type == "markup" || type == "csv" || type == "sqlite" ||
         type == "executable";
}

}  // namespace

int main(int argc, char** argv) {
  unsigned seed = 1;
  int keys = 1;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (arg == "--keys" && i + 1 < argc) {
      keys = std::atoi(argv[++i]);
    } else if (arg == "--help") {
      std::puts("recovery_bench [--seed N] [--keys K] PATH...");
      return 0;
    } else if (fs::is_directory(arg)) {
      for (const auto& entry : fs::recursive_directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(arg);
    }
  }
  std::sort(files.begin(), files.end());
  std::string pattern = (fs::temp_directory_path() / "recovery_bench.XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) return 1;
  const fs::path scratch = made;

  std::mt19937 random(seed);
  std::map<std::pair<std::string, std::string>, Tally> by_type;
  std::map<std::string, Tally> by_group, by_confidence;
  Tally all;
  int wrong_at_top = 0;
  std::vector<std::pair<double, bool>> margins;  // of the readings no format check confirmed
  Tally verified;
  for (const fs::path& file : files) {
    for (int k = 0; k < keys; ++k) {
      const Outcome o = Measure(file, file.parent_path().filename().string(), random, scratch);
      by_type[{o.type, o.size_class}].Add(o);
      by_group[std::string(Structured(o.type) ? "structured " : "compressed ") + o.size_class].Add(o);
      by_confidence[std::to_string(o.confidence) + " %"].Add(o);
      all.Add(o);
      if (o.verified) {
        verified.Add(o);
      } else {
        margins.push_back({o.margin, o.exact});
      }
      if (!o.exact && o.confidence >= 99) ++wrong_at_top;
      if (!o.exact)
        std::fprintf(stderr, "miss: %s (margin %.1f, confidence %d)\n", file.c_str(), o.margin, o.confidence);
    }
  }
  fs::remove_all(scratch);

  std::printf("By type and size:\n");
  for (const auto& [key, tally] : by_type)
    std::printf("  %-10s %-7s %s\n", key.first.c_str(), key.second.c_str(), tally.Line().c_str());
  std::printf("By group:\n");
  for (const auto& [key, tally] : by_group) std::printf("  %-18s %s\n", key.c_str(), tally.Line().c_str());
  std::printf("By confidence shown:\n");
  for (const auto& [key, tally] : by_confidence) std::printf("  %-6s %s\n", key.c_str(), tally.Line().c_str());
  std::printf("Confirmed by the format's checks: %s\n", verified.Line().c_str());
  std::printf("The others by margin (bits), for calibrating the confidence:\n");
  const double edges[] = {1e9, 60, 25, 10, 4, 0, -1e9};
  for (int e = 0; e + 1 < 7; ++e) {
    int n = 0, exact = 0;
    for (const auto& [margin, ok] : margins) {
      if (margin < edges[e] && margin >= edges[e + 1]) {
        ++n;
        exact += ok;
      }
    }
    std::printf("  [%g, %g)  %d/%d exact\n", edges[e + 1], edges[e], exact, n);
  }
  std::printf("All: %s\nWrong at the highest confidence: %d\n", all.Line().c_str(), wrong_at_top);
  return 0;
}
