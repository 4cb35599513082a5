// The recovery measured: each file of a corpus enciphered with a key as
// people choose them (a name, a word with a year, a date, or random
// characters; lengths 1 to 19, umlauts included) by the real file transform,
// recovered without the key, and compared byte for byte. Every few files one
// is also recovered as it is, never enciphered, which must come back as
// plain. Reports the share recovered exactly by group, type and size class,
// the time per file, and how the confidence levels held up.
//
//   recovery_bench [--seed N] [--keys K] [--plain-every N] [--candidates N] [--verbose] PATH...
// PATH: files, or directories whose files are taken (the type is the name of
// the directory a file is in, its size class the start of its name or else
// its size).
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

#include "analysis/confidence.h"
#include "analysis/key_groups.h"
#include "analysis/recovery.h"
#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "cipher/transform_report.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  std::string type, size_class;
  bool exact = false, key_works = false, verified = false, plain = false, enciphered = true, text = false;
  bool key_offered = false;
  double seconds = 0.0, cpu_seconds = 0.0, margin = 0.0, length_margin = 0.0;
  int confidence = 0, length = 0, found_length = 0;
  std::string key;                           // as typed, for repeating a miss by hand
  std::vector<std::pair<int, bool>> rivals;  // each next reading's confidence, and whether it was exact
};

std::vector<uint8_t> Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool IsEraText(const std::string& type) {
  for (const char* kind : {"era-letter", "era-ini", "era-bat", "era-rtf", "era-html", "era-dbase", "era-lotus"})
    if (type == kind) return true;
  return false;
}

// The class the corpus put the file in (the start of its name), or else the one of its size; the
// era's texts by the sizes of short notes, letters and long letters.
std::string SizeClass(const fs::path& file, const std::string& type, size_t size) {
  if (IsEraText(type)) return size <= 300 ? "<=300B" : size < 2048 ? "0.3-2KiB" : ">=2KiB";
  const std::string name = file.filename().string();
  for (const char* known : {"200B", "1-4KiB", "4KiB+"})
    if (name.rfind(std::string(known) + "-", 0) == 0) return known;
  return size < 1024 ? "<1KiB" : size < 4096 ? "1-4KiB" : "4KiB+";
}

std::string Group(const std::string& type) {
  if (IsEraText(type)) return "era text";
  if (type.rfind("era-", 0) == 0) {
    for (const char* kind : {"era-arj", "era-zip", "era-gzip", "era-lha", "era-mz", "era-pe"})
      if (type == kind) return "era archive/program";
    return "era media";
  }
  for (const char* kind : {"text", "source", "markup", "csv", "sqlite", "executable"})
    if (type == kind) return "structured";
  return "compressed";
}

std::string Pick(std::mt19937& random, const std::vector<std::string>& words) { return words[random() % words.size()]; }

// A key as people choose them on a German desktop (code page 1252): a name,
// a word with a year, a date, or random letters, digits, punctuation and umlauts.
std::string RandomKey(std::mt19937& random) {
  static const std::vector<std::string> names = {"Sabine",
                                                 "Thomas",
                                                 "J\xFCrgen",
                                                 "Monika",
                                                 "Andreas",
                                                 "Petra",
                                                 "Gabi",
                                                 "Michael",
                                                 "M\xFC"
                                                 "ller",
                                                 "Klaus",
                                                 "Ursula",
                                                 "Stefan"};
  static const std::vector<std::string> words = {"Sommer",
                                                 "Urlaub",
                                                 "Geheim",
                                                 "Passwort",
                                                 "Schatz",
                                                 "Katze",
                                                 "Fu\xDF"
                                                 "ball",
                                                 "Weihnacht",
                                                 "Garten",
                                                 "Steuer",
                                                 "Briefe",
                                                 "Oma"};
  static const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\xE4\xF6\xFC\xC4\xD6\xDC\xDF !?.,-_#+*";
  std::string key;
  switch (random() % 4) {
    case 0:
      key = Pick(random, names);
      break;
    case 1:
      key = Pick(random, words) + std::to_string(random() % 2 ? 1980 + random() % 21 : random() % 100);
      break;
    case 2: {
      char date[16];
      std::snprintf(date, sizeof date, random() % 2 ? "%02u.%02u.19%02u" : "%02u%02u%02u",
                    static_cast<unsigned>(1 + random() % 28), static_cast<unsigned>(1 + random() % 12),
                    static_cast<unsigned>(80 + random() % 20));
      key = date;
      break;
    }
    default: {
      const size_t length = 1 + random() % 19;
      while (key.size() < length) key += alphabet[random() % alphabet.size()];
    }
  }
  return key.substr(0, 19);
}

// The processor time of all the program's threads so far: what a file costs
// whatever else the machine runs at the time.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A key of code page 1252 as UTF-8, for the log.
std::string Printable(const std::string& key) {
  std::string out;
  for (unsigned char c : key) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Deciphers(const std::vector<uint8_t>& file, const std::vector<uint8_t>& plain, const TransformValues& values) {
  std::vector<uint8_t> deciphered = file;
  TransformBuffer(deciphered.data(), deciphered.size(), 0, values);
  return deciphered == plain;
}

Outcome Measure(const fs::path& file, const std::string& type, std::mt19937& random, const fs::path& scratch,
                bool encipher, int candidates) {
  Outcome outcome;
  const std::vector<uint8_t> plain = Read(file.string());
  outcome.type = type;
  outcome.size_class = SizeClass(file, type, plain.size());
  outcome.enciphered = encipher;
  const std::string copy = (scratch / "file").string();
  Write(copy, plain);
  const std::string key = RandomKey(random);
  outcome.length = static_cast<int>(key.size());
  outcome.key = key;
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::memcpy(KeyBuffer, key.data(), key.size());
  if (encipher) {
    const TransformResult result = TransformFile(copy.c_str());
    if (!result.ok()) {
      std::fprintf(stderr, "%s: cannot encipher: %s\n", file.c_str(),
                   DescribeTransformFailure(copy.c_str(), result).c_str());
      std::exit(1);
    }
  }
  const double cpu_start = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const std::optional<analysis::FileSample> sample = analysis::SampleOfFile(copy);
  const analysis::Recovery recovery = analysis::RecoverSample(*sample, {.candidates = candidates});
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.cpu_seconds = CpuSeconds() - cpu_start;
  outcome.margin = recovery.margin_bits;
  outcome.length_margin = recovery.length_margin_bits;
  outcome.confidence = recovery.confidence;
  outcome.verified = recovery.verified;
  outcome.plain = recovery.plain;
  outcome.text = recovery.text;
  if (recovery.candidates.empty()) {
    outcome.exact = plain.empty();
    return outcome;
  }
  const std::vector<uint8_t> enciphered = Read(copy);
  const analysis::RecoveredCandidate& best = recovery.candidates.front();
  outcome.found_length = best.ranked.key_length;
  const TransformValues values = analysis::ValuesOfCandidate(best.ranked);
  outcome.exact = Deciphers(enciphered, plain, values) && (encipher || recovery.plain);
  outcome.key_offered = best.key.has_value();
  if (best.key) {
    const auto* k = reinterpret_cast<const unsigned char*>(best.key->data());
    std::vector<uint8_t> deciphered = enciphered;
    TransformBuffer(deciphered.data(), deciphered.size(), 0, values);
    outcome.key_works = Deciphers(enciphered, deciphered, TransformValuesOfKey(k, static_cast<int>(best.key->size())));
  } else {
    outcome.key_works = recovery.plain;
  }
  for (size_t rank = 1; rank < recovery.candidates.size(); ++rank) {
    const analysis::RecoveredCandidate& c = recovery.candidates[rank];
    outcome.rivals.push_back({c.confidence, Deciphers(enciphered, plain, analysis::ValuesOfCandidate(c.ranked))});
  }
  return outcome;
}

// Folder mode: the file and one letter of the era (of 1 KiB or more) enciphered
// with one key, recovered together as a folder, the groups found by the
// recovery itself; the outcome is the file's.
Outcome MeasureWithLetter(const fs::path& file, const std::string& type, const fs::path& letter, std::mt19937& random,
                          const fs::path& scratch) {
  Outcome outcome;
  outcome.type = type;
  const std::vector<std::vector<uint8_t>> plain = {Read(file.string()), Read(letter.string())};
  outcome.size_class = SizeClass(file, type, plain[0].size());
  const std::string key = RandomKey(random);
  outcome.length = static_cast<int>(key.size());
  outcome.key = key;
  std::vector<analysis::FileSample> samples;
  std::vector<std::vector<uint8_t>> enciphered;
  for (size_t i = 0; i < plain.size(); ++i) {
    const std::string copy = (scratch / ("file" + std::to_string(i))).string();
    Write(copy, plain[i]);
    // A run wipes the key it was given, as the program does after each file.
    std::memset(KeyBuffer, 0, sizeof KeyBuffer);
    std::memcpy(KeyBuffer, key.data(), key.size());
    if (const TransformResult result = TransformFile(copy.c_str()); !result.ok()) {
      std::fprintf(stderr, "%s: cannot encipher: %s\n", file.c_str(),
                   DescribeTransformFailure(copy.c_str(), result).c_str());
      std::exit(1);
    }
    samples.push_back(*analysis::SampleOfFile(copy));
    enciphered.push_back(Read(copy));
  }
  const double cpu_start = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const analysis::FolderRecovery folder = analysis::RecoverFolder(samples, {}, false);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.cpu_seconds = CpuSeconds() - cpu_start;
  const analysis::Recovery& recovery = folder.files[0];
  outcome.confidence = recovery.confidence;
  if (recovery.candidates.empty()) return outcome;
  const analysis::RecoveredCandidate& best = recovery.candidates.front();
  outcome.found_length = best.ranked.key_length;
  outcome.exact = Deciphers(enciphered[0], plain[0], analysis::ValuesOfCandidate(best.ranked));
  if (best.key) {
    const auto* k = reinterpret_cast<const unsigned char*>(best.key->data());
    outcome.key_offered = true;
    outcome.key_works = Deciphers(enciphered[0], plain[0], TransformValuesOfKey(k, static_cast<int>(best.key->size())));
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

double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Every file of the era that is neither text nor a table, each with a letter of the same key.
int RunWithLetters(const std::vector<fs::path>& files, std::mt19937& random, const fs::path& scratch, bool verbose) {
  std::vector<fs::path> letters, others;
  for (const fs::path& file : files) {
    const std::string type = file.parent_path().filename().string();
    if (type == "era-letter" && fs::file_size(file) >= 1024) letters.push_back(file);
    if (type.rfind("era-", 0) == 0 && !IsEraText(type)) others.push_back(file);
  }
  if (letters.empty()) {
    std::fprintf(stderr, "--with-letter needs letters of the era (era-letter/) of 1 KiB or more\n");
    return 1;
  }
  const double load_before = LoadAverage();
  std::map<std::pair<std::string, std::string>, Tally> by_group, by_type;
  Tally all;
  int wrong_when_sure = 0, keys_failed = 0;
  for (const fs::path& file : others) {
    const fs::path& letter = letters[random() % letters.size()];
    const Outcome o = MeasureWithLetter(file, file.parent_path().filename().string(), letter, random, scratch);
    by_group[{Group(o.type), o.size_class}].Add(o);
    by_type[{o.type, o.size_class}].Add(o);
    all.Add(o);
    if (!o.exact && o.confidence >= analysis::kSure) ++wrong_when_sure;
    if (o.key_offered && !o.key_works) ++keys_failed;
    if (!o.exact || verbose)
      std::fprintf(stderr,
                   "%s: %s with %s (key \"%s\", length %d, found %d; confidence %d, %.2f s, %.2f s processor)\n",
                   o.exact ? "exact" : "miss", file.c_str(), letter.filename().c_str(), Printable(o.key).c_str(),
                   o.length, o.found_length, o.confidence, o.seconds, o.cpu_seconds);
  }
  fs::remove_all(scratch);
  std::printf("Load average: %.1f before, %.1f after\n", load_before, LoadAverage());
  std::printf("Each with a letter of the same key, as a folder; by group and size:\n");
  for (const auto& [key, tally] : by_group)
    std::printf("  %-20s %-9s %s\n", key.first.c_str(), key.second.c_str(), tally.Line().c_str());
  std::printf("By type and size:\n");
  for (const auto& [key, tally] : by_type)
    std::printf("  %-12s %-9s %s\n", key.first.c_str(), key.second.c_str(), tally.Line().c_str());
  std::printf("All: %s\nWrong at %d %% or more: %d\nOffered keys that did not give the reading: %d\n",
              all.Line().c_str(), analysis::kSure, wrong_when_sure, keys_failed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned seed = 1;
  int keys = 1, plain_every = 5, candidates = 1;
  bool verbose = false, with_letter = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (arg == "--keys" && i + 1 < argc) {
      keys = std::atoi(argv[++i]);
    } else if (arg == "--plain-every" && i + 1 < argc) {
      plain_every = std::atoi(argv[++i]);
    } else if (arg == "--candidates" && i + 1 < argc) {
      candidates = std::atoi(argv[++i]);
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--with-letter") {
      with_letter = true;
    } else if (arg == "--help") {
      std::puts(
          "recovery_bench [--seed N] [--keys K] [--plain-every N] [--candidates N] [--verbose] [--with-letter] "
          "PATH...");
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
  const double load_before = LoadAverage();

  std::mt19937 random(seed);
  if (with_letter) return RunWithLetters(files, random, scratch, verbose);
  std::map<std::pair<std::string, std::string>, Tally> by_type, by_group;
  std::map<int, Tally> by_confidence;
  std::map<std::pair<int, size_t>, std::pair<int, int>> rivals;  // (confidence, rank) -> exact, seen
  Tally all, plain_files;
  int wrong_when_sure = 0, keys_failed = 0;
  std::map<bool, std::vector<std::pair<double, bool>>> margins;  // of the readings neither checked nor plain, by text
  std::vector<std::pair<double, bool>> length_margins;           // of the same readings, to a rival of a related length
  Tally verified;
  size_t count = 0;
  for (const fs::path& file : files) {
    for (int k = 0; k < keys; ++k) {
      const bool encipher = plain_every <= 0 || ++count % static_cast<size_t>(plain_every) != 0;
      const Outcome o = Measure(file, file.parent_path().filename().string(), random, scratch, encipher, candidates);
      if (!encipher) {
        plain_files.Add(o);
      } else {
        by_type[{o.type, o.size_class}].Add(o);
        by_group[{Group(o.type), o.size_class}].Add(o);
        all.Add(o);
      }
      by_confidence[o.confidence].Add(o);
      if (o.verified) {
        verified.Add(o);
      } else if (!o.plain) {
        margins[o.text].push_back({o.margin, o.exact});
        length_margins.push_back({o.length_margin, o.exact});
      }
      for (size_t rank = 0; rank < o.rivals.size(); ++rank) {
        auto& [exact, seen] = rivals[{o.confidence, rank + 1}];
        exact += o.rivals[rank].second;
        ++seen;
      }
      if (!o.exact && o.confidence >= analysis::kSure) ++wrong_when_sure;
      if (o.key_offered && !o.key_works) ++keys_failed;
      if (!o.exact || verbose)
        std::fprintf(
            stderr,
            "%s: %s%s (key \"%s\", length %d, found %d; margin %.1f, to a related length %.1f; confidence %d, %.2f "
            "s, %.2f s processor)\n",
            o.exact ? "exact" : "miss", encipher ? "" : "plain ", file.c_str(), Printable(o.key).c_str(), o.length,
            o.found_length, o.margin, std::min(o.length_margin, 1e4), o.confidence, o.seconds, o.cpu_seconds);
    }
  }
  fs::remove_all(scratch);

  std::printf("Load average: %.1f before, %.1f after\n", load_before, LoadAverage());
  std::printf("By group and size:\n");
  for (const auto& [key, tally] : by_group)
    std::printf("  %-20s %-9s %s\n", key.first.c_str(), key.second.c_str(), tally.Line().c_str());
  std::printf("By type and size:\n");
  for (const auto& [key, tally] : by_type)
    std::printf("  %-12s %-9s %s\n", key.first.c_str(), key.second.c_str(), tally.Line().c_str());
  std::printf("Never enciphered, said to be plain: %s\n", plain_files.Line().c_str());
  std::printf("By confidence shown (plain files included):\n");
  for (const auto& [key, tally] : by_confidence) std::printf("  %3d %%  %s\n", key, tally.Line().c_str());
  std::printf("Confirmed by the format's checks: %s\n", verified.Line().c_str());
  std::printf("The others by margin (bits), for calibrating the confidence:\n");
  const auto by_margin = [](const char* what, const std::vector<std::pair<double, bool>>& kind) {
    const double edges[] = {1e30, 150, 100, 60, 40, 25, 10, 4, 0, -1e9};
    for (size_t e = 0; e + 1 < std::size(edges); ++e) {
      int n = 0, exact = 0;
      for (const auto& [margin, ok] : kind) {
        if (margin < edges[e] && margin >= edges[e + 1]) {
          ++n;
          exact += ok;
        }
      }
      if (n > 0) std::printf("  %-6s [%g, %g)  %d/%d exact\n", what, edges[e + 1], edges[e], exact, n);
    }
  };
  for (const auto& [text, kind] : margins) by_margin(text ? "text" : "other", kind);
  std::printf("The same by the margin to the nearest reading of a related key length:\n");
  by_margin("length", length_margins);
  if (!rivals.empty()) std::printf("The next readings, by the best one's confidence and their rank:\n");
  for (const auto& [key, tally] : rivals)
    std::printf("  best %3d %%, candidate %zu: %d/%d exact\n", key.first, key.second + 1, tally.first, tally.second);
  std::printf("All enciphered: %s\nWrong at %d %% or more: %d\nOffered keys that did not give the reading: %d\n",
              all.Line().c_str(), analysis::kSure, wrong_when_sure, keys_failed);
  return 0;
}
