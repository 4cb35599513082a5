// velmar-cli: the program's transform for many files at a time, from a
// terminal or a script, with the same core and so the same bytes.

#include <cstdio>
#include <string>

#include "cipher/key_privacy.h"
#include "cli/command.h"
#include "cli/command_line.h"

namespace {

constexpr Command kCommands[] = {
    {"crypt", "verschl\u00fcsselt Dateien: an Ort und Stelle, als Kopie oder auf die Standardausgabe", RunCrypt},
    {"decrypt", "entschl\u00fcsselt Dateien: an Ort und Stelle, als Kopie oder auf die Standardausgabe", RunDecrypt},
    {"status", "sagt, ob Dateien verschl\u00fcsselt aussehen", RunStatus},
    {"resume", "f\u00fchrt unterbrochenes Ver- und Entschl\u00fcsseln zu Ende", RunResume},
    {"recover", "stellt Dateien ohne ihren Schl\u00fcssel wieder her", RunRecover},
};

void PrintHelp() {
  std::printf(
      "Aufruf: velmar-cli BEFEHL [OPTIONEN] DATEI...\n"
      "Verschl\u00fcsselt und entschl\u00fcsselt Dateien wie das Programm velmar, viele auf einmal.\n"
      "Der Schl\u00fcssel wird nie auf der Befehlszeile angegeben: am Terminal ohne Anzeige erfragt,\n"
      "oder mit --key-file DATEI bzw. --key-fd N aus der ersten Zeile gelesen.\n\nBefehle:\n");
  for (const Command& command : kCommands) std::printf("  %-9s %s\n", command.name, command.summary);
  std::printf(
      "\nvelmar-cli BEFEHL --help zeigt die Optionen eines Befehls.\n"
      "Endstatus: 0 alles gelungen, 1 eine Datei fehlgeschlagen oder \u00fcbersprungen, 2 falscher Aufruf.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A key is in memory from the first prompt on.
  KeepKeysPrivate();
  if (argc < 2) {
    std::fprintf(stderr, "velmar-cli: kein Befehl angegeben\nHilfe: velmar-cli --help\n");
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    PrintHelp();
    return kExitOk;
  }
  if (first == "--version") {
    std::printf("velmar-cli " VELMAR_VERSION "\n");
    return kExitOk;
  }
  for (const Command& command : kCommands)
    if (first == command.name) return command.run(argc - 1, argv + 1);
  std::fprintf(stderr, "velmar-cli: unbekannter Befehl \"%s\"\nHilfe: velmar-cli --help\n", Shown(argv[1]).c_str());
  return kExitUsage;
}
