/*
 * Builds the German text for a transform that did not complete. The failed step gives the start of
 * the sentence, the error number gives a reason in brackets, and the kept copy together with
 * output_touched decides what is said about the state of the file. A copy that could not be
 * deleted gets a message of its own, because there the file itself is finished.
 */
#include "frontend/transform_failure.h"

#include <cerrno>

namespace {

// The reason behind a failed call, in the user's words rather than the C
// library's English ones.
std::string ReasonOf(int error) {
  switch (error) {
    // Zero stands for no system error; the empty reason makes DescribeTransformFailure close the
    // sentence with a bare full stop.
    case 0: return "";
    case EACCES:
    case EPERM: return "keine Berechtigung";
    case EROFS: return "das Dateisystem ist schreibgesch\xFCtzt";
    case ENOSPC: return "kein Platz mehr auf dem Datentr\xE4ger";
#ifdef EDQUOT
    case EDQUOT: return "das Speicherkontingent ist ersch\xF6pft";
#endif
    case EISDIR: return "der Name bezeichnet ein Verzeichnis";
    case ENOENT: return "nicht gefunden";
    case ENOMEM: return "nicht genug Speicher";
    case EIO: return "Ein-/Ausgabefehler";
    case EEXIST: return "kein freier Name";
    case ETXTBSY:
    case EBUSY: return "die Datei ist in Gebrauch";
    default: return "Systemfehler " + std::to_string(error);
  }
}

// What failed, as the start of a sentence; its cause and full stop follow.
const char* StepOf(TransformStep step) {
  switch (step) {
    // RemoveIntermediate needs no words here, since DescribeTransformFailure returns before it
    // asks for them.
    case TransformStep::None:
    case TransformStep::RemoveIntermediate: return "";
    case TransformStep::Allocate: return "Der Arbeitsspeicher reicht nicht aus";
    case TransformStep::CheckFile: return "Das ist keine gew\xF6hnliche Datei";
    // The literal is split after \xF6 because a hex escape swallows every hex digit that follows,
    // and the f of "ffnen" is one.
    case TransformStep::OpenSource: return "Die Datei l\xE4\xDFt sich nicht zum Lesen und Schreiben \xF6" "ffnen";
    case TransformStep::CreateIntermediate:
      return "Die Zwischendatei l\xE4\xDFt sich im aktuellen Verzeichnis nicht anlegen";
    case TransformStep::ReadSource: return "Die Datei l\xE4\xDFt sich nicht lesen";
    case TransformStep::WriteIntermediate: return "Die Zwischendatei l\xE4\xDFt sich nicht schreiben";
    case TransformStep::OpenOutput: return "Die Datei l\xE4\xDFt sich nicht zum Schreiben \xF6" "ffnen";
    case TransformStep::ReadIntermediate: return "Die Zwischendatei l\xE4\xDFt sich nicht lesen";
    case TransformStep::WriteOutput: return "Die Datei l\xE4\xDFt sich nicht schreiben";
    case TransformStep::SyncOutput: return "Die Datei l\xE4\xDFt sich nicht sicher auf den Datentr\xE4ger schreiben";
  }
  return "";
}

}  // namespace

std::string DescribeTransformFailure(const char* path, const TransformResult& result) {
  std::string text = "Datei \"";
  text += path;
  text += "\":\n";
  const std::string reason = ReasonOf(result.error);
  // EIO at ReadSource, for example, ends the sentence with " (Ein-/Ausgabefehler)."; error 0 ends
  // it with "." alone.
  const std::string because = reason.empty() ? "." : " (" + reason + ").";
  const std::string kept = result.kept_intermediate;
  if (result.failed_step == TransformStep::RemoveIntermediate) {
    // The file itself is done; only the copy of its data is left behind.
    text += "Die Datei ist vollst\xE4ndig umgewandelt, aber die Zwischendatei \"" + kept +
            "\" l\xE4\xDFt sich nicht l\xF6schen" + because +
            "\nSie enth\xE4lt Ihre Daten: l\xF6schen Sie sie bitte selbst.";
    return text;
  }
  text += StepOf(result.failed_step) + because;
  // The file is called unchanged only when no copy is kept and the output was not touched; a kept
  // copy is named in either case.
  if (!kept.empty()) {
    text += result.output_touched
                ? "\nDie Datei ist nur teilweise umgewandelt. Ihr vollst\xE4ndiger Inhalt nach der ersten Stufe liegt in \""
                : "\nEine Kopie ihres Inhalts liegt in \"";
    text += kept + "\".";
  } else if (!result.output_touched) {
    text += "\nDie Datei ist unver\xE4ndert.";
  }
  return text;
}
