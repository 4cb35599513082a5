// velmar-cli recover as a user with a forgotten key runs it: the deciphered
// copy under a new name, the file itself untouched, no name overwritten, and
// a key on the line that deciphers the file in the program.
#include <gtest/gtest.h>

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
    const std::string path = scratch_.Name(name);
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

TEST_F(RecoverTest, NeverWritesOverAnExistingName) {
  Enciphered("notiz.txt", samples::GermanText(3000), "abc");
  WriteBytes(scratch_.Name("notiz.txt.recovered"), {'m', 'e', 'i', 'n'});
  const CliRun run = RunCli({"recover", "notiz.txt"}, scratch_.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "gibt es schon")) << run.err;
  EXPECT_EQ(ReadBytes(scratch_.Name("notiz.txt.recovered")), (std::vector<uint8_t>{'m', 'e', 'i', 'n'}));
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

TEST_F(RecoverTest, RefusesAMissingDirectoryAndABadCount) {
  EXPECT_EQ(RunCli({"recover", "-o", "fehlt", "x"}, scratch_.path().string()).status, 2);
  EXPECT_EQ(RunCli({"recover", "--candidates", "0", "x"}, scratch_.path().string()).status, 2);
}

}  // namespace
