// velmar-cli crypt and decrypt: the options, what they ask for, and the
// files gathered and checked before the key is asked and any is transformed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cipher/keystream.h"
#include "cipher/transform_report.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/file_list.h"
#include "cli/key_input.h"
#include "cli/key_options.h"
#include "cli/transform_modes.h"
#include "cli/transform_request.h"
#include "cli/transformed_copy.h"

namespace {

// Crypt and decrypt run through the same code and differ in the Direction they pass to
// RunTransform. It collects the options in a TransformRequest and a KeySource, lets CheckWhereTo
// reject contradictions and settle whether the output is standard output, and hands both to
// Transform. That reads the key and picks one of three modes: standard output, copies or in place.
// A FileReport gathers what became of the files and supplies the exit status once a mode has run.
constexpr const char* kCryptText =
    "Aufruf: velmar-cli crypt [OPTIONEN] DATEI...\n"
    "        velmar-cli crypt [OPTIONEN] -o VERZEICHNIS DATEI...\n"
    "        velmar-cli crypt [OPTIONEN] --stdout DATEI | -\n"
    "Verschl\u00fcsselt jede DATEI genau wie das Programm velmar: an Ort und Stelle, kleine Dateien\n"
    "gruppenweise und jede so sicher, als w\u00e4re sie allein;\n"
    "mit -o als Kopie in VERZEICHNIS, mit --stdout auf die Standardausgabe (\"-\" liest die\n"
    "Standardeingabe). Kopie und Standardausgabe lassen die Datei, wie sie ist.\n"
    "Der Schl\u00fcssel wird am Terminal ohne Anzeige zweimal erfragt oder aus der ersten Zeile der\n"
    "Schl\u00fcsseldatei oder des Dateideskriptors gelesen (UTF-8, h\u00f6chstens 19 Zeichen z\u00e4hlen).\n"
    "Eine Datei, die schon mit diesem Schl\u00fcssel verschl\u00fcsselt aussieht, wird \u00fcbersprungen.\n"
    "Jede Datei wird einmal verschl\u00fcsselt, auch wenn mehrere Namen sie nennen.\n";

constexpr const char* kDecryptText =
    "Aufruf: velmar-cli decrypt [OPTIONEN] DATEI...\n"
    "        velmar-cli decrypt [OPTIONEN] -o VERZEICHNIS DATEI...\n"
    "        velmar-cli decrypt [OPTIONEN] --stdout DATEI | -\n"
    "Entschl\u00fcsselt jede DATEI genau wie das Programm velmar: an Ort und Stelle, kleine Dateien\n"
    "gruppenweise und jede so sicher, als w\u00e4re sie allein;\n"
    "mit -o als Kopie in VERZEICHNIS, mit --stdout auf die Standardausgabe (\"-\" liest die\n"
    "Standardeingabe). Kopie und Standardausgabe lassen die Datei, wie sie ist, auch auf einer CD.\n"
    "Der Schl\u00fcssel wird am Terminal ohne Anzeige erfragt oder aus der ersten Zeile der\n"
    "Schl\u00fcsseldatei oder des Dateideskriptors gelesen (UTF-8, h\u00f6chstens 19 Zeichen z\u00e4hlen).\n"
    "Eine Datei, die unverschl\u00fcsselt aussieht oder auch entschl\u00fcsselt keinen bekannten Dateityp\n"
    "ergibt (ein falscher Schl\u00fcssel?), wird \u00fcbersprungen.\n"
    "Jede Datei wird einmal entschl\u00fcsselt, auch wenn mehrere Namen sie nennen.\n";

constexpr const char* kExamples =
    "Beispiele:\n"
    "  velmar-cli decrypt -r -o ~/briefe /media/cdrom/briefe   ein Archiv von CD nach ~/briefe/briefe/\n"
    "  velmar-cli decrypt --stdout brief.txt | less            einen Brief lesen, ohne ihn zu \u00e4ndern\n"
    "  velmar-cli crypt - < brief.txt > brief.vel              als Filter\n";

// Above every character value, so it cannot clash with the letters that the other entries return;
// --force has only its long form.
constexpr int kForceOption = 0x200;
// Each long form returns the letter of its short form, so one case in RunTransform serves both. A
// new short form also has to go into the letter string given to CommandLine there.
constexpr option kOptions[] = {
    kKeyFileEntry,
    kKeyFdEntry,
    {"output-dir", required_argument, nullptr, 'o'},
    {"stdout", no_argument, nullptr, 'c'},
    {"recursive", no_argument, nullptr, 'r'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"force", no_argument, nullptr, kForceOption},
    kHelpEntry,
    kEndOfOptions,
};

void PrintTransformHelp(Direction direction) {
  PrintHelp(direction == Direction::Encipher ? kCryptText : kDecryptText,
            {
                {"-o, --output-dir VERZEICHNIS", "Kopien in VERZEICHNIS schreiben; die Dateien bleiben, wie sie sind"},
                {"-c, --stdout", "auf die Standardausgabe schreiben (eine DATEI, oder \"-\")"},
                {"-r, --recursive",
                 "auch die Dateien in Verzeichnissen (symbolischen Verkn\u00fcpfungen darin nicht folgen)"},
                {"-q, --quiet", "nur sagen, was nicht gelang"},
                {"-v, --verbose", "auch sagen, was in Verzeichnissen \u00fcbergangen wurde"},
                kKeyFileHelp,
                kKeyFdHelp,
                {"--force", "auch Dateien nehmen, die falsch gew\u00e4hlt aussehen"},
                {"-h, --help", "diese Hilfe"},
            },
            kExamples);
}

// Inode numbers are unique only within one device, so both must match. Names play no part: two
// hard links to a file compare as the same.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the key would be read from the data that standard input carries.
bool KeyFromStandardInput(const KeySource& source) {
  // A key taken from the data would use up or expose part of what is to be transformed, so the two
  // are compared as files and not by name or number. Where fstat or stat fails the answer is no,
  // and a key file that does not exist is left for ReadKey to deal with.
  struct stat in, key;
  // The number alone is not enough: with "--key-fd 3 - 3< brief.txt < brief.txt" descriptors 3 and
  // 0 differ, but both have the device and inode of brief.txt.
  if (source.from == KeySource::From::Descriptor)
    return source.descriptor == STDIN_FILENO ||
           (fstat(STDIN_FILENO, &in) == 0 && fstat(source.descriptor, &key) == 0 && SameFile(in, key));
  // Catches "--key-file brief.txt - < brief.txt". stat follows symbolic links, so a link to
  // brief.txt is caught too. A key from the terminal, or no source at all, gives false here.
  return source.from == KeySource::From::File && fstat(STDIN_FILENO, &in) == 0 &&
         stat(source.file.c_str(), &key) == 0 && SameFile(in, key);
}

// Where the transformed bytes go, checked against the operands; kExitOk, or
// kExitUsage after the mistake is reported.
int CheckWhereTo(const char* command, TransformRequest& request, const std::vector<const char*>& operands,
                 const KeySource& source) {
  if (operands.empty()) return UsageError(command, "keine Datei angegeben");
  // Looks at all operands, not just the first, so that "a.txt -" is recognised and then refused
  // for having two operands.
  const bool from_standard_input = std::find_if(operands.begin(), operands.end(), [](const char* o) {
                                     return std::strcmp(o, "-") == 0;
                                   }) != operands.end();
  // "-" implies --stdout, and this changes the caller's request. It must precede the checks below,
  // which test only to_stdout: "-o kopien -" is thereby refused just like "--stdout -o kopien
  // a.txt".
  request.to_stdout |= from_standard_input;
  if (request.to_stdout && !request.output_directory.empty())
    return UsageError(command, "nur eines von --stdout (oder \"-\") und -o");
  // Transform relies on this: it takes operands.front() for standard output and ignores the rest.
  if (request.to_stdout && (operands.size() != 1 || request.recursive))
    return UsageError(command, "auf die Standardausgabe geht genau eine Datei (oder \"-\" allein), ohne -r");
  if (request.to_stdout && isatty(STDOUT_FILENO))
    return UsageError(command,
                      "die Standardausgabe ist ein Terminal; die Ausgabe geh\u00f6rt an ein anderes Programm "
                      "(\"| less\") oder in eine Datei (\"> DATEI\")");
  if (from_standard_input && KeyFromStandardInput(source))
    return UsageError(command, "der Schl\u00fcssel kommt nie aus den Daten der Standardeingabe");
  // With standard output chosen the directory is empty by now, so the file system is asked about
  // it only for copies.
  return request.output_directory.empty() ? kExitOk : CheckOutputDirectory(command, request.output_directory);
}

// Identifies the output directory by device and inode, so that ListFiles can know it under
// whatever path it is met. There is no value without -o, nor when stat fails, which after
// CheckOutputDirectory means that the directory changed in between.
std::optional<FileKey> IdentityOfDirectory(const std::string& directory) {
  struct stat st;
  if (directory.empty() || stat(directory.c_str(), &st) != 0) return std::nullopt;
  return FileKey{st.st_dev, st.st_ino};
}

// Expects a request that CheckWhereTo has accepted. Standard output needs no list of files; the
// other two modes get theirs before the key is read.
int Transform(const TransformRequest& request, const std::vector<const char*>& operands, const KeySource& source) {
  FileReport report(request.verbosity, request.to_stdout);
  HeldKey key;
  if (request.to_stdout) {
    // True when enciphering: a mistyped key would go unnoticed there, so the terminal asks for it
    // twice, as the help says. On failure nothing has been transformed yet.
    if (!ReadKey(source, request.direction == Direction::Encipher, key)) return kExitFailed;
    TransformToStandardOutput(operands.front(), request, key, report);
  } else {
    // The report is passed along because listing can already have something to tell; if no file
    // remains, its status is the result of the call.
    const std::vector<ListedFile> files =
        ListFiles(operands, request, IdentityOfDirectory(request.output_directory), report);
    // Nothing to ask a key for.
    if (files.empty()) return report.status();
    if (!ReadKey(source, request.direction == Direction::Encipher, key)) return kExitFailed;
    if (request.output_directory.empty()) {
      TransformInPlace(files, request, key, report);
    } else {
      TransformIntoCopies(files, request, key, report);
    }
  }
  // A skipped last file left the key there.
  WipeKeyState();
  return report.status();
}

// Reads all options before judging them together, so their order does not matter; only --help and
// a bad option end the call at once.
int RunTransform(Direction direction, int argc, char** argv) {
  TransformRequest request;
  request.direction = direction;
  request.command = argv[0];
  KeySource source;
  // Kept apart from request.verbosity until the loop ends; set directly, the later of -q and -v
  // would silently win and the contradiction could not be reported.
  bool quiet = false, verbose = false;
  CommandLine line(argc, argv, "o:crqvh", kOptions);
  for (int code; (code = NextOption(line, source)) != -1;) {
    switch (code) {
      case 'o':
        // The last one counts: "-o a -o b" writes to b.
        request.output_directory = line.argument();
        break;
      case 'c':
        request.to_stdout = true;
        break;
      case 'r':
        request.recursive = true;
        break;
      case 'q':
        quiet = true;
        break;
      case 'v':
        verbose = true;
        break;
      case kForceOption:
        request.force = true;
        break;
      case kHelpOption:
        PrintTransformHelp(direction);
        return kExitOk;
      default:
        return kExitUsage;
    }
  }
  if (quiet && verbose) return UsageError(argv[0], "nur eines von -q und -v");
  request.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
  // "archiv/" names the same directory as "archiv", and its copies' names read better without the slash.
  std::string& out = request.output_directory;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  const std::vector<const char*> operands = line.Operands();
  // Must run before Transform, which takes the request as const and relies on the to_stdout that
  // this call may have set.
  if (const int status = CheckWhereTo(argv[0], request, operands, source); status != kExitOk) return status;
  return Transform(request, operands, source);
}

}  // namespace

int RunCrypt(int argc, char** argv) { return RunTransform(Direction::Encipher, argc, argv); }

int RunDecrypt(int argc, char** argv) { return RunTransform(Direction::Decipher, argc, argv); }
