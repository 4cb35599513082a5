#include "cli/file_judgement.h"

#include "cipher/run_finish.h"
#include "cipher/transform_report.h"

namespace {

// " (ein PDF-Dokument)" for a kind with a German name; nothing otherwise,
// for libmagic's own descriptions are English.
std::string KindOf(const Plausibility& p, const char* before = "") {
  return p.plain_name.empty() ? "" : " (" + std::string(before) + p.plain_name + ")";
}

// Why a file is skipped, or empty when it may be transformed.
std::string LooksWrong(Direction direction, const Plausibility& p) {
  if (direction == Direction::Encipher) {
    if (p.verdict == Verdict::EncipheredWithKey)
      return "sie sieht schon mit diesem Schl\u00fcssel verschl\u00fcsselt aus" + KindOf(p, "entschl\u00fcsselt: ");
    return "";
  }
  if (p.verdict == Verdict::Plain) return "sie sieht unverschl\u00fcsselt aus" + KindOf(p);
  if (p.verdict == Verdict::UnrecognisedEitherWay)
    return "sie ergibt auch entschl\u00fcsselt keinen bekannten Dateityp (ein falscher Schl\u00fcssel?)";
  return "";
}

}  // namespace

bool RunOnTheFile(const char* path, const std::string& shown, FileReport& report) {
  if (const std::optional<RunRecord> owner = RunWhoseCopyIs(path)) {
    TransformResult refused;
    refused.failed_step = TransformStep::Intermediate;
    refused.record = owner->record;
    // A record that names its file as its own copy says so.
    if (!owner->intermediate_identity.SameFile(owner->identity)) refused.recorded_file = owner->file;
    report.Failed(shown, FailureWords(path, refused));
    return true;
  }
  const std::optional<RunRecord> record = UnfinishedRunOf(path);
  if (!record) return false;
  if (RunGoesOn(*record)) {
    report.Failed(shown, "wird gerade ver- oder entschl\u00fcsselt, von diesem oder einem anderen Programm");
    return true;
  }
  if (record->progress != RunProgress::Rewriting) return false;
  TransformResult unfinished;
  unfinished.failed_step = TransformStep::Unfinished;
  unfinished.record = record->record;
  report.Failed(shown, FailureWords(path, unfinished));
  return true;
}

bool LooksRight(const TransformRequest& request, const Plausibility& p, const std::string& shown, FileReport& report) {
  const std::string wrong = LooksWrong(request.direction, p);
  if (wrong.empty() || request.force) return true;
  report.Failed(shown, "\u00fcbersprungen, " + wrong + "; mit --force wird sie trotzdem " +
                           (request.direction == Direction::Encipher ? "verschl\u00fcsselt." : "entschl\u00fcsselt."));
  return false;
}

std::string DoneWords(Direction direction, const Plausibility& p) {
  std::string done = direction == Direction::Encipher ? "verschl\u00fcsselt" : "entschl\u00fcsselt";
  if (p.verdict == Verdict::EncipheredWithKey) done += KindOf(p);
  return done;
}

// The shared report names the file on a line of its own, which the file's
// line does already; the rest becomes part of that line, and the names in it
// (of an intermediate file, a record) are shown with their control
// characters masked, as the line shows the file's.
std::string FailureWords(const char* file, const TransformResult& result) {
  std::string report = DescribeTransformFailure(file, result);
  // Not up to the first line break: a name may hold one.
  const std::string named = "Datei \"" + DisplayName(file) + "\":\n";
  if (report.starts_with(named)) report.erase(0, named.size());
  for (char& c : report) {
    if (c == '\n') {
      c = ' ';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  // A run whose file another program replaced says itself how it goes on.
  if (result.failed_step == TransformStep::Unfinished ||
      (result.run_recorded && result.failed_step != TransformStep::Changed))
    report += " \"velmar-cli resume\" f\u00fchrt das Ver- oder Entschl\u00fcsseln mit ihrem Schl\u00fcssel zu Ende.";
  return (result.failed_step == TransformStep::RemoveIntermediate ? "fertig, mit einem Rest: " : "fehlgeschlagen: ") +
         report;
}
