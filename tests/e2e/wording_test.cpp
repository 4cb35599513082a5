// Every message of ours in one table, gathered from where the programs make
// them: the shared failure report for each step and cause, the dialog's own
// boxes and templates, the window manager's boxes, the desktop entry and the
// metainfo, and the output of both programs run as a user runs them. Each is plain German: no English word (one
// that the English word list knows and the German one does not), no "Bytes",
// and of the verbs for what the programs do only verschlüsseln and
// entschlüsseln. The old program's own dialogs keep their texts and are left
// out. The table is written beside the test, for reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/plausibility.h"
#include "cipher/transform_report.h"
#include "frontend/command_line.h"
#include "frontend/dialog_texts.h"
#include "frontend/mode_warning.h"
#include "frontend/unfinished_runs.h"
#include "platform/classlib/application.h"
#include "platform/classlib/file_dialog.h"
#include "platform/kernel/library.h"
#include "resources/program_resources.h"
#include "tests/analysis/sample_files.h"
#include "tests/realwindow/child_process.h"
#include "tests/support/cipher_support.h"
#include "tests/support/desktop.h"
#include "tests/support/user_input.h"

namespace fs = std::filesystem;

namespace {

struct Message {
  std::string where;
  std::string text;
};
using Table = std::vector<Message>;

void Add(Table& table, const std::string& where, const std::string& text) {
  if (text.empty()) return;
  for (const Message& known : table)
    if (known.text == text) return;
  table.push_back({where, text});
}

// ---- What is wrong with a text

std::unordered_set<std::string> Words(const char* list) {
  std::unordered_set<std::string> words;
  std::ifstream in(list);
  for (std::string word; std::getline(in, word);) words.insert(word);
  return words;
}

class Wording {
 public:
  Wording() : english_(Words("/usr/share/dict/american-english")), german_(Words("/usr/share/dict/ngerman")) {}
  bool ok() const { return !english_.empty() && !german_.empty(); }

  // The words of `text` that do not belong in it.
  std::vector<std::string> Faults(const std::string& text) const {
    std::vector<std::string> faults;
    static const std::regex kOtherVerbs("umwand|umgewand|wandelt|chiffr", std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), kOtherVerbs), end; it != end; ++it)
      faults.push_back(it->str());
    // Quoted: a name, an option, a command to type, or a text of the old
    // program's dialogs.
    static const std::regex kQuoted("\"[^\"]*\"|\xE2\x80\x9E[^\xE2]*\xE2\x80\x9C|\xC2\xBB[^\xC2]*\xC2\xAB");
    std::istringstream words(std::regex_replace(text, kQuoted, " "));
    for (std::string word; words >> word;) {
      const size_t first = word.find_first_not_of(".,;:!?()[]'");
      const size_t last = word.find_last_not_of(".,;:!?()[]'");
      if (first == std::string::npos) continue;
      word = word.substr(first, last - first + 1);
      if (word == "Byte" || word == "Bytes") faults.push_back(word);
      if (IsName(word)) continue;
      if (Known(english_, word) && !Known(german_, word)) faults.push_back(word);
    }
    return faults;
  }

 private:
  static std::string Lower(std::string word) {
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
  }
  static bool Known(const std::unordered_set<std::string>& words, const std::string& word) {
    std::string capital = Lower(word);
    capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
    return words.contains(word) || words.contains(Lower(word)) || words.contains(capital);
  }
  // Not a word of the sentence: a path, an option, a file's name, a number,
  // an abbreviation or a placeholder in capitals, a command of velmar-cli or
  // the program an example hands its output to.
  static bool IsName(const std::string& word) {
    static const std::unordered_set<std::string> kCommands = {"crypt",  "decrypt", "status",
                                                              "resume", "recover", "less"};
    bool lower = false;
    for (unsigned char c : word) {
      if (c >= 0x80) continue;
      if (!std::isalpha(c)) return true;
      lower |= std::islower(c) != 0;
    }
    return !lower || kCommands.contains(word);
  }

  std::unordered_set<std::string> english_;
  std::unordered_set<std::string> german_;
};

TEST(Wording, FindsEnglishWordsBytesAndOtherVerbs) {
  Wording wording;
  ASSERT_TRUE(wording.ok()) << "the word lists of wngerman and wamerican are missing";
  struct Case {
    const char* text;
    std::vector<std::string> faults;
  } cases[] = {
      {"Die Datei ist verschlüsselt (PDF-Dokument).", {}},
      {"Die Datei \"temp.dat\" lässt sich nicht lesen: file not found", {"file", "found"}},
      {"Das Terminal zeigt die Bytes nicht", {"Bytes"}},
      {"Die Datei wird umgewandelt", {"umgewand"}},
      {"mit --force wird DATEI.recovered geschrieben; velmar-cli recover nimmt sie", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wording.Faults(c.text), c.faults) << c.text;
}

// ---- The shared failure report

void AddReports(Table& table) {
  // Every step, each with and without the file touched and a copy kept, and
  // every cause a failed call can have; steps added later are found too.
  for (int step = 0; step < 64; ++step) {
    for (int variant = 0; variant < 4; ++variant) {
      TransformResult result;
      result.failed_step = static_cast<TransformStep>(step);
      result.error = variant == 3 ? ENOSPC : 0;
      result.output_touched = variant >= 1;
      result.run_recorded = variant >= 2;
      if (variant >= 2) result.kept_intermediate = "/home/anna/Briefe/temp.dat";
      result.record = "/home/anna/.local/state/velmar/1234.run";
      result.recorded_file = variant == 1 ? "" : "/home/anna/Briefe/brief.txt";
      result.intermediate = "/home/anna/Briefe/temp.dat";
      if (result.failed_step == TransformStep::None) continue;
      Add(table, "report step " + std::to_string(step),
          DescribeTransformFailure("/home/anna/Briefe/brief.txt", result));
      Add(table, "dialog hint after step " + std::to_string(step), FinishingHint(result));
    }
  }
  for (int trouble = 0; trouble < 16; ++trouble) {
    RecordProblem problem;
    problem.trouble = static_cast<RecordTrouble>(trouble);
    problem.record = "/home/anna/.local/state/velmar/1234.run";
    problem.file = "/home/anna/Briefe/brief.txt";
    problem.intermediate = "/home/anna/Briefe/temp.dat";
    problem.error = EACCES;
    Add(table, "record problem " + std::to_string(trouble), DescribeRecordProblem(problem));
  }
  for (NameKind kind : {NameKind::Missing, NameKind::RegularFile, NameKind::Directory, NameKind::Other})
    Add(table, "not a file", DescribeNotAFile(kind));
  for (int error = 1; error < 150; ++error) Add(table, "cause " + std::to_string(error), DescribeError(error));
}

// ---- The dialog program's own words

void AddDialogTexts(Table& table) {
  for (const char* text : {kNameTooLongText, kKeyNotInCodePageText, kKeysDifferText, kModeWarningCaption})
    Add(table, "dialog box", text);
  for (int verdict = 0; verdict < 8; ++verdict) {
    for (const char* kind : {"", "PDF-Dokument"}) {
      for (int16_t mode : {0, 1}) {
        Plausibility p;
        p.verdict = static_cast<Verdict>(verdict);
        p.plain_name = kind;
        Add(table, "mode warning", ModeWarning(p, mode));
      }
    }
  }
  RunRecord run;
  run.file = "/home/anna/Briefe/brief.txt";
  run.intermediate = "/home/anna/Briefe/temp.dat";
  run.record = "/home/anna/.local/state/velmar/1234.run";
  for (bool found : {true, false})
    for (size_t more : {0, 1, 3})
      for (bool asking : {true, false}) Add(table, "start-up offer", DescribeUnfinishedRun(run, found, more, asking));
  Add(table, "velmar --help", kHelpText);
  Add(table, "velmar usage", kUsageText);
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"velmar", "--schnell"}, {"velmar", "-x"}, {"velmar", "eins", "zwei"}, {"velmar", ""}}) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Add(table, "velmar command line", ReadCommandLine(static_cast<int>(arguments.size()), argv.data()).complaint);
  }
  // The templates of our own windows; the old program's three keep theirs.
  for (const NumberedDialog& dialog : ProgramResources().dialogs) {
    if (dialog.id == kMainDialogId || dialog.id == kInformationDialogId || dialog.id == kFileDialogId) continue;
    const std::string where = "template " + std::to_string(dialog.id);
    Add(table, where, dialog.dialog->caption);
    for (const DialogItemTemplate& item : dialog.dialog->items)
      if ((item.style & SS_ICON) != SS_ICON || std::string(item.class_name) != "STATIC") Add(table, where, item.text);
  }
}

// ---- What the desktop shows of the program: its entry and its metainfo

std::string FileText(const std::string& name) {
  std::ifstream in(std::string(VELMAR_SOURCE_DIR) + "/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AddDesktopTexts(Table& table) {
  // The German values; those for English have a key of their own ("Comment[en]").
  std::istringstream entry(FileText("resources/velmar.desktop"));
  static const std::regex kShown("^(Name|GenericName|Comment|Keywords)=(.*)$");
  std::smatch match;
  for (std::string line; std::getline(entry, line);)
    if (std::regex_match(line, match, kShown))
      Add(table, "desktop entry", std::regex_replace(match[2].str(), std::regex(";"), " "));
  const std::string metainfo = FileText("resources/velmar.metainfo.xml");
  static const std::regex kText("<(summary|p|keyword)>([^<]*)</");
  for (std::sregex_iterator it(metainfo.begin(), metainfo.end(), kText), end; it != end; ++it)
    Add(table, "metainfo", std::regex_replace((*it)[2].str(), std::regex("\\s+"), " "));
}

// The running text of the program's manual page, as man shows it; what stands
// in bold or underlined (a command, an option, a name to type, a heading) is
// left out.
void AddManualPage(Table& table) {
  for (const char* page : {"resources/velmar.1"}) {
    std::optional<std::string> shown = RunToEnd({"man", "-l", std::string(VELMAR_SOURCE_DIR) + "/" + page},
                                                {{"LC_ALL", "C.UTF-8"},
                                                 {"MANWIDTH", "10000"},
                                                 {"MAN_KEEP_FORMATTING", "1"},
                                                 {"MANPAGER", "cat"},
                                                 {"PAGER", "cat"}},
                                                20000);
    ASSERT_TRUE(shown) << "man shows no " << page;
    // Each paragraph on a line of its own; each marked letter is "x\bx" or "_\bx".
    std::istringstream lines(*shown);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string plain;
      for (std::string word; words >> word;)
        if (word.find('\b') == std::string::npos) plain += (plain.empty() ? "" : " ") + word;
      Add(table, page, plain);
    }
  }
}

// ---- The window manager's and the class library's boxes, as they show

// The caption and every text of the box that is up, which is then answered
// as going on would be.
void TakeBox(Table& table, const std::string& where) {
  HWND box = GetActiveWindow();
  if (box == nullptr) return;
  Add(table, where, WindowText(box));
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    Add(table, where, WindowText(child));
  testsupport::PressKey(VK_RETURN);
}

void AddWindowManagerTexts(Table& table) {
  testsupport::HeadlessDesktop desktop;
  for (UINT type : {MB_OK, MB_OKCANCEL, MB_YESNO}) {
    testsupport::WhenIdle([&] { TakeBox(table, "message box"); });
    MessageBox(nullptr, "", nullptr, type);
  }
  HINSTANCE controls = LoadLibrary("BWCC.DLL");
  ASSERT_GE(reinterpret_cast<uintptr_t>(controls), kLibraryHandleMin);
  char no_arguments[] = "";
  {
    TApplication app("MyApp", RegisterModuleResources(&ProgramResources()), nullptr, no_arguments, SW_SHOWNORMAL);
    testsupport::WhenIdle([&] { TakeBox(table, "library error box"); });
    app.Error(-5);
    // The file dialog refuses a name longer than a file system takes.
    char path[kFileDialogPathMax] = "*.*";
    testsupport::WhenIdle([] {
      SetDlgItemText(GetActiveWindow(), ID_FNAME, std::string(300, 'a').c_str());
      testsupport::PressKey(VK_RETURN);
    });
    testsupport::WhenIdle([&] { TakeBox(table, "file dialog"); });
    testsupport::WhenIdle([] { testsupport::PressKey(VK_ESCAPE); });
    app.ExecDialog(new TFileDialog(nullptr, SD_FILEOPEN, path));
  }
  ResetWindowManager();
  FreeLibrary(controls);
}

// ---- Both programs, run

// How long a run may stay silent, and then take to end: sanitizer builds are
// several times slower, and the machine may be busy.
constexpr int kRunWaitMs = 10000 * VELMAR_TEST_TIME_SCALE;

// Standard output and standard error of a run to its end, each line a
// message.
void AddRun(Table& table, const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment) {
  ChildProcess program(argv, environment);
  std::string where;
  for (size_t i = 1; i < argv.size(); ++i) where += " " + fs::path(argv[i]).filename().string();
  where = fs::path(argv[0]).filename().string() + where;
  while (std::optional<std::string> line = program.ReadLine(kRunWaitMs)) Add(table, where, *line);
  EXPECT_TRUE(program.WaitForExit(kRunWaitMs)) << where;
  std::istringstream errors(program.ErrorOutput());
  for (std::string line; std::getline(errors, line);) Add(table, where, line);
}

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/velmar-wording-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    if (!path_.empty()) fs::remove_all(path_);
  }
  std::string File(const std::string& name, const std::vector<uint8_t>& bytes,
                   fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    const fs::path file = path_ / name;
    cipher_test::WriteBytes(file, bytes);
    fs::permissions(file, perms);
    return file.string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void AddProgramRuns(Table& table) {
  Scratch scratch;
  const std::map<std::string, std::string> no_display = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  AddRun(table, {VELMAR_PROGRAM}, no_display);
  AddRun(table, {VELMAR_PROGRAM}, {{"SDL_VIDEODRIVER", "quartz"}});
  AddRun(table, {VELMAR_PROGRAM, "--help"}, no_display);
  AddRun(table, {VELMAR_PROGRAM, "--schnell"}, no_display);

  const std::map<std::string, std::string> environment = {{"XDG_STATE_HOME", scratch.Path("")}, {"LC_ALL", "C.UTF-8"}};
  const std::string key = scratch.File("schluessel", {'G', 'e', 'h', 'e', 'i', 'm', '7', '\n'});
  const std::string open_key = scratch.File("offen", {'G', 'e', 'h', 'e', 'i', 'm', '7', '\n'},
                                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string empty_key = scratch.File("leer", {'\n'});
  const std::string letter = scratch.File("brief.txt", samples::GermanText(4000));
  const std::string pdf = scratch.File("bericht.pdf", samples::MinimalPdf());
  const std::string noise = scratch.File("rauschen.bin", samples::RandomBytes(9000, 3));
  const std::string nothing = scratch.File("nichts.txt", {});
  const std::string missing = scratch.Path("fehlt.txt");
  const std::string fifo = scratch.Path("leitung");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(scratch.Path("ordner"));
  fs::create_directory(scratch.Path("kopien"));
  const std::string directory = scratch.Path("ordner");
  // What -r passes over, and -v says.
  ASSERT_EQ(mkfifo(scratch.Path("ordner/leitung").c_str(), 0600), 0);
  fs::create_symlink(letter, scratch.Path("ordner/verweis"));
  const std::string copies = scratch.Path("kopien");

  const std::vector<std::vector<std::string>> runs = {
      {},
      {"--help"},
      {"gibtsnicht"},
      {"crypt", "--help"},
      {"decrypt", "--help"},
      {"status", "--help"},
      {"resume", "--help"},
      {"recover", "--help"},
      {"crypt", "--gibtsnicht"},
      {"crypt", "--key-file"},
      {"crypt", "--key-file", key},
      {"crypt", "-q", "-v", "--key-file", key, letter},
      {"crypt", "--stdout", "-o", copies, "--key-file", key, letter},
      {"crypt", "--key-fd", "x", letter},
      {"crypt", "--key-file", missing, letter},
      {"crypt", "--key-file", empty_key, letter},
      {"crypt", "--key-file", key, "-o", missing, letter},
      {"crypt", "--key-file", key, missing, directory, fifo, letter, letter},
      {"crypt", "--key-file", key, letter},
      {"crypt", "-v", "-r", "--key-file", open_key, directory, noise},
      {"decrypt", "--key-file", key, pdf, noise},
      {"decrypt", "--key-file", key, "-o", copies, letter},
      {"decrypt", "--key-file", key, "-o", copies, letter},
      {"decrypt", "--key-file", key, "-r", "-o", copies, copies},
      {"status"},
      {"status", "--key-file", key, "--key-fd", "3", letter},
      {"status", "--key-file", key, letter, pdf, noise, nothing, missing},
      {"status", letter, pdf, noise, missing},
      {"resume", "--key-file", key},
      {"resume", "--list"},
      {"resume", "--key-file", key, missing},
      {"recover"},
      {"recover", "--candidates", "0", pdf},
      {"recover", pdf, nothing, directory, fifo, missing},
  };
  for (std::vector<std::string> run : runs) {
    run.insert(run.begin(), VELMAR_CLI);
    AddRun(table, run, environment);
  }
}

TEST(Wording, EveryMessageOfOursIsPlainGerman) {
  Wording wording;
  ASSERT_TRUE(wording.ok()) << "the word lists of wngerman and wamerican are missing";
  Table table;
  AddReports(table);
  AddDialogTexts(table);
  AddDesktopTexts(table);
  ASSERT_NO_FATAL_FAILURE(AddManualPage(table));
  ASSERT_NO_FATAL_FAILURE(AddWindowManagerTexts(table));
  ASSERT_NO_FATAL_FAILURE(AddProgramRuns(table));
  ASSERT_GT(table.size(), 200u) << "the table is missing whole sources";

  std::ofstream written(VELMAR_ARTEFACT_DIR "/messages.txt");
  for (const Message& message : table) {
    written << message.where << "\n  " << std::regex_replace(message.text, std::regex("\n"), "\n  ") << "\n";
    const std::vector<std::string> faults = wording.Faults(message.text);
    std::string said;
    for (const std::string& fault : faults) said += " \"" + fault + "\"";
    EXPECT_TRUE(faults.empty()) << message.where << ":" << said << " in\n" << message.text;
  }
}

}  // namespace
