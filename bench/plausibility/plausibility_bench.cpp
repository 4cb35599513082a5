// How right the plausibility check is on real files, and what it costs: each
// file of a corpus judged in three states, with a random key each time: as it
// is (plain), enciphered with the key, and enciphered with another key (a
// wrong key, the dangerous case: it must never pass for the right one).
// Reports the share judged exactly right in all three states, the files that
// stay unrecognised throughout (types the check does not know), every wrong
// key that passed, the processor time of a check, and that of the check that
// crypt makes of the file as it is (Asked::WhetherEnciphered). With --list,
// one line a file with the three verdicts and the German names, for comparing
// two builds.
//
//   plausibility_bench [--seed N] [--every N] [--limit N] [--list] PATH...
//
// A PATH that is a directory stands for its regular files, walked in order
// without following symbolic links; --every N takes every Nth of them.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/plausibility.h"
#include "cipher/keystream.h"
#include "cipher/keystream_values.h"

namespace {

namespace fs = std::filesystem;

// Enough of a file that its first 64 KiB are enciphered as in the whole file.
constexpr size_t kTaken = 1 << 20;

struct Options {
  uint32_t seed = 1;
  size_t every = 1;
  size_t limit = 10000;
  bool list = false;
  std::vector<std::string> paths;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool valued = i + 1 < argc;
    if (arg == "--seed" && valued) {
      options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--every" && valued) {
      options.every = std::max(1ul, std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--limit" && valued) {
      options.limit = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--list") {
      options.list = true;
    } else if (!arg.starts_with("--")) {
      options.paths.emplace_back(arg);
    } else {
      std::fputs("plausibility_bench [--seed N] [--every N] [--limit N] [--list] PATH...\n", stderr);
      std::exit(2);
    }
  }
  return options;
}

std::vector<std::string> Corpus(const Options& options) {
  std::vector<std::string> files;
  size_t seen = 0;
  const auto take = [&](const fs::path& path) {
    if (files.size() < options.limit && seen++ % options.every == 0) files.push_back(path.string());
  };
  for (const std::string& path : options.paths) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error))) {
      take(path);
      continue;
    }
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
         it != end; it.increment(error)) {
      if (it->is_regular_file(error) && !it->is_symlink(error)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) take(file);
  }
  return files;
}

std::vector<uint8_t> Start(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(kTaken);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// 1 to 19 characters of code page 1252 as people type them.
std::string RandomKey(std::mt19937& random) {
  static const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\xE4\xF6\xFC\xC4\xD6\xDC\xDF !?.,-_#+*";
  std::string key(1 + random() % 19, ' ');
  for (char& c : key) c = alphabet[random() % alphabet.size()];
  return key;
}

void UseKey(const std::string& key) {
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::memcpy(KeyBuffer, key.data(), key.size());
}

std::vector<uint8_t> Enciphered(std::vector<uint8_t> bytes, const std::string& key) {
  const TransformValues values =
      TransformValuesOfKey(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
  TransformBuffer(bytes.data(), bytes.size(), 0, values);
  return bytes;
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Tally {
  size_t files = 0, right = 0, unrecognised = 0, cannot_tell = 0, wrong_key_passed = 0;
  std::vector<double> seconds;        // of each check
  std::vector<double> crypt_seconds;  // of the check crypt makes of the file as it is
};

const char* Word(Verdict verdict) {
  switch (verdict) {
    case Verdict::EncipheredWithKey:
      return "enciphered";
    case Verdict::Plain:
      return "plain";
    case Verdict::UnrecognisedEitherWay:
      return "unrecognised";
    case Verdict::CannotTell:
      return "cannot-tell";
  }
  return "?";
}

Plausibility Judge(const std::vector<uint8_t>& bytes, const std::string& key, std::vector<double>& seconds,
                   Asked asked = Asked::Everything) {
  UseKey(key);
  const double start = ThreadSeconds();
  Plausibility p = PlausibilityOfBytes(bytes.data(), std::min(bytes.size(), kJudgedPrefix), asked);
  seconds.push_back(ThreadSeconds() - start);
  return p;
}

void Measure(const std::string& path, uint32_t seed, bool list, Tally& tally) {
  // The keys of a file are its own, whatever else the corpus holds.
  std::seed_seq seeds{seed, static_cast<uint32_t>(std::hash<std::string>{}(path))};
  std::mt19937 random(seeds);
  const std::vector<uint8_t> plain = Start(path);
  const std::string key = RandomKey(random);
  std::string other = RandomKey(random);
  // Every key of one character gives the same transform.
  while (other == key || (other.size() == 1 && key.size() == 1)) other = RandomKey(random);
  const std::vector<uint8_t> enciphered = Enciphered(plain, key);
  const Plausibility as_it_is = Judge(plain, key, tally.seconds);
  const Plausibility with_key = Judge(enciphered, key, tally.seconds);
  const Plausibility wrong_key = Judge(Enciphered(plain, other), key, tally.seconds);
  Judge(plain, key, tally.crypt_seconds, Asked::WhetherEnciphered);
  ++tally.files;
  tally.right += as_it_is.verdict == Verdict::Plain && with_key.verdict == Verdict::EncipheredWithKey &&
                 wrong_key.verdict == Verdict::UnrecognisedEitherWay;
  tally.unrecognised += as_it_is.verdict == Verdict::UnrecognisedEitherWay &&
                        with_key.verdict == Verdict::UnrecognisedEitherWay &&
                        wrong_key.verdict == Verdict::UnrecognisedEitherWay;
  tally.cannot_tell += as_it_is.verdict == Verdict::CannotTell || with_key.verdict == Verdict::CannotTell;
  if (wrong_key.verdict == Verdict::EncipheredWithKey) {
    ++tally.wrong_key_passed;
    std::fprintf(stderr, "a wrong key passed: %s (%s)\n", path.c_str(), wrong_key.plain_name.c_str());
  }
  if (list)
    std::printf("%s %s %s [%s|%s] %s\n", Word(as_it_is.verdict), Word(with_key.verdict), Word(wrong_key.verdict),
                as_it_is.plain_name.c_str(), with_key.plain_name.c_str(), path.c_str());
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  Tally tally;
  for (const std::string& path : Corpus(options)) Measure(path, options.seed, options.list, tally);
  if (tally.files == 0) return 1;
  const auto share = [&](size_t n) { return 100.0 * static_cast<double>(n) / static_cast<double>(tally.files); };
  std::printf(
      "%zu files: %.1f %% exactly right in all three states, %.1f %% unrecognised throughout, %zu cannot tell, "
      "%zu wrong keys passed\n",
      tally.files, share(tally.right), share(tally.unrecognised), tally.cannot_tell, tally.wrong_key_passed);
  const auto print_times = [](const char* what, const std::vector<double>& seconds) {
    double total = 0;
    for (double s : seconds) total += s;
    std::printf("processor time of %s: mean %.3f ms, median %.3f ms, 99th percentile %.3f ms\n", what,
                1000 * total / static_cast<double>(seconds.size()), 1000 * Percentile(seconds, 0.5),
                1000 * Percentile(seconds, 0.99));
  };
  print_times("a check", tally.seconds);
  print_times("crypt's check of a plain file", tally.crypt_seconds);
  return 0;
}
