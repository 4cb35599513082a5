/*
 * Turns the program's arguments into one CommandLine that main acts on, and holds the texts main
 * prints. ReadCommandLine lets getopt_long take the options, then accepts at most one remaining
 * argument as the file. FullPath makes that name absolute; a mistake leaves through Usage with a
 * complaint line ready to print.
 */
#include "frontend/command_line.h"

#include <getopt.h>

#include <filesystem>
#include <system_error>

const char kUsageText[] = "Aufruf: velmar [DATEI]\n       velmar --help | --version\n";

// The literal is broken before "cken" because a hex escape takes in every hex digit after it, and
// c is one.
const char kHelpText[] =
    "Aufruf: velmar [DATEI]\n"
    "Verschl\xC3\xBCsselt oder entschl\xC3\xBCsselt eine Datei an Ort und Stelle mit einem Schl\xC3\xBC"
    "ssel.\n"
    "Mit DATEI steht deren Name schon im Dialog; ver- oder entschl\xC3\xBCsselt wird sie erst,\n"
    "wenn Sie einen Schl\xC3\xBC"
    "ssel eingeben und \"Ok\" dr\xC3\xBC"
    "cken.\n"
    "\n"
    "  -h, --help     diese Hilfe zeigen\n"
    "  -V, --version  die Version zeigen\n";

const char kVersionText[] = "velmar " VELMAR_VERSION "\n";

namespace {

// The path a drop would bring: absolute, without the "." steps that a
// relative name often starts with. ".." stays, as a link may stand before it.
std::string FullPath(const char* name) {
  std::error_code failed;
  std::filesystem::path absolute = std::filesystem::absolute(name, failed);
  // Without a usable current directory the name goes on as it was given.
  if (failed) return name;
  std::filesystem::path full;
  // In /home/u, "./a/../b" becomes "/home/u/a/../b".
  for (const std::filesystem::path& part : absolute)
    if (part != ".") full /= part;
  // A name that ends in a separator keeps it.
  if (std::string(name).ends_with('/') && !full.string().ends_with('/')) full += "/";
  return full.string();
}

CommandLine Usage(const std::string& complaint) {
  CommandLine command;
  command.action = CommandLine::Action::Usage;
  command.complaint = "velmar: " + complaint + "\n";
  return command;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  CommandLine command;
  opterr = 0;  // the complaint is ours, in German
  optind = 1;
  // The leading "+" ends the options at the first other argument, so "velmar a --help" counts as
  // two files and is refused. A file named "-x" can be given after "--".
  for (int option; (option = getopt_long(argc, argv, "+hV", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'h':
        command.action = CommandLine::Action::Help;
        return command;
      case 'V':
        command.action = CommandLine::Action::Version;
        return command;
      default:
        return Usage(std::string("unbekannte Option \xC2\xBB") + argv[optind - 1] + "\xC2\xAB");
    }
  }
  if (argc - optind > 1) return Usage("nur eine Datei, bitte");
  if (argc - optind == 1) {
    // An empty file in the result means that none was named, so an empty argument cannot be passed
    // on as one.
    if (argv[optind][0] == '\0') return Usage("leerer Dateiname");
    command.file = FullPath(argv[optind]);
  }
  return command;
}
