// The words a failed run is reported in: German, UTF-8, today's spelling, a
// cause for every error number and the true state of the file and its copy.
#include "cipher/transform_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Builds a result by hand, so that a wording can be checked without staging the failure on disk.
// The defaults stand for a run that stopped before it wrote to the file and left no intermediate
// copy; a case about a later stop passes touched as true and the path of the copy kept.
TransformResult Failure(TransformStep step, int error, bool touched = false, std::string kept = "") {
  TransformResult result;
  result.failed_step = step;
  result.error = error;
  result.output_touched = touched;
  result.kept_intermediate = std::move(kept);
  return result;
}

// Each case pairs a result with fragments its text has to contain, so the rest of a sentence can
// be reworded without touching the test.
TEST(TransformReport, SaysWhatFailedWhyAndWhatIsLeft) {
  struct Case {
    TransformResult result;
    std::vector<std::string> says;
  };
  // The step alone does not decide the text. Changed appears twice: with the output untouched it
  // has to say that nothing was written, with the output touched and a copy kept it has to name
  // the copy and the command that resumes from it. An error of 0 means that no error number
  // belongs to the failure.
  const Case cases[] = {
      {Failure(TransformStep::OpenSource, EACCES),
       {"lässt sich nicht zum Lesen und Schreiben öffnen", "keine Berechtigung", "unverändert"}},
      {Failure(TransformStep::CheckFile, EISDIR), {"keine gewöhnliche Datei", "Verzeichnis"}},
      {Failure(TransformStep::CheckFile, ENAMETOOLONG), {"zu lang"}},
      {Failure(TransformStep::CreateIntermediate, EROFS), {"Im Verzeichnis \"/", "schreibgeschützt", "unverändert"}},
      {Failure(TransformStep::WriteIntermediate, 12345), {"unerwarteter Fehler"}},
      {Failure(TransformStep::Cancelled, 0), {"abgebrochen", "unverändert"}},
      {Failure(TransformStep::WriteOutput, ENOSPC, true, "/d/temp.dat"),
       {"kein Platz mehr", "erst teilweise ver- oder entschlüsselt", "\"/d/temp.dat\"", "zu Ende zu führen"}},
      {Failure(TransformStep::RemoveIntermediate, EBUSY, true, "/d/temp.dat"),
       {"vollständig ver- oder entschlüsselt", "\"/d/temp.dat\"", "selbst"}},
      {Failure(TransformStep::Locked, EAGAIN), {"schon ver- oder entschlüsselt", "unverändert"}},
      {Failure(TransformStep::Changed, 0),
       {"anderes Programm", "ersetzt, entfernt oder geändert", "nichts in sie geschrieben"}},
      {Failure(TransformStep::Changed, 0, true, "/d/temp.dat"),
       {"ersetzt", "\"/d/temp.dat\"", "löschen Sie sie nicht", "resume --to NEUE-DATEI \"/d/data.bin\"",
        "an Ort und Stelle"}},
      {Failure(TransformStep::Grew, 0, true, "/d/temp.dat"),
       {"verlängert", "vollständig ver- oder entschlüsselt", "\"/d/temp.dat\""}},
      {Failure(TransformStep::Interrupted, 0, true, "/d/temp.dat"),
       {"unterbrochen", "erst teilweise", "zu Ende zu führen"}},
      {Failure(TransformStep::WrongKey, 0, true, "/d/temp.dat"),
       {"passt nicht", "nichts verändert", "\"/d/temp.dat\""}},
      {Failure(TransformStep::IntermediateChanged, ENOENT), {"Zwischendatei", "fehlt", "nicht mehr zu Ende"}},
      {Failure(TransformStep::StateFile, 0), {"/velmar\"", "festhält", "nichts verändert"}},
      {Failure(TransformStep::NeverRewritten, 0),
       {"noch nicht verändert", "entfernt", "unverändert", "entschlüsseln Sie sie neu"}},
      {Failure(TransformStep::RecordRun, EACCES), {"/velmar\"", "festhalten", "keine Berechtigung", "unverändert"}},
      {Failure(TransformStep::Unfinished, 0), {"nicht abgeschlossen", "zu Ende geführt"}},
  };
  for (const Case& c : cases) {
    const std::string text = DescribeTransformFailure("/d/data.bin", c.result);
    SCOPED_TRACE(text);
    // rfind with position 0 can match at the start only, so this gives 0 when the text begins with
    // the heading and npos otherwise.
    EXPECT_EQ(text.rfind("Datei \"/d/data.bin\":\n", 0), 0u);
    for (const std::string& words : c.says) EXPECT_NE(text.find(words), std::string::npos) << words;
    // 12345 is the error number of the WriteIntermediate case above: an unknown number has to come
    // out as words, not as the number itself.
    for (const char* never : {"läßt", "Systemfehler", "Stufe", "12345"}) EXPECT_EQ(text.find(never), std::string::npos);
    EXPECT_EQ(DisplayName(text), text);  // valid UTF-8
  }
}

// One replacement character stands for one bad byte, not for one bad sequence: the five bytes of
// the last check give five of them.
TEST(TransformReport, NamesThatAreNoUtf8AreShownWithReplacementCharacters) {
  // The literal is split because a hex escape takes in all hex digits that follow it, and the c of
  // "cher" is one.
  EXPECT_EQ(DisplayName("B\xC3\xBC"
                        "cher"),
            "B\xC3\xBC"
            "cher");
  // The single byte FC starts no UTF-8 character, so it alone is replaced and the letters around
  // it stay.
  EXPECT_EQ(DisplayName("B\xFC"
                        "cher"),
            "B\xEF\xBF\xBD"
            "cher");
  // An overlong slash and a surrogate: each of their bytes starts no character.
  EXPECT_EQ(DisplayName("\xC0\xAF\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
