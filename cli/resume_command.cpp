// velmar-cli resume: the runs that were interrupted (a crash, a kill, a power
// loss, a failure while the file was rewritten), listed and finished with
// their key, as the program finishes them.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cipher/batch_finish.h"
#include "cipher/run_finish.h"
#include "cipher/run_record.h"
#include "cipher/run_signals.h"
#include "cipher/transform_report.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/key_input.h"
#include "cli/key_options.h"
#include "cli/progress_bar.h"
#include "cli/transformed_copy.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_identity.h"

namespace {

constexpr const char* kHelp =
    "Aufruf: velmar-cli resume [--key-file DATEI | --key-fd N] [--list] [DATEI...]\n"
    "        velmar-cli resume --to NEUE-DATEI [--key-file DATEI | --key-fd N] DATEI\n"
    "        velmar-cli resume --forget DATEI...\n"
    "F\u00fchrt unterbrochenes Ver- und Entschl\u00fcsseln zu Ende (nach einem Absturz, einem Abbruch, einem\n"
    "Stromausfall oder einem Fehler beim Zur\u00fcckschreiben), aus der Zwischendatei, wie das Programm\n"
    "velmar. Der Schl\u00fcssel, mit dem die Datei ver- oder entschl\u00fcsselt wurde, wird am Terminal ohne\n"
    "Anzeige erfragt oder aus der ersten Zeile der Schl\u00fcsseldatei oder des Dateideskriptors gelesen;\n"
    "er wird an den Daten gepr\u00fcft, ein falscher Schl\u00fcssel \u00e4ndert nichts. Mit DATEI nur diese\n"
    "Dateien. Ein Eintrag, dessen Dateien nicht mehr die sind, die er nennt, wird nie verwendet;\n"
    "--forget l\u00e4sst ihn los, ohne eine Datei anzur\u00fchren (DATEI: die Datei oder der Eintrag selbst).\n"
    "Liegt unter dem Namen der Datei inzwischen eine andere Datei oder wurde sie gek\u00fcrzt, sind Ihre\n"
    "Daten nur noch in der Zwischendatei: --to schreibt sie daraus fertig ver- oder entschl\u00fcsselt als\n"
    "NEUE-DATEI, die es noch nicht geben darf; die Datei unter dem alten Namen bleibt unber\u00fchrt.\n";

constexpr int kListOption = 0x200;
constexpr int kForgetOption = 0x201;
constexpr int kToOption = 0x202;
constexpr option kOptions[] = {
    kKeyFileEntry,
    kKeyFdEntry,
    {"list", no_argument, nullptr, kListOption},
    {"forget", no_argument, nullptr, kForgetOption},
    {"to", required_argument, nullptr, kToOption},
    kHelpEntry,
    kEndOfOptions,
};

// The shared report of a failed run on the file's line, without its header.
std::string Report(const std::string& file, const TransformResult& result) {
  std::string report = DescribeTransformFailure(file.c_str(), result);
  report.erase(0, report.find('\n') + 1);
  for (char& c : report)
    if (c == '\n') c = ' ';
  return report;
}

std::string Quoted(const std::string& name) { return "\"" + Shown(name.c_str()) + "\""; }

// Whether `operand` names the run's file itself, under whatever name.
bool NamesTheFile(const std::string& operand, const RunRecord& run) {
  FileIdentity named;
  return IdentityOfName(operand.c_str(), &named, true) && named.SameFile(run.identity);
}

// Whether the record is one of the file named `operand`: the same file, or
// the file it names, or the record itself.
bool IsOf(const std::string& operand, const RunRecord& run) {
  const std::string full = FullName(operand.c_str()).value_or(operand);
  return full == run.file || full == run.record || NamesTheFile(operand, run);
}

bool IsOf(const std::string& operand, const RecordProblem& problem) {
  const std::string full = FullName(operand.c_str()).value_or(operand);
  return full == problem.record || full == problem.file;
}

// The records to look at: all, or those of the files named; a file without
// one is said.
RecordedState RecordsToLookAt(const std::vector<const char*>& files, int& status) {
  RecordedState all = RecordsInStateDirectory();
  if (files.empty()) return all;
  RecordedState chosen;
  for (const char* file : files) {
    const size_t before = chosen.runs.size() + chosen.problems.size();
    // A file moved since, or its directory, is finished where it is now.
    for (const RunRecord& run : all.runs)
      if (IsOf(file, run)) chosen.runs.push_back(NamesTheFile(file, run) ? RunAsFoundAt(run, file) : run);
    for (const RecordProblem& problem : all.problems)
      if (IsOf(file, problem)) chosen.problems.push_back(problem);
    if (chosen.runs.size() + chosen.problems.size() == before) {
      std::fprintf(stderr, "%s: nichts Unterbrochenes zu Ende zu f\u00fchren\n", Shown(file).c_str());
      status = kExitFailed;
    }
  }
  return chosen;
}

// What is left to do once the records are looked at: the runs that never
// touched their files, let go of together without a key, and those that need it.
struct LeftToDo {
  std::vector<RunRecord> to_clear;
  std::vector<RunRecord> to_settle;  // those that may have rewritten their files, perhaps whole
  std::vector<RunRecord> to_finish;
};

// A run that needs the key, said before the key is asked for.
void SayToFinish(const RunRecord& run) {
  std::printf(
      "%s: unterbrochen, erst teilweise ver- oder entschl\u00fcsselt; die Zwischendatei %s f\u00fchrt sie zu Ende "
      "(Eintrag %s)\n",
      Shown(run.file.c_str()).c_str(), Quoted(run.intermediate).c_str(), Quoted(run.record).c_str());
}

// What became of a run that never touched its file, let go of.
void SayLetGo(const RunRecord& run, RunStanding standing) {
  const std::string shown = Shown(run.file.c_str());
  if (standing == RunStanding::Untouched) {
    std::printf(
        "%s: unver\u00e4ndert; die Zwischendatei %s eines abgebrochenen Ver- oder Entschl\u00fcsselns ist entfernt\n",
        shown.c_str(), Quoted(run.intermediate).c_str());
  } else {
    std::printf("%s: unver\u00e4ndert; der Eintrag %s ist entfernt, %s ist nicht anger\u00fchrt\n", shown.c_str(),
                Quoted(run.record).c_str(), Quoted(run.intermediate).c_str());
  }
}

// What became of a run finished without a key, or why it could not be.
void SayFinishedWithoutKey(const RunRecord& run, RunStanding standing, const TransformResult& result, int& status) {
  const std::string shown = Shown(run.file.c_str());
  if (!result.ok()) {
    std::fprintf(stderr, "%s: %s\n", shown.c_str(), Report(run.file, result).c_str());
    status = kExitFailed;
  } else if (result.found_done) {
    std::printf("%s: war schon vollst\u00e4ndig ver- oder entschl\u00fcsselt; der Eintrag %s ist entfernt\n",
                shown.c_str(), Quoted(run.record).c_str());
  } else {
    SayLetGo(run, standing);
  }
}

// Finishes a run that needs no key, or finds why it cannot be finished.
void FinishWithoutKey(const RunRecord& run, RunStanding standing, int& status) {
  SayFinishedWithoutKey(run, standing, FinishRun(run), status);
}

// A run that may have rewritten part of its file, which is no longer under
// its name as recorded: its data lives in its copy only, and resume cannot
// finish it in place.
void SayReplaced(const RunRecord& run) {
  const std::string shown = Shown(run.file.c_str());
  // A record that a power loss kept from holding the result gives nothing to
  // check a key against over the copy alone.
  if (run.result.empty()) {
    std::fprintf(stderr,
                 "%s: unter diesem Namen liegt nicht mehr die Datei, deren Ver- oder Entschl\u00fcsseln unterbrochen "
                 "wurde, oder sie wurde gek\u00fcrzt; Ihre Daten sind in der Zwischendatei %s erhalten (Eintrag %s), "
                 "aber der Eintrag h\u00e4lt nichts fest, woran sich der Schl\u00fcssel pr\u00fcfen lie\u00dfe, und "
                 "sie l\u00e4sst sich nicht zu Ende f\u00fchren: l\u00f6schen Sie sie nicht\n",
                 shown.c_str(), Quoted(run.intermediate).c_str(), Quoted(run.record).c_str());
    return;
  }
  std::fprintf(stderr,
               "%s: unter diesem Namen liegt nicht mehr die Datei, deren Ver- oder Entschl\u00fcsseln unterbrochen "
               "wurde, oder sie wurde gek\u00fcrzt; Ihre Daten sind in der Zwischendatei %s erhalten (Eintrag %s). "
               "Mit velmar-cli resume --to NEUE-DATEI %s schreiben Sie sie fertig ver- oder entschl\u00fcsselt in "
               "eine neue Datei%s\n",
               shown.c_str(), Quoted(run.intermediate).c_str(), Quoted(run.record).c_str(), Quoted(run.file).c_str(),
               NameExists(run.file.c_str())
                   ? ""
                   : "; wurde die Datei nur verschoben, f\u00fchrt \"velmar-cli resume NEUER-NAME\" sie zu Ende");
}

// What the record says, and what is done with it when it needs no key.
void LookAt(const RunRecord& run, bool list_only, LeftToDo& left, int& status) {
  const std::string shown = Shown(run.file.c_str());
  const std::string copy = Quoted(run.intermediate), record = Quoted(run.record);
  if (RunGoesOn(run)) {
    std::printf("%s: wird gerade ver- oder entschl\u00fcsselt, von diesem oder einem anderen Programm\n",
                shown.c_str());
    return;
  }
  const RunStanding standing = StandingOf(run);
  if (standing == RunStanding::ToFinish && !FileIsAsRecorded(run)) {
    SayReplaced(run);
    status = kExitFailed;
    return;
  }
  if (standing == RunStanding::ToFinish) {
    // A file whose rewrite was whole is finished without a key; only the
    // others wait for it.
    if (list_only) return SayToFinish(run);
    left.to_settle.push_back(run);
    return;
  }
  // Neither the file nor its copy under their names: moved together with
  // their directory, it may be, where resume with the file's new name finds both.
  if (standing == RunStanding::CopyGone && !NameExists(run.file.c_str())) {
    std::fprintf(stderr,
                 "%s: nicht mehr unter diesem Namen; wurde die Datei verschoben, f\u00fchrt "
                 "\"velmar-cli resume NEUER-NAME\" sie zu Ende (Eintrag %s)\n",
                 shown.c_str(), record.c_str());
    status = kExitFailed;
    return;
  }
  if (standing == RunStanding::Unusable) {
    std::fprintf(stderr, "%s: der Eintrag %s nennt die Datei selbst als ihre Zwischendatei; er wird nicht verwendet\n",
                 shown.c_str(), record.c_str());
    status = kExitFailed;
    return;
  }
  if (list_only) {
    if (standing == RunStanding::Untouched) {
      std::printf(
          "%s: unver\u00e4ndert; die Zwischendatei %s eines abgebrochenen Ver- oder Entschl\u00fcsselns wird nicht "
          "gebraucht\n",
          shown.c_str(), copy.c_str());
    } else if (standing == RunStanding::CopyLost) {
      std::printf("%s: unver\u00e4ndert; der Eintrag %s nennt %s, die nicht mehr seine Zwischendatei ist\n",
                  shown.c_str(), record.c_str(), copy.c_str());
    } else {
      std::printf("%s: unterbrochen; die Zwischendatei %s fehlt oder ist eine andere Datei (Eintrag %s)\n",
                  shown.c_str(), copy.c_str(), record.c_str());
    }
    return;
  }
  if (standing == RunStanding::Untouched || standing == RunStanding::CopyLost) {
    left.to_clear.push_back(run);
    return;
  }
  FinishWithoutKey(run, standing, status);
}

// The runs that never touched their files, let go of together; one that
// turns out to stand otherwise now is finished alone, which says why.
void Clear(const std::vector<RunRecord>& runs, int& status) {
  std::vector<RunStanding> standings;
  standings.reserve(runs.size());
  for (const RunRecord& run : runs) standings.push_back(StandingOf(run));
  const std::vector<bool> cleared = ClearRuns(runs);
  for (size_t i = 0; i < runs.size(); ++i) {
    if (cleared[i]) {
      SayLetGo(runs[i], standings[i]);
    } else {
      FinishWithoutKey(runs[i], StandingOf(runs[i]), status);
    }
  }
}

// The runs that may have rewritten their files: those whose files are their
// results settled together without a key, each other one alone, which says
// why it cannot be; what needs the key is left for it.
void Settle(LeftToDo& left, int& status) {
  const std::vector<bool> settled = SettleRuns(left.to_settle);
  for (size_t i = 0; i < left.to_settle.size(); ++i) {
    const RunRecord& run = left.to_settle[i];
    TransformResult result;
    result.found_done = true;
    if (!settled[i]) result = SettleRun(run);
    if (result.failed_step == TransformStep::Unfinished) {
      SayToFinish(run);
      left.to_finish.push_back(run);
    } else {
      SayFinishedWithoutKey(run, RunStanding::ToFinish, result, status);
    }
  }
}

// Lets go of the records of the files named, touching no file.
int Forget(const std::vector<const char*>& files) {
  if (files.empty()) return UsageError("resume", "--forget braucht eine Datei oder einen Eintrag");
  int status = kExitOk;
  const RecordedState state = RecordsToLookAt(files, status);
  for (const RunRecord& run : state.runs) {
    const std::string shown = Shown(run.file.c_str());
    if (RunGoesOn(run)) {
      std::fprintf(stderr, "%s: wird gerade ver- oder entschl\u00fcsselt; der Eintrag %s bleibt\n", shown.c_str(),
                   Quoted(run.record).c_str());
      status = kExitFailed;
    } else if (!ForgetRun(run)) {
      std::fprintf(stderr, "%s: der Eintrag %s l\u00e4sst sich nicht entfernen (%s)\n", shown.c_str(),
                   Quoted(run.record).c_str(), DescribeError(errno).c_str());
      status = kExitFailed;
    } else {
      const bool copy_there = NameExists(run.intermediate.c_str());
      std::printf("%s: der Eintrag %s ist losgelassen; %s %s\n", shown.c_str(), Quoted(run.record).c_str(),
                  copy_there ? "die Zwischendatei" : "eine Zwischendatei",
                  (Quoted(run.intermediate) + (copy_there ? " bleibt, wie sie ist" : " gibt es nicht mehr")).c_str());
    }
  }
  for (const RecordProblem& problem : state.problems) {
    RunRecord unusable;
    unusable.record = problem.record;
    // Letting go of a record, whatever keeps it from being used, removes its
    // name only: nothing it names is touched. A state directory that is not
    // the user's alone is never written.
    const bool a_record = problem.trouble != RecordTrouble::UnsafeDirectory;
    if (a_record && ForgetRun(unusable)) {
      std::printf("%s: der Eintrag ist losgelassen; keine Datei wurde anger\u00fchrt\n",
                  Shown(problem.record.c_str()).c_str());
    } else {
      std::fprintf(stderr, "velmar-cli: %s\n", DescribeRecordProblem(problem).c_str());
      status = kExitFailed;
    }
  }
  return status;
}

ProgressBar* shown_progress = nullptr;

void ShowProgress(int64_t done, int64_t total) {
  shown_progress->Show(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
}

// The one run of the file or record named, to be finished into a new file;
// false after what stands in the way was said.
bool OneRunToFinishInto(const std::vector<const char*>& files, RunRecord& found) {
  int status = kExitOk;
  const RecordedState state = RecordsToLookAt(files, status);
  for (const RecordProblem& problem : state.problems)
    std::fprintf(stderr, "velmar-cli: %s\n", DescribeRecordProblem(problem).c_str());
  if (status != kExitOk || !state.problems.empty()) return false;
  if (state.runs.size() != 1) {
    std::fprintf(stderr, "%s: mehrere Eintr\u00e4ge; nennen Sie den Eintrag selbst\n", Shown(files[0]).c_str());
    return false;
  }
  found = state.runs.front();
  const std::string shown = Shown(found.file.c_str());
  if (RunGoesOn(found)) {
    std::fprintf(stderr, "%s: wird gerade ver- oder entschl\u00fcsselt, von diesem oder einem anderen Programm\n",
                 shown.c_str());
    return false;
  }
  if (StandingOf(found) != RunStanding::ToFinish) {
    std::fprintf(stderr,
                 "%s: keine Zwischendatei, aus der sich ein unterbrochenes Ver- oder Entschl\u00fcsseln zu Ende "
                 "f\u00fchren lie\u00dfe; \"velmar-cli resume --list\" sagt, was mit dem Eintrag %s ist\n",
                 shown.c_str(), Quoted(found.record).c_str());
    return false;
  }
  if (FileIsAsRecorded(found)) {
    std::fprintf(stderr,
                 "%s: die Datei ist noch die, deren Ver- oder Entschl\u00fcsseln unterbrochen wurde; \"velmar-cli "
                 "resume %s\" f\u00fchrt es an Ort und Stelle zu Ende, --to wird nicht gebraucht\n",
                 shown.c_str(), Quoted(found.file).c_str());
    return false;
  }
  if (found.result.empty()) {
    SayReplaced(found);
    return false;
  }
  return true;
}

// Finishes the run of the one file or record named into the new file
// `target` from its copy; the file under the run's name is never touched.
int FinishInto(const std::string& target, const std::vector<const char*>& files, const KeySource& source) {
  if (files.size() != 1) return UsageError("resume", "--to braucht genau eine Datei oder einen Eintrag");
  const std::string shown_target = Shown(target.c_str());
  // Said before the key is asked for; the copy is named only where nothing is.
  if (NameExists(target.c_str())) {
    std::fprintf(stderr, "\"%s\" gibt es schon und wird nicht \u00fcberschrieben\n", shown_target.c_str());
    return kExitFailed;
  }
  const size_t slash = target.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  if (const int checked = CheckOutputDirectory("resume", directory); checked != kExitOk) return checked;
  RunRecord run;
  if (!OneRunToFinishInto(files, run)) return kExitFailed;
  const std::string shown = Shown(run.file.c_str());
  HeldKey key;
  if (!ReadKey(source, false, key)) return kExitFailed;
  key.Load();
  ProgressBar progress;
  shown_progress = &progress;
  progress.Follow(shown);
  CopyResult copied;
  const TransformResult result = FinishRunInto(run, [&](const RunRecord& recorded, StreamTransform& stage_two) {
    copied =
        WriteTransformedCopy(recorded.intermediate.c_str(), recorded.intermediate_identity.device,
                             recorded.intermediate_identity.inode, target, stage_two, ShowProgress, recorded.result);
    return copied.ok();
  });
  progress.Clear();
  shown_progress = nullptr;
  int status = kExitOk;
  if (result.ok()) {
    std::printf("%s: zu Ende gef\u00fchrt als \"%s\"; die Zwischendatei und der Eintrag sind entfernt\n", shown.c_str(),
                shown_target.c_str());
  } else if (result.failed_step == TransformStep::RemoveIntermediate) {
    std::fprintf(stderr,
                 "%s: zu Ende gef\u00fchrt als \"%s\", aber die Zwischendatei %s l\u00e4sst sich nicht l\u00f6schen "
                 "(%s); sie wird nicht mehr gebraucht: l\u00f6schen Sie sie bitte selbst\n",
                 shown.c_str(), shown_target.c_str(), Quoted(run.intermediate).c_str(),
                 DescribeError(result.error).c_str());
    status = kExitFailed;
  } else if (!copied.ok()) {
    std::fprintf(stderr, "%s: %s Die Zwischendatei %s und der Eintrag %s bleiben.\n", shown.c_str(),
                 CopyFailureWords(copied, shown_target).c_str(), Quoted(run.intermediate).c_str(),
                 Quoted(run.record).c_str());
    status = kExitFailed;
  } else {
    std::fprintf(stderr, "%s: %s\n", shown.c_str(), Report(run.file, result).c_str());
    status = kExitFailed;
  }
  std::fflush(stdout);
  if (result.signal != 0 || copied.signal != 0) RaiseRunSignal(result.signal != 0 ? result.signal : copied.signal);
  return status;
}

}  // namespace

int RunResume(int argc, char** argv) {
  KeySource source;
  bool list_only = false;
  bool forget = false;
  const char* to = nullptr;
  CommandLine line(argc, argv, "h", kOptions);
  for (int code; (code = NextOption(line, source)) != -1;) {
    switch (code) {
      case kListOption:
        list_only = true;
        break;
      case kForgetOption:
        forget = true;
        break;
      case kToOption:
        to = line.argument();
        break;
      case kHelpOption:
        PrintHelp(kHelp, {kKeyFileHelp,
                          kKeyFdHelp,
                          {"--list", "nur auflisten, nichts zu Ende f\u00fchren"},
                          {"--forget", "die Eintr\u00e4ge der DATEIen loslassen; ihre Dateien bleiben, wie sie sind"},
                          {"--to NEUE-DATEI", "aus der Zwischendatei in die neue Datei NEUE-DATEI zu Ende f\u00fchren"},
                          {"--help", "diese Hilfe"}});
        return kExitOk;
      default:
        return kExitUsage;
    }
  }
  if (to != nullptr && (forget || list_only))
    return UsageError("resume", "--to geht nicht zusammen mit --forget oder --list");
  if (forget) return Forget(line.Operands());
  if (to != nullptr) return FinishInto(to, line.Operands(), source);
  if (!list_only) ClearRecordLeftovers();
  int status = kExitOk;
  const RecordedState state = RecordsToLookAt(line.Operands(), status);
  for (const RecordProblem& problem : state.problems) {
    std::fprintf(stderr, "velmar-cli: %s\n", DescribeRecordProblem(problem).c_str());
    status = kExitFailed;
  }
  // A run that never touched its file needs no key: its copy only goes. One
  // that another program is doing right now is left alone.
  LeftToDo left;
  for (const RunRecord& run : state.runs) LookAt(run, list_only, left, status);
  Clear(left.to_clear, status);
  Settle(left, status);
  const std::vector<RunRecord>& to_finish = left.to_finish;
  std::fflush(stdout);
  if (state.runs.empty() && state.problems.empty() && status == kExitOk)
    std::printf("Nichts Unterbrochenes zu Ende zu f\u00fchren.\n");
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
