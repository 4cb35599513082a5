#include "frontend/unfinished_runs.h"

#include <optional>
#include <vector>

#include "cipher/run_finish.h"
#include "cipher/run_signals.h"
#include "cipher/transform_report.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

namespace {

constexpr LPCSTR kCaption = "Ver- oder Entschlüsseln unterbrochen";

}  // namespace

std::string DescribeUnfinishedRun(const RunRecord& record, bool found, size_t more) {
  std::string text = "Das Ver- oder Entschlüsseln der Datei \"" + DisplayName(record.file) +
                     "\" wurde unterbrochen; die Datei ist erst teilweise ver- oder entschlüsselt.\n"
                     "Die Zwischendatei \"" +
                     DisplayName(record.intermediate) +
                     "\" enthält, was das Programm braucht, um es zu Ende zu führen.\n\n";
  text += found ? "Geben Sie den Schlüssel ein, mit dem die Datei ver- oder entschlüsselt wurde, und drücken Sie "
                  "\"Ok\"."
                : "Unter diesem Namen gibt es die Datei nicht mehr. Wenn Sie sie verschoben haben, geben Sie "
                  "ihren neuen Namen und den Schlüssel ein, mit dem sie ver- oder entschlüsselt wurde, und drücken "
                  "Sie \"Ok\".";
  if (more == 1)
    text +=
        "\n\nEine weitere Datei ist nicht zu Ende ver- oder entschlüsselt; das Programm nennt sie beim nächsten "
        "Start.";
  if (more > 1) {
    text += "\n\n" + std::to_string(more) +
            " weitere Dateien sind nicht zu Ende ver- oder entschlüsselt; das Programm nennt sie bei den nächsten "
            "Starts.";
  }
  return text;
}

void OfferUnfinishedRuns(HWND dialog) {
  std::vector<RunRecord> to_finish;
  for (const RunRecord& record : RecordedRuns()) {
    if (record.progress == RunProgress::Copying) {
      // Needs no key; a run that goes on keeps its lock and is left alone.
      const TransformResult cleared = FinishRun(record);
      if (cleared.signal != 0) RaiseRunSignal(cleared.signal);
    } else if (!RunGoesOn(record)) {
      to_finish.push_back(record);
    }
  }
  if (to_finish.empty()) return;
  const RunRecord& first = to_finish.front();
  // The record names the file as it was; the file is known by its identity.
  const std::optional<RunRecord> there = UnfinishedRunOf(first.file.c_str());
  const bool found = there && *there == first;
  if (found) SetDlgItemText(dialog, kFileNameField, first.file.c_str());
  MessageBox(dialog, DescribeUnfinishedRun(first, found, to_finish.size() - 1).c_str(), kCaption,
             MB_OK | MB_ICONINFORMATION);
  SetFocus(GetDlgItem(dialog, found ? kKeyField : kFileNameField));
}

std::string FinishingHint(const TransformResult& result) {
  if (!result.run_recorded) return "";
  return "\n\nMit demselben Schlüssel führt \"Ok\" das Ver- oder Entschlüsseln aus der Zwischendatei zu Ende.";
}
