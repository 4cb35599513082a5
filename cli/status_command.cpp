// velmar-cli status: what each file looks like, with the key enciphered or
// plain; without a key only whether it is a known type.
#include <cstdio>
#include <string>

#include "analysis/plausibility.h"
#include "cipher/keystream.h"
#include "cipher/transform_report.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/key_input.h"
#include "cli/key_options.h"
#include "platform/kernel/file_calls.h"

namespace {

// Prints one verdict per named file. RunStatus turns the options into a KeySource, reads and loads
// the key if a source was given, then sends each name through NotAFile and, if that lets it pass,
// through WithKey or WithoutKey. These give the German words and set a `readable` flag, from which
// RunStatus derives the exit status. The key has to be loaded before the loop, for WithKey hands
// on nothing but the file name.
constexpr const char* kHelp =
    "Aufruf: velmar-cli status [--key-file DATEI | --key-fd N | --ask-key] DATEI...\n"
    "Sagt f\u00fcr jede DATEI, ob sie mit dem Schl\u00fcssel verschl\u00fcsselt oder unverschl\u00fcsselt aussieht,\n"
    "mit ihrem Dateityp. Ohne Schl\u00fcssel nur, ob sie wie ein bekannter Dateityp aussieht.\n"
    "Keine Datei wird ver\u00e4ndert.\n";

// 512 lies above every character value, so it cannot be taken for a short option's letter;
// --ask-key has no short form.
constexpr int kAskKeyOption = 0x200;
constexpr option kOptions[] = {
    kKeyFileEntry, kKeyFdEntry, {"ask-key", no_argument, nullptr, kAskKeyOption}, kHelpEntry, kEndOfOptions,
};

// " (PDF-Dokument)" for a kind with a German name; nothing otherwise, for
// libmagic's own descriptions are English.
std::string KindOf(const std::string& german_name) { return german_name.empty() ? "" : " (" + german_name + ")"; }

std::string Unreadable(int error) {
  return std::string("l\u00e4sst sich nicht lesen") + (error != 0 ? " (" + DescribeError(error) + ")" : "");
}

// A FIFO, a device, a socket or a directory is no file to look at; a FIFO
// without a writer would hold the reading forever.
bool NotAFile(const char* file, bool& readable) {
  // A missing name is let through: WithKey or WithoutKey then sets `readable` anew from its own
  // look at it.
  const NameKind kind = KindOfName(file);
  readable = kind == NameKind::RegularFile || kind == NameKind::Missing;
  return !readable;
}

std::string NotAFileWords(const char* file) { return DescribeNotAFile(KindOfName(file)) + "; nichts wurde gelesen"; }

// With the key: one of the four verdicts, with the plain form's type.
std::string WithKey(const char* file, bool& readable) {
  const Plausibility p = CheckPlausibility(file);
  readable = p.error == 0;
  if (!readable) return Unreadable(p.error);
  switch (p.verdict) {
    case Verdict::EncipheredWithKey:
      return "mit diesem Schl\u00fcssel verschl\u00fcsselt" + KindOf(p.plain_name);
    case Verdict::Plain:
      return "unverschl\u00fcsselt" + KindOf(p.plain_name);
    case Verdict::UnrecognisedEitherWay:
      return "weder so noch entschl\u00fcsselt ein bekannter Dateityp (ein anderer Schl\u00fcssel oder ein "
             "unbekannter Typ)";
    case Verdict::CannotTell:
      return "nicht zu entscheiden" + KindOf(p.plain_name);
  }
  return "";
}

std::string WithoutKey(const char* file, bool& readable) {
  const FileLook look = LookAtFile(file);
  // A look that failed without an error number counts as undecided, not as a failure: error 0
  // gives "nicht zu entscheiden" and leaves the exit status good, while EACCES gives the words of
  // Unreadable and fails the call.
  readable = look.readable || look.error == 0;
  if (!look.readable) return look.error != 0 ? Unreadable(look.error) : "nicht zu entscheiden";
  if (look.known) return "ein bekannter Dateityp" + KindOf(look.german_name) + ", also wohl unverschl\u00fcsselt";
  return "kein bekannter Dateityp, vielleicht verschl\u00fcsselt";
}

}  // namespace

int RunStatus(int argc, char** argv) {
  KeySource source;
  CommandLine line(argc, argv, "h", kOptions);
  for (int code; (code = NextOption(line, source)) != -1;) {
    switch (code) {
      case kAskKeyOption:
        // Catches a repeated --ask-key as well: the first sets Terminal, the second finds the
        // source no longer None.
        if (source.from != KeySource::From::None)
          return UsageError(argv[0], "nur eine von --key-file, --key-fd und --ask-key");
        source.from = KeySource::From::Terminal;
        break;
      case kHelpOption:
        PrintHelp(kHelp, {kKeyFileHelp,
                          kKeyFdHelp,
                          {"--ask-key", "den Schl\u00fcssel am Terminal ohne Anzeige erfragen"},
                          {"--help", "diese Hilfe"}});
        return kExitOk;
      default:
        return kExitUsage;
    }
  }
  const std::vector<const char*> files = line.Operands();
  if (files.empty()) return UsageError(argv[0], "keine Datei angegeben");

  HeldKey key;
  const bool with_key = source.from != KeySource::From::None;
  // decrypt passes false here too; crypt, whose help says the key is asked twice, passes true.
  if (with_key && !ReadKey(source, false, key)) return kExitFailed;
  if (with_key) key.Load();

  int status = kExitOk;
  for (const char* file : files) {
    bool readable = true;
    // NotAFile has to come first: just one branch is evaluated, so a name it refuses never reaches
    // the functions that read.
    const std::string said = NotAFile(file, readable) ? NotAFileWords(file)
                             : with_key               ? WithKey(file, readable)
                                                      : WithoutKey(file, readable);
    std::printf("%s: %s\n", Shown(file).c_str(), said.c_str());
    // One unreadable file fails the whole call, yet the rest are still looked at, and a later good
    // one does not reset the status.
    if (!readable) status = kExitFailed;
  }
  std::fflush(stdout);
  // The only return after key.Load() lies below this, so a new early return from the loop would
  // need the wipe as well.
  WipeKeyState();
  return status;
}
