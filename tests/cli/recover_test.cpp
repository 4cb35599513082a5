// velmar-cli recover as a user with a forgotten key runs it: the deciphered
// copy under a new name, the file itself untouched, no name overwritten, and
// a key on the line that deciphers the file in the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "tests/analysis/sample_files.h"
#include "tests/cli/cli_run.h"
#include "tests/support/cipher_support.h"

namespace fs = std::filesystem;

namespace {

using cipher_test::ReadBytes;
using cipher_test::WriteBytes;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The key between „ and “ on the first line of the output, as code page 1252.
std::string KeyOnLine(const std::string& out) {
  const size_t start = out.find("\u201e") + 3;
  std::string key;
  for (size_t i = start; out.compare(i, 3, "\u201c") != 0; ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      key += static_cast<char>(c);
    } else {  // the umlauts of Latin-1, two bytes each in UTF-8
      key += static_cast<char>((c & 0x1F) << 6 | (static_cast<unsigned char>(out[++i]) & 0x3F));
    }
  }
  return key;
}

class RecoverTest : public ::testing::Test {
 protected:
  std::string Enciphered(const std::string& name, const std::vector<uint8_t>& plain, const std::string& key) {
    std::string path = scratch_.Name(name);
    WriteBytes(path, plain);
    cipher_test::SetKey(key);
    EXPECT_TRUE(TransformFile(path.c_str()).ok());
    return path;
  }
  cipher_test::ScratchDir scratch_;
};

TEST_F(RecoverTest, WritesTheDecipheredCopyAndAKeyThatWorks) {
  const std::vector<uint8_t> plain = samples::GermanText(6000);
  const std::string file = Enciphered("brief.txt", plain,
                                      "Sommer\xFC"
                                      "ber");
  const std::vector<uint8_t> enciphered = ReadBytes(file);

  const CliRun run = RunCli({"recover", "brief.txt"}, scratch_.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "brief.txt: wiederhergestellt als brief.txt.recovered")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Schl\u00fcssell\u00e4nge 10")) << run.out;
  EXPECT_EQ(ReadBytes(scratch_.Name("brief.txt.recovered")), plain);
  EXPECT_EQ(ReadBytes(file), enciphered);

  cipher_test::SetKey(KeyOnLine(run.out));
  ASSERT_TRUE(TransformFile(file.c_str()).ok());
  EXPECT_EQ(ReadBytes(file), plain);
}

TEST_F(RecoverTest, NeverWritesOverAnExistingNameAndSaysSoBeforeTheWork) {
  Enciphered("notiz.txt", samples::GermanText(3000), "abc");
  Enciphered("brief.txt", samples::GermanText(3000), "abc");
  WriteBytes(scratch_.Name("notiz.txt.recovered"), {'m', 'e', 'i', 'n'});
  fs::create_symlink("nirgends", scratch_.path() / "brief.txt.recovered.2");
  const CliRun run = RunCli({"recover", "--candidates", "2", "notiz.txt", "brief.txt"}, scratch_.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err,
                       "notiz.txt.recovered gibt es schon und wird nicht \u00fcberschrieben; die Datei wird "
                       "\u00fcbersprungen"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "brief.txt.recovered.2 gibt es schon")) << run.err;
  EXPECT_EQ(run.out, "");  // neither file was worked on
  EXPECT_EQ(ReadBytes(scratch_.Name("notiz.txt.recovered")), (std::vector<uint8_t>{'m', 'e', 'i', 'n'}));
  EXPECT_FALSE(fs::exists(scratch_.path() / "brief.txt.recovered"));
}

// What is not a regular file is named for what it is, and a FIFO, which
// nobody writes, is never opened: the run ends at once.
TEST_F(RecoverTest, RefusesWhatIsNotAFileWithoutWaitingOnIt) {
  fs::create_directory(scratch_.path() / "ordner");
  ASSERT_EQ(mkfifo(scratch_.Name("rohr").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* words;
  };
  for (const Case& c : {Case{"ordner", "ist ein Verzeichnis"}, Case{"rohr", "ist keine gew\u00f6hnliche Datei"},
                        Case{"fehlt", "l\u00e4sst sich nicht lesen"}}) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCli({"recover", c.name}, scratch_.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, std::string(c.name) + ": " + c.words)) << run.err;
  }
}

TEST_F(RecoverTest, AFileNeverEncipheredIsSaidToBePlain) {
  const std::vector<uint8_t> plain = samples::GermanText(5000);
  WriteBytes(scratch_.Name("klar.txt"), plain);
  const CliRun run = RunCli({"recover", "klar.txt"}, scratch_.path().string());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "klar.txt: sieht unverschl\u00fcsselt aus")) << run.out;
  EXPECT_FALSE(fs::exists(scratch_.path() / "klar.txt.recovered"));
  EXPECT_EQ(ReadBytes(scratch_.Name("klar.txt")), plain);
}

// Random bytes tell nothing: the copy is written, every line says how sure
// it is, and the status says that not every file came back sure.
TEST_F(RecoverTest, AnUnsureResultEndsWithStatusThreeAndEveryCandidateSaysHowSure) {
  Enciphered("rauschen.bin", samples::RandomBytes(300, 7), "Kennwort");
  const CliRun run = RunCli({"recover", "--candidates", "2", "rauschen.bin"}, scratch_.path().string());
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "rauschen.bin: wiederhergestellt als rauschen.bin.recovered")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  Kandidat 2: rauschen.bin.recovered.2")) << run.out;
  size_t lines_with_confidence = 0;
  for (size_t at = run.out.find("Gewissheit"); at != std::string::npos; at = run.out.find("Gewissheit", at + 1))
    ++lines_with_confidence;
  EXPECT_EQ(lines_with_confidence, 2u) << run.out;
}

TEST_F(RecoverTest, SeveralFilesWithOneKeyIntoADirectory) {
  const std::vector<uint8_t> long_text = samples::GermanText(20000), short_text = samples::GermanText(400);
  Enciphered("lang.txt", long_text, "Kennwort");
  Enciphered("kurz.txt", short_text, "Kennwort");
  fs::create_directory(scratch_.path() / "aus");
  const CliRun run = RunCli({"recover", "--same-key", "-o", "aus", "lang.txt", "kurz.txt"}, scratch_.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(scratch_.Name("aus/lang.txt.recovered")), long_text);
  EXPECT_EQ(ReadBytes(scratch_.Name("aus/kurz.txt.recovered")), short_text);
}

// A letter, a short note and a picture of one key among the files of another:
// the three are found to share a key without being told, and solved together.
TEST_F(RecoverTest, FindsTheFilesOfOneKeyInAFolder) {
  const std::vector<uint8_t> letter = samples::LetterCp850(5000), note = samples::LetterCp850(250),
                             picture = samples::PaletteBmp(100, 60), other = samples::GermanText(8000);
  Enciphered("brief.txt", letter, "Sommer1994");
  Enciphered("notiz.txt", note, "Sommer1994");
  Enciphered("bild.bmp", picture, "Sommer1994");
  Enciphered("fremd.txt", other, "Andreas");
  const CliRun run = RunCli({"recover", "bild.bmp", "brief.txt", "fremd.txt", "notiz.txt"}, scratch_.path().string());
  EXPECT_TRUE(Contains(run.out,
                       "3 Dateien mit demselben Schl\u00fcssel gemeinsam gel\u00f6st: bild.bmp, brief.txt, "
                       "notiz.txt"))
      << run.out;
  EXPECT_EQ(ReadBytes(scratch_.Name("brief.txt.recovered")), letter);
  EXPECT_EQ(ReadBytes(scratch_.Name("notiz.txt.recovered")), note);
  EXPECT_EQ(ReadBytes(scratch_.Name("bild.bmp.recovered")), picture);
  EXPECT_EQ(ReadBytes(scratch_.Name("fremd.txt.recovered")), other);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// Told that all files share a key, recover still names the one that does not,
// and gives it its own reading.
TEST_F(RecoverTest, NamesTheFileOfAnotherKeyInsideAGroup) {
  const std::vector<uint8_t> first = samples::GermanText(9000), second = samples::GermanText(7000),
                             stranger = samples::GermanTextCp1252(6000);
  Enciphered("eins.txt", first, "Kennwort");
  Enciphered("zwei.txt", second, "Kennwort");
  Enciphered("fremd.txt", stranger, "Urlaub1996");
  const CliRun run = RunCli({"recover", "--same-key", "eins.txt", "zwei.txt", "fremd.txt"}, scratch_.path().string());
  EXPECT_TRUE(Contains(run.err, "fremd.txt: Warnung: passt nicht zum Schl\u00fcssel der \u00fcbrigen Dateien"))
      << run.err;
  EXPECT_TRUE(Contains(run.out, "2 Dateien mit demselben Schl\u00fcssel gemeinsam gel\u00f6st: eins.txt, zwei.txt"))
      << run.out;
  EXPECT_EQ(ReadBytes(scratch_.Name("eins.txt.recovered")), first);
  EXPECT_EQ(ReadBytes(scratch_.Name("zwei.txt.recovered")), second);
  EXPECT_EQ(ReadBytes(scratch_.Name("fremd.txt.recovered")), stranger);
}

TEST_F(RecoverTest, RefusesAMissingDirectoryAndABadCount) {
  EXPECT_EQ(RunCli({"recover", "-o", "fehlt", "x"}, scratch_.path().string()).status, 2);
  EXPECT_EQ(RunCli({"recover", "--candidates", "0", "x"}, scratch_.path().string()).status, 2);
}

}  // namespace
