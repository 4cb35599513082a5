/*
 * Puts a failed transform or an unusable record into German sentences. DescribeTransformFailure
 * builds its text in order: the file's name, what failed (StepOf) with the cause in brackets
 * (ReasonOf), then the state of the file and of the intermediate file. File names go through
 * DisplayName, so stray bytes in them cannot spoil the UTF-8. The state directory is looked at
 * again while the text is made, so those words describe it as it is at the time of the report.
 */
#include "cipher/transform_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cipher/run_record.h"
#include "platform/kernel/file_identity.h"

namespace {

// The reason behind a failed call, in the user's words rather than the C
// library's English ones; a cause without words of its own is not shown as a
// bare number.
std::string ReasonOf(int error) {
  // An empty text for 0 tells DescribeTransformFailure to leave out the brackets, which is how
  // failures without a failed call, such as Changed or Interrupted, are worded.
  switch (error) {
    case 0:
      return "";
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case EROFS:
      return "das Dateisystem ist schreibgeschützt";
    case ENOSPC:
      return "kein Platz mehr auf dem Datenträger";
    case EDQUOT:
      return "das Speicherkontingent ist erschöpft";
    case EFBIG:
    case EOVERFLOW:
      return "die Datei ist zu groß";
    case EISDIR:
      return "der Name bezeichnet ein Verzeichnis";
    case ENOTDIR:
      return "ein Teil des Namens ist kein Verzeichnis";
    case ENOENT:
      return "nicht gefunden";
    case ENAMETOOLONG:
      return "der Name ist zu lang";
    case ELOOP:
      return "zu viele symbolische Verknüpfungen";
    case ENOMEM:
      return "nicht genug Arbeitsspeicher";
    case EMFILE:
    case ENFILE:
      return "zu viele offene Dateien";
    case EIO:
      return "Ein-/Ausgabefehler des Datenträgers";
    // CreateIntermediate passes this error when every name it may try is taken, hence the words
    // about a free name.
    case EEXIST:
      return "kein freier Name";
    // OpenAndLock notes Locked with this error, so it is worded as a lock and not as a call to be
    // tried again.
    case EAGAIN:
      return "die Datei ist gesperrt";
    case ETXTBSY:
    case EBUSY:
      return "die Datei ist in Gebrauch";
    case EINTR:
      return "unterbrochen";
    case ENXIO:
    case ENODEV:
      return "kein solches Gerät";
    case EBADF:
      return "kein offener Dateideskriptor";
    case ESTALE:
      return "die Datei ist auf dem Netzlaufwerk nicht mehr vorhanden";
    default:
      return "ein unerwarteter Fehler des Systems";
  }
}

// The directory part of a name, for a failure that names no directory of its own.
std::string DirectoryPart(const char* path) {
  // Works on the text alone: "/home/a/b.txt" gives "/home/a" and "/b.txt" gives "/". A name
  // without a slash lies in the current directory, which is shown by its full name, or as "." when
  // that cannot be found.
  const std::string name = path;
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return FullName(".").value_or(".");
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string Quoted(const std::string& name) { return "\"" + DisplayName(name) + "\""; }

// Why the state directory is not used, as the end of a sentence.
std::string WhyNotUsed(const std::string& directory) {
  FileIdentity identity;
  // The tests run from the plainest cause to the last one left, and the first that applies is
  // told. When the directory cannot even be looked at, errno gives the reason.
  if (!IdentityOfName(directory.c_str(), &identity)) return DescribeError(errno);
  // Asked before the directory test, so that a link is called a link and not merely something that
  // is no directory.
  if (S_ISLNK(identity.mode)) return "es ist eine symbolische Verknüpfung";
  if (!identity.IsDirectory()) return "es ist kein Verzeichnis";
  if (identity.owner != geteuid()) return "es gehört einem anderen Benutzer";
  // Reached by elimination: the name is a directory and belongs to this user. The mode bits
  // themselves are not tested here.
  return "es ist auch für andere beschreibbar; \"chmod go-w " + DisplayName(directory) + "\" behebt das";
}

// What failed, as the start of a sentence; its cause and full stop follow.
std::string StepOf(const char* path, const TransformResult& result) {
  // The texts carry no full stop, because the caller appends either one or the cause in brackets
  // with one.
  switch (result.failed_step) {
    case TransformStep::None:
    // DescribeTransformFailure words RemoveIntermediate itself and returns before it asks for
    // these words.
    case TransformStep::RemoveIntermediate:
      return "";
    case TransformStep::Allocate:
      return "Der Arbeitsspeicher reicht nicht aus";
    case TransformStep::CheckFile:
      // The error picks the sentence here, so the caller does not repeat it as a cause. EISDIR is
      // the exception: it gets the general sentence, and the caller adds in brackets that the name
      // is a directory.
      switch (result.error) {
        case ENOENT:
          return "Die Datei gibt es nicht";
        case ENAMETOOLONG:
          return "Der Name der Datei ist zu lang";
        default:
          return "Das ist keine gewöhnliche Datei";
      }
    case TransformStep::OpenSource:
      return "Die Datei lässt sich nicht zum Lesen und Schreiben öffnen";
    // Names the directory the run tried, when it is known. It can differ from the one in `path`,
    // since the run works with the file's full name; DirectoryPart serves only when the result
    // names none.
    case TransformStep::CreateIntermediate:
      return "Im Verzeichnis " +
             Quoted(result.intermediate_directory.empty() ? DirectoryPart(path) : result.intermediate_directory) +
             " der Datei lässt sich die Zwischendatei nicht anlegen";
    case TransformStep::ReadSource:
      return "Die Datei lässt sich nicht lesen";
    case TransformStep::WriteIntermediate:
      return "Die Zwischendatei lässt sich nicht schreiben";
    case TransformStep::OpenOutput:
      return "Die Datei lässt sich nicht zum Schreiben öffnen";
    case TransformStep::ReadIntermediate:
      return "Die Zwischendatei lässt sich nicht lesen";
    case TransformStep::WriteOutput:
      return "Die Datei lässt sich nicht schreiben";
    case TransformStep::SyncOutput:
      return "Die Datei lässt sich nicht sicher auf den Datenträger schreiben";
    case TransformStep::Cancelled:
      return "Das Ver- oder Entschlüsseln wurde abgebrochen";
    case TransformStep::Locked:
      return "Die Datei wird gerade schon ver- oder entschlüsselt, von diesem oder einem anderen Programm";
    case TransformStep::Unfinished:
      return "Ein früheres Ver- oder Entschlüsseln dieser Datei wurde nicht abgeschlossen (Eintrag " +
             Quoted(result.record) + "); es muss erst zu Ende geführt werden";
    case TransformStep::RecordRun:
      // When the directory itself is refused, WhyNotUsed gives the cause, and
      // DescribeTransformFailure drops the error's own words. Otherwise the general sentence
      // follows and the error is added to it.
      if (StateDirectoryProblem()) {
        return "Das Verzeichnis " + Quoted(RunRecordDirectory()) +
               ", in dem das Programm festhält, wie weit es mit einer Datei ist, wird nicht verwendet: " +
               WhyNotUsed(RunRecordDirectory());
      }
      return "Im Verzeichnis " + Quoted(RunRecordDirectory()) +
             " lässt sich nicht festhalten, wie weit das Programm mit der Datei ist";
    case TransformStep::Changed:
      return "Ein anderes Programm hat die Datei während des Ver- oder Entschlüsselns ersetzt, entfernt oder geändert";
    case TransformStep::ReadBack:
      return "Die Datei lässt sich nach dem Schreiben zur Prüfung nicht zurücklesen";
    case TransformStep::Intermediate:
      // LookAtRecords leaves the recorded file empty when a record gives the same file as both its
      // file and its intermediate file; the usual sentence would then call the file a copy of
      // itself.
      if (result.recorded_file.empty())
        return "Der Eintrag " + Quoted(result.record) + " nennt die Datei selbst als ihre Zwischendatei";
      return "Die Datei ist die Zwischendatei, die beim Ver- oder Entschlüsseln der Datei " +
             Quoted(result.recorded_file) + " entstand (Eintrag " + Quoted(result.record) +
             "), und wird selbst weder ver- noch entschlüsselt";
    case TransformStep::RecordUnusable:
      return "Ein Eintrag eines früheren Ver- oder Entschlüsselns dieser Datei (" + Quoted(result.record) +
             ") lässt sich nicht verwenden; solange er besteht, wird die Datei weder ver- noch entschlüsselt";
    case TransformStep::Interrupted:
      return "Das Ver- oder Entschlüsseln wurde unterbrochen";
    case TransformStep::Grew:
      return "Ein anderes Programm hat die Datei während des Ver- oder Entschlüsselns verlängert";
    case TransformStep::WrongKey:
      return "Der Schlüssel passt nicht zu dem, was das unterbrochene Ver- oder Entschlüsseln hinterlassen hat";
    case TransformStep::IntermediateChanged:
      return "Die Zwischendatei " + Quoted(result.intermediate) +
             " des unterbrochenen Ver- oder Entschlüsselns fehlt oder ist nicht mehr so, wie es sie hinterlassen hat";
    case TransformStep::NeverRewritten:
      return "Das unterbrochene Ver- oder Entschlüsseln hatte die Datei noch nicht verändert";
    case TransformStep::StateFile:
      return "Die Datei liegt im Verzeichnis " + Quoted(RunRecordDirectory()) +
             ", in dem das Programm unterbrochenes Ver- und Entschlüsseln festhält, und wird nicht ver- oder "
             "entschlüsselt";
  }
  // With no default above, a compiler that checks switches over enums can point out a new step
  // that has no words. This line serves only a value without a case.
  return "";
}

// The length of the UTF-8 character at the start of `text`, 0 when none starts there.
size_t CharacterLength(const unsigned char* text, size_t left) {
  // Needs `left` to be at least 1; the loop in DisplayName sees to that.
  const unsigned char lead = text[0];
  size_t length;
  unsigned min;
  if (lead < 0x80) return 1;
  // The ranges leave out lead bytes that cannot start a valid character: 0x80 to 0xBF only
  // continue one, 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 on would lie
  // beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    // The smallest code point that needs this many bytes; anything below it is an overlong form,
    // refused at the end.
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else
    return 0;
  // A character cut off at the end of the name counts as none, and the loop below never reads past
  // the name.
  if (left < length) return 0;
  // The shift leaves the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // For C3 A4 the lead gives 3, and 3 << 6 with 0x24 gives 0xE4, the letter ä.
  unsigned code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((text[k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (text[k] & 0x3F);
  }
  // Refuses what has the right shape but is no character: E0 80 80 decodes to 0, below 0x800; ED
  // A0 80 to the surrogate 0xD800; F4 90 80 80 to 0x110000.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string DescribeError(int error) { return ReasonOf(error); }

std::string DescribeNotAFile(NameKind kind) {
  // Every kind but Directory gets the second wording, Missing and RegularFile included, so the
  // caller must have dealt with those two before.
  return kind == NameKind::Directory ? "ein Verzeichnis, keine Datei"
                                     : "keine gewöhnliche Datei (eine FIFO, ein Gerät oder ein Socket)";
}

std::string DisplayName(const std::string& name) {
  std::string text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  for (size_t at = 0; at < name.size();) {
    const size_t length = CharacterLength(bytes + at, name.size() - at);
    if (length == 0) {
      // U+FFFD in UTF-8. Only one byte is skipped, so a valid character right after a bad byte is
      // still found; the first two bytes of a cut three-byte character become two replacement
      // characters.
      text += "\xEF\xBF\xBD";
      ++at;
    } else {
      text.append(name, at, length);
      at += length;
    }
  }
  return text;
}

std::string DescribeTransformFailure(const char* path, const TransformResult& result) {
  std::string text = "Datei \"" + DisplayName(path) + "\":\n";
  // The step's words already say what these causes would.
  const bool said = (result.failed_step == TransformStep::CheckFile && result.error != EISDIR) ||
                    (result.failed_step == TransformStep::RecordRun && StateDirectoryProblem());
  const std::string reason = said ? "" : ReasonOf(result.error);
  // Ends the sentence that StepOf began. A failed write with ENOSPC reads "Die Zwischendatei lässt
  // sich nicht schreiben (kein Platz mehr auf dem Datenträger)."; with no reason, only the full
  // stop follows.
  const std::string because = reason.empty() ? "." : " (" + reason + ").";
  // Empty when the run kept no intermediate file; the tests below rely on that to choose their
  // wording.
  const std::string kept = DisplayName(result.kept_intermediate);
  // Fail keeps the first failure, so this step is reported only when nothing before it went wrong.
  // That is why the text may call the file complete, and why it must not reach the general ending
  // below.
  if (result.failed_step == TransformStep::RemoveIntermediate) {
    // The file itself is done; only the intermediate file is left behind.
    text += "Die Datei ist vollständig ver- oder entschlüsselt, aber die Zwischendatei \"" + kept +
            "\" lässt sich nicht löschen" + because +
            "\nSie enthält Ihre Daten in einer Zwischenform und wird nicht mehr gebraucht: "
            "löschen Sie sie bitte selbst.";
    return text;
  }
  text += StepOf(path, result) + because;
  // Cases that return have said everything about the file's state. Those that break, and the steps
  // without a case, go on to the general ending after the switch.
  switch (result.failed_step) {
    case TransformStep::Grew:
      text +=
          "\nWas sie vorher enthielt, ist vollständig ver- oder entschlüsselt, was das andere Programm "
          "angefügt hat, nicht.";
      // RemoveCopyUnlessNeeded keeps the copy of a run that ended with Grew, so the user is told
      // that it is no longer needed.
      if (!kept.empty()) {
        text += " Die Zwischendatei \"" + kept +
                "\" enthält Ihre Daten in einer Zwischenform und wird nicht mehr gebraucht.";
      }
      return text;
    case TransformStep::WrongKey:
      text += "\nEs wurde nichts verändert. Die Zwischendatei \"" + kept +
              "\" bleibt, bis das Ver- oder Entschlüsseln mit dem richtigen Schlüssel zu Ende geführt ist.";
      return text;
    case TransformStep::Changed:
    case TransformStep::ReadBack:
      // These two steps can fail before the rewrite or after it: OpenOutput notes Changed before a
      // byte is written, CheckReadBack notes either one afterwards. Only output_touched tells the
      // cases apart.
      if (!result.output_touched) {
        text += "\nEs wurde nichts in sie geschrieben.";
        return text;
      }
      if (!kept.empty()) {
        text += "\nDie Zwischendatei \"" + kept +
                "\" enthält Ihre Daten, wie die Datei sie vorher hielt, in einer Zwischenform; "
                "sie bleibt mit dem Eintrag " +
                Quoted(result.record) + " erhalten, damit nichts verloren geht: löschen Sie sie nicht.";
        // Where another file took the name, or the file was cut, the run
        // cannot be finished in place: only a new file gets the data back.
        if (result.failed_step == TransformStep::Changed)
          text +=
              " Liegt unter dem Namen inzwischen eine andere Datei oder wurde die Datei gekürzt, schreiben Sie "
              "Ihre Daten mit velmar-cli resume --to NEUE-DATEI \"" +
              DisplayName(path) +
              "\" aus der Zwischendatei fertig ver- oder entschlüsselt in eine neue Datei; sonst führt "
              "\"velmar-cli resume\" sie an Ort und Stelle zu Ende.";
        return text;
      }
      // Written to, but without a copy to point to: the general ending then says that the file is
      // only partly transformed.
      break;
    case TransformStep::NeverRewritten:
      text +=
          "\nSeine Zwischendatei und sein Eintrag sind entfernt. Die Datei ist unverändert; ver- oder "
          "entschlüsseln Sie sie neu, wenn Sie das wollen.";
      return text;
    case TransformStep::IntermediateChanged:
      text +=
          "\nDas Ver- oder Entschlüsseln lässt sich nicht mehr zu Ende führen. Es wurde nichts verändert, und der "
          "Eintrag " +
          Quoted(result.record) + " bleibt; \"velmar-cli resume --forget\" löst ihn.";
      return text;
    case TransformStep::Intermediate:
    case TransformStep::RecordUnusable:
    case TransformStep::StateFile:
      text += "\nEs wurde nichts verändert.";
      if (result.failed_step == TransformStep::RecordUnusable)
        text += " \"velmar-cli resume --list\" sagt, was mit ihm ist; \"velmar-cli resume --forget\" löst ihn.";
      return text;
    case TransformStep::Cancelled:
      // A recorded run here means that finishing an earlier run was given up, so the file must not
      // be called unchanged as the general ending would. A cancelled new run without a record goes
      // on to that ending.
      if (result.run_recorded) {
        text +=
            "\nEs wurde nichts verändert. Das frühere Ver- oder Entschlüsseln ist weiterhin nicht abgeschlossen; die "
            "Zwischendatei \"" +
            kept + "\" bleibt.";
        return text;
      }
      break;
    default:
      break;
  }
  // Tested before the copy is: a copy may be there in both cases, but only for a file already
  // written to is it needed to finish the run, and only then is the user warned not to delete it.
  if (result.output_touched) {
    text += "\nDie Datei ist erst teilweise ver- oder entschlüsselt.";
    if (!kept.empty()) {
      text += " Die Zwischendatei \"" + kept +
              "\" enthält, was das Programm braucht, um das Ver- oder Entschlüsseln mit demselben Schlüssel zu "
              "Ende zu führen: löschen Sie sie nicht.";
    }
  } else if (!kept.empty()) {
    text += "\nIhre Daten liegen, mit dem Schlüssel vorbehandelt, in der Zwischendatei \"" + kept + "\".";
  } else {
    text += "\nDie Datei ist unverändert.";
  }
  return text;
}

std::string DescribeRecordProblem(const RecordProblem& problem) {
  const std::string record = Quoted(problem.record);
  std::string text;
  // Each case but the first supplies just the start of the text; the sentences after the switch
  // are common to them.
  switch (problem.trouble) {
    // Returns at once, because the problem names the directory here and not a single record, so
    // the advice to forget a record does not fit.
    case RecordTrouble::UnsafeDirectory:
      return "Das Verzeichnis " + record +
             ", in dem das Programm unterbrochenes Ver- und Entschlüsseln festhält, wird nicht verwendet: " +
             WhyNotUsed(problem.record) +
             ". Nichts darin wird angerührt, und keine Datei wird ver- oder entschlüsselt, bis das behoben ist.";
    case RecordTrouble::UnsafeRecord:
      text = "Der Eintrag " + record +
             " gehört nicht Ihnen allein (er gehört einem anderen Benutzer, ist auch für andere beschreibbar "
             "oder ist keine gewöhnliche Datei)";
      break;
    case RecordTrouble::Unreadable:
      text = "Der Eintrag " + record + " lässt sich nicht lesen (" + ReasonOf(problem.error) + ")";
      break;
    case RecordTrouble::Damaged:
      text = "Der Eintrag " + record + " ist beschädigt oder stammt nicht von diesem Programm";
      break;
    case RecordTrouble::OlderForm:
      text = "Der Eintrag " + record +
             " stammt von einer älteren Version des Programms und nennt nicht, woran sich seine Dateien "
             "sicher erkennen lassen";
      break;
  }
  text += "; er wird nicht verwendet, und nichts, was er nennt, wird angerührt.";
  if (!problem.file.empty()) text += " Er nennt die Datei " + Quoted(problem.file);
  // Continues the sentence about the file or starts its own. With both names the text reads "Er
  // nennt die Datei A und die Zwischendatei B."; with the second alone, "Er nennt die
  // Zwischendatei B."; with neither, the sentence and its full stop are left out.
  if (!problem.intermediate.empty())
    text +=
        std::string(problem.file.empty() ? " Er nennt" : " und") + " die Zwischendatei " + Quoted(problem.intermediate);
  if (!problem.file.empty() || !problem.intermediate.empty()) text += ".";
  return text + " \"velmar-cli resume --forget " + DisplayName(problem.record) + "\" löst ihn.";
}
