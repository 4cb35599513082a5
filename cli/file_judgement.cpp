#include "cli/file_judgement.h"

#include "cipher/run_finish.h"
#include "cipher/transform_report.h"

namespace {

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

}  // namespace

bool RunOnTheFile(const char* path, const std::string& shown, FileReport& report) {
  const std::optional<RunRecord> record = UnfinishedRunOf(path);
  if (!record) return false;
  if (RunGoesOn(*record)) {
    report.Failed(shown, "wird gerade umgewandelt, von diesem oder einem anderen Programm");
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
  report.Failed(shown, "\u00fcbersprungen, " + wrong + "; mit --force wird sie trotzdem umgewandelt.");
  return false;
}

std::string DoneWords(Direction direction, const Plausibility& p) {
  std::string done = direction == Direction::Encipher ? "verschl\u00fcsselt" : "entschl\u00fcsselt";
  if (p.verdict == Verdict::EncipheredWithKey) done += " (" + p.plain_type + ")";
  return done;
}

// The shared report names the file on a line of its own, which the file's
// line does already.
std::string FailureWords(const char* file, const TransformResult& result) {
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
