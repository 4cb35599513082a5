// velmar-cli resume: the runs that were interrupted (a crash, a kill, a power
// loss, a failure while the file was rewritten), listed and finished with
// their key, as the program finishes them.
#include <cstdio>
#include <string>
#include <vector>

#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "cipher/run_signals.h"
#include "cipher/transform_report.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/key_input.h"
#include "cli/key_options.h"
#include "cli/progress_bar.h"

namespace {

constexpr const char* kHelp =
    "Aufruf: velmar-cli resume [--key-file DATEI | --key-fd N] [--list] [DATEI...]\n"
    "F\u00fchrt unterbrochenes Ver- und Entschl\u00fcsseln zu Ende (nach einem Absturz, einem Abbruch, einem\n"
    "Stromausfall oder einem Fehler beim Zur\u00fcckschreiben), aus der Zwischendatei, wie das Programm\n"
    "velmar. Der Schl\u00fcssel, mit dem die Datei ver- oder entschl\u00fcsselt wurde, wird am Terminal ohne\n"
    "Anzeige erfragt oder aus der ersten Zeile der Schl\u00fcsseldatei oder des Dateideskriptors gelesen;\n"
    "er wird an den Daten gepr\u00fcft, ein falscher Schl\u00fcssel \u00e4ndert nichts. Mit DATEI nur diese\n"
    "Dateien.\n";

constexpr int kListOption = 0x200;
constexpr option kOptions[] = {
    kKeyFileEntry, kKeyFdEntry, {"list", no_argument, nullptr, kListOption}, kHelpEntry, kEndOfOptions,
};

// The shared report of a failed run on the file's line, without its header.
std::string Report(const std::string& file, const TransformResult& result) {
  std::string report = DescribeTransformFailure(file.c_str(), result);
  report.erase(0, report.find('\n') + 1);
  for (char& c : report)
    if (c == '\n') c = ' ';
  return report;
}

// The recorded runs to look at: all, or those of the files named.
bool RunsToLookAt(const std::vector<const char*>& files, std::vector<RunRecord>& runs) {
  if (files.empty()) {
    runs = RecordedRuns();
    return true;
  }
  bool all_found = true;
  for (const char* file : files) {
    std::optional<RunRecord> record = UnfinishedRunOf(file);
    if (record) {
      runs.push_back(*record);
    } else {
      std::fprintf(stderr, "%s: nichts Unterbrochenes zu Ende zu f\u00fchren\n", Shown(file).c_str());
      all_found = false;
    }
  }
  return all_found;
}

}  // namespace

int RunResume(int argc, char** argv) {
  KeySource source;
  bool list_only = false;
  CommandLine line(argc, argv, "h", kOptions);
  for (int code; (code = NextOption(line, source)) != -1;) {
    switch (code) {
      case kListOption:
        list_only = true;
        break;
      case kHelpOption:
        PrintHelp(kHelp, {kKeyFileHelp,
                          kKeyFdHelp,
                          {"--list", "nur auflisten, nichts zu Ende f\u00fchren"},
                          {"--help", "diese Hilfe"}});
        return kExitOk;
      default:
        return kExitUsage;
    }
  }
  std::vector<RunRecord> runs;
  int status = RunsToLookAt(line.Operands(), runs) ? kExitOk : kExitFailed;

  // A run that never touched its file needs no key: its intermediate file
  // only goes. One that another program is doing right now is left alone.
  std::vector<RunRecord> to_finish;
  for (const RunRecord& run : runs) {
    const std::string shown = Shown(run.file.c_str());
    if (RunGoesOn(run)) {
      std::printf("%s: wird gerade ver- oder entschl\u00fcsselt, von diesem oder einem anderen Programm\n",
                  shown.c_str());
    } else if (run.progress == RunProgress::Copying) {
      if (list_only) {
        std::printf(
            "%s: unver\u00e4ndert; die Zwischendatei \"%s\" eines abgebrochenen Ver- oder Entschl\u00fcsselns wird "
            "nicht gebraucht\n",
            shown.c_str(), Shown(run.intermediate.c_str()).c_str());
        continue;
      }
      const TransformResult result = FinishRun(run);
      if (result.ok()) {
        std::printf(
            "%s: unver\u00e4ndert; die Zwischendatei eines abgebrochenen Ver- oder Entschl\u00fcsselns ist entfernt\n",
            shown.c_str());
      } else {
        std::fprintf(stderr, "%s: %s\n", shown.c_str(), Report(run.file, result).c_str());
        status = kExitFailed;
      }
    } else {
      std::printf(
          "%s: unterbrochen, erst teilweise ver- oder entschl\u00fcsselt; die Zwischendatei \"%s\" f\u00fchrt sie zu "
          "Ende\n",
          shown.c_str(), Shown(run.intermediate.c_str()).c_str());
      to_finish.push_back(run);
    }
  }
  std::fflush(stdout);
  if (runs.empty() && status == kExitOk) std::printf("Nichts Unterbrochenes zu Ende zu f\u00fchren.\n");
  if (to_finish.empty() || list_only) return status;

  HeldKey key;
  if (!ReadKey(source, false, key)) return kExitFailed;
  ProgressBar progress;
  for (const RunRecord& run : to_finish) {
    const std::string shown = Shown(run.file.c_str());
    key.Load();
    progress.Follow(shown);
    const TransformResult result = FinishRun(run);
    progress.Clear();
    if (result.ok()) {
      std::printf("%s: zu Ende gef\u00fchrt\n", shown.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", shown.c_str(), Report(run.file, result).c_str());
      status = kExitFailed;
    }
    std::fflush(stdout);
    // A signal ends the program as it would have without the run.
    if (result.signal != 0) RaiseRunSignal(result.signal);
  }
  return status;
}
