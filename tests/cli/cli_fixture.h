#pragma once
// The fixture of the velmar-cli tests: a scratch directory with a folder of
// files and a key file, and the file as the program's own core makes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "tests/support/cipher_support.h"

namespace cli_test {

namespace fs = std::filesystem;

// The key as a user types it (UTF-8) and as the file format holds it.
constexpr const char* kKeyUtf8 = "Gr\u00fc\u00dfe-7";
constexpr const char* kKeyCp1252 =
    "Gr\xFC\xDF"
    "e-7";

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path() / "dateien";
    fs::create_directory(dir_);
    cipher_test::WriteBytes((scratch_.path() / "schluessel").string(), Bytes(std::string(kKeyUtf8) + "\n"));
    fs::permissions(scratch_.path() / "schluessel", fs::perms::owner_read | fs::perms::owner_write);
  }
  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
  std::string KeyFile() const { return (scratch_.path() / "schluessel").string(); }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }
  // The file as the program's own core transforms it, in a copy.
  std::vector<uint8_t> TransformedByTheProgram(const std::vector<uint8_t>& bytes) {
    const std::string copy = scratch_.Name("kopie");
    cipher_test::WriteBytes(copy, bytes);
    cipher_test::SetKey(kKeyCp1252);
    EXPECT_TRUE(TransformFile(copy.c_str()).ok());
    return cipher_test::ReadBytes(copy);
  }

  cipher_test::ScratchDir scratch_;  // also the test's current directory
  fs::path dir_;
};

}  // namespace cli_test
