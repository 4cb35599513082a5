// velmar-cli crypt and decrypt: each file in place, one after the other, with
// the program's own transform; a file that looks wrong for the command is
// skipped unless --force.
#include <cstdio>
#include <string>

#include "analysis/plausibility.h"
#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "cipher/run_finish.h"
#include "cipher/run_signals.h"
#include "cipher/transform_report.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/key_input.h"
#include "cli/progress_bar.h"

namespace {

enum class Direction : uint8_t { Encipher, Decipher };

constexpr const char* kCryptHelp =
    "Aufruf: velmar-cli crypt [--key-file DATEI | --key-fd N] [--force] DATEI...\n"
    "Verschl\u00fcsselt jede DATEI an Ort und Stelle, eine nach der anderen, genau wie das Programm velmar.\n"
    "Der Schl\u00fcssel wird am Terminal ohne Anzeige zweimal erfragt oder aus der ersten Zeile der\n"
    "Schl\u00fcsseldatei oder des Dateideskriptors gelesen (UTF-8, h\u00f6chstens 19 Zeichen z\u00e4hlen).\n"
    "Eine Datei, die schon mit diesem Schl\u00fcssel verschl\u00fcsselt aussieht, wird \u00fcbersprungen.\n"
    "\n"
    "  --key-file DATEI  den Schl\u00fcssel aus DATEI lesen\n"
    "  --key-fd N        den Schl\u00fcssel aus dem offenen Dateideskriptor N lesen\n"
    "  --force           auch Dateien umwandeln, die falsch gew\u00e4hlt aussehen\n"
    "  --help            diese Hilfe\n";

constexpr const char* kDecryptHelp =
    "Aufruf: velmar-cli decrypt [--key-file DATEI | --key-fd N] [--force] DATEI...\n"
    "Entschl\u00fcsselt jede DATEI an Ort und Stelle, eine nach der anderen, genau wie das Programm velmar.\n"
    "Der Schl\u00fcssel wird am Terminal ohne Anzeige erfragt oder aus der ersten Zeile der\n"
    "Schl\u00fcsseldatei oder des Dateideskriptors gelesen (UTF-8, h\u00f6chstens 19 Zeichen z\u00e4hlen).\n"
    "Eine Datei, die unverschl\u00fcsselt aussieht oder auch entschl\u00fcsselt keinen bekannten Dateityp\n"
    "ergibt (ein falscher Schl\u00fcssel?), wird \u00fcbersprungen.\n"
    "\n"
    "  --key-file DATEI  den Schl\u00fcssel aus DATEI lesen\n"
    "  --key-fd N        den Schl\u00fcssel aus dem offenen Dateideskriptor N lesen\n"
    "  --force           auch Dateien umwandeln, die falsch gew\u00e4hlt aussehen\n"
    "  --help            diese Hilfe\n";

constexpr int kForceOption = 0x200;
constexpr int kHelpOption = 'h';
constexpr option kOptions[] = {
    {"key-file", required_argument, nullptr, kKeyFileOption},
    {"key-fd", required_argument, nullptr, kKeyFdOption},
    {"force", no_argument, nullptr, kForceOption},
    {"help", no_argument, nullptr, kHelpOption},
    {nullptr, 0, nullptr, 0},
};

// Why a file is skipped, or empty when it may be transformed.
std::string LooksWrong(Direction direction, const Plausibility& p) {
  if (direction == Direction::Encipher) {
    if (p.verdict == Verdict::EncipheredWithKey)
      return "sie sieht schon mit diesem Schl\u00fcssel verschl\u00fcsselt aus (entschl\u00fcsselt: " + p.plain_type +
             ")";
    return "";
  }
  if (p.verdict == Verdict::Plain) return "sie sieht unverschl\u00fcsselt aus (" + p.plain_type + ")";
  if (p.verdict == Verdict::UnrecognisedEitherWay)
    return "sie ergibt auch entschl\u00fcsselt keinen bekannten Dateityp (ein falscher Schl\u00fcssel?)";
  return "";
}

// The shared report of a failed run, on the file's line: the report names
// the file on a line of its own, which the file's line does already.
std::string DescribeFailure(const char* file, const TransformResult& result) {
  std::string report = DescribeTransformFailure(file, result);
  report.erase(0, report.find('\n') + 1);
  for (char& c : report)
    if (c == '\n') c = ' ';
  if (result.failed_step == TransformStep::Unfinished || result.run_recorded)
    report += " \"velmar-cli resume\" f\u00fchrt die Umwandlung mit ihrem Schl\u00fcssel zu Ende.";
  return (result.failed_step == TransformStep::RemoveIntermediate ? "umgewandelt, mit einem Rest: "
                                                                  : "fehlgeschlagen: ") +
         report;
}

// A file that an interrupted run left half done: what it looks like says
// nothing, and only finishing that run restores it.
bool HalfDone(const char* file) {
  const std::optional<RunRecord> record = UnfinishedRunOf(file);
  return record && record->progress == RunProgress::Rewriting;
}

int RunTransform(Direction direction, int argc, char** argv) {
  KeySource source;
  bool force = false;
  CommandLine line(argc, argv, "h", kOptions);
  for (int code; (code = line.Next()) != -1;) {
    std::string error;
    switch (code) {
      case kKeyFileOption:
      case kKeyFdOption:
        if (!TakeKeyOption(code, line.argument(), source, error)) return UsageError(argv[0], error);
        break;
      case kForceOption:
        force = true;
        break;
      case kHelpOption:
        std::fputs(direction == Direction::Encipher ? kCryptHelp : kDecryptHelp, stdout);
        return kExitOk;
      default:
        return kExitUsage;
    }
  }
  const std::vector<const char*> files = line.Operands();
  if (files.empty()) return UsageError(argv[0], "keine Datei angegeben");

  HeldKey key;
  if (!ReadKey(source, direction == Direction::Encipher, key)) return kExitFailed;

  int status = kExitOk;
  ProgressBar progress;
  for (const char* file : files) {
    const std::string shown = Shown(file);
    key.Load();
    if (HalfDone(file)) {
      TransformResult unfinished;
      unfinished.failed_step = TransformStep::Unfinished;
      std::fprintf(stderr, "%s: %s\n", shown.c_str(), DescribeFailure(file, unfinished).c_str());
      status = kExitFailed;
      continue;
    }
    const Plausibility plausibility = CheckPlausibility(file);
    const std::string wrong = LooksWrong(direction, plausibility);
    if (!wrong.empty() && !force) {
      std::fprintf(stderr, "%s: \u00fcbersprungen, %s; mit --force wird sie trotzdem umgewandelt.\n", shown.c_str(),
                   wrong.c_str());
      status = kExitFailed;
      continue;
    }
    progress.Follow(shown);
    const TransformResult result = TransformFile(file);
    progress.Clear();
    if (result.ok()) {
      std::string done = direction == Direction::Encipher ? "verschl\u00fcsselt" : "entschl\u00fcsselt";
      if (plausibility.verdict == Verdict::EncipheredWithKey) done += " (" + plausibility.plain_type + ")";
      std::printf("%s: %s\n", shown.c_str(), done.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", shown.c_str(), DescribeFailure(file, result).c_str());
      status = kExitFailed;
    }
    std::fflush(stdout);
    // A signal ends the program as it would have without the run.
    if (result.signal != 0) RaiseRunSignal(result.signal);
  }
  // A skipped last file left the key there.
  WipeKeyState();
  return status;
}

}  // namespace

int RunCrypt(int argc, char** argv) { return RunTransform(Direction::Encipher, argc, argv); }

int RunDecrypt(int argc, char** argv) { return RunTransform(Direction::Decipher, argc, argv); }
