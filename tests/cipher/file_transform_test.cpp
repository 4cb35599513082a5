// Whole-file transforms: known outputs from the byte formula of the model,
// round trips, and the shapes of files and keys where block and group
// boundaries fall.
#include "cipher/file_transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/keystream.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace {

using cipher_test::IdentityOf;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::ScratchDir;
using cipher_test::SetKey;
using cipher_test::WriteBytes;

// One case of the parameterized test. The label ends up in the test name and in failure text, the
// key holds raw bytes, and size is the file length in bytes.
struct Shape {
  const char* label;
  std::string key;
  size_t size;
};

// A prefix of a 20-byte text. Lengths 16 to 19 are asked for, so only the longest key takes in the
// byte 0x80.
std::string KeyOfLength(size_t length) {
  const std::string letters = "Verschl\xFCsselungXYZ\x80\xE4";
  return letters.substr(0, length);
}

// The sizes sit around two lengths: the 4096 bytes of stage 1 and the stage-2 block of 65535 div
// key length. For length 7 that block is 9362 bytes, so 9365 leaves a last block of 3 and 3 * 9362
// ends flush with a block.
std::vector<Shape> Shapes() {
  std::vector<Shape> shapes = {
      {"empty file", "geheim", 0},
      {"one byte", "geheim", 1},
      {"shorter than the key", "Verschl\xFCsselung", 5},
      {"exactly one stage-1 block", "abc", 4096},
      {"one byte past the stage-1 block", "abc", 4097},
      {"last block shorter than the key", "sieben7", 9365},  // 9362 + 3
      {"multiple of BlockSize, length 7", "sieben7", 3 * 9362},
      {"multiple of BlockSize, length 9", "neunneun9", 2 * 7281},
      {"multiple of BlockSize, length 1", "q", 2 * 65535},
      {"one-character key", "\xFC", 70000},
      {"two-character key", "ab", 10000},
      {"palindromic key", "reliefpfeiler", 20000},
      {"palindromic key of even length", "abba", 9000},
      {"short last group of length 5", "fuenf", 4102},  // a group of 2 at the end
      {"bytes from 0x80", "\x80\x81\xFF\xFE\xA4\xDF", 12000},
      {"all 0x80", std::string(12, '\x80'), 5000},
      {"all 0x7F", std::string(10, '\x7F'), 5000},
      {"several stage-2 blocks", "Schl\xFCssel", 300000},
      {"key length 4, several blocks", "Bahn", 3 * 16383 + 5},  // 65535 div 4, not 65536 div 4
      {"key length 8, several blocks", "Achtung!", 2 * 8191 + 9},
  };
  // From length 16 on, a stage-2 block is shorter than the stage-1 range (65535 div 16 = 4095, div
  // 19 = 3449), so a block boundary falls among the first 4096 bytes.
  for (size_t length = 16; length <= 19; ++length) {
    shapes.push_back({"key length 16 to 19, several blocks", KeyOfLength(length), 4096 * 3 + 17});
    shapes.push_back({"key length 16 to 19, under one block", KeyOfLength(length), 4000});
  }
  return shapes;
}

// gtest finds this through the namespace of Shape, so it has to stay beside it; without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.label << ", key length " << shape.key.size() << ", " << shape.size << " bytes";
}

class WholeFile : public ::testing::TestWithParam<Shape> {
 protected:
  ScratchDir dir_;
};

// Both stages XOR bytes that depend on key and position alone, so a second run with the same key
// must restore the file. The key is set before each run, so nothing here counts on it outliving
// TransformFile.
TEST_P(WholeFile, MatchesTheModelAndRoundTrips) {
  const Shape& shape = GetParam();
  const std::vector<uint8_t> plain =
      PatternBytes(shape.size, static_cast<uint32_t>(shape.size * 31 + shape.key.size()));
  WriteBytes("data.bin", plain);
  // Compared again once the content has changed, so that a run which put a new file in place of
  // the old one would fail.
  const auto identity = IdentityOf("data.bin");

  SetKey(shape.key);
  const TransformResult first = TransformFile("data.bin");
  ASSERT_TRUE(first.ok()) << static_cast<int>(first.failed_step) << " errno " << first.error;
  EXPECT_TRUE(first.kept_intermediate.empty());
  const std::vector<uint8_t> enciphered = ReadBytes("data.bin");
  ASSERT_EQ(enciphered.size(), plain.size());
  EXPECT_EQ(enciphered, oracle::TransformedBytes(plain, shape.key));
  EXPECT_EQ(IdentityOf("data.bin"), identity);
  // The intermediate file must be gone after a successful run.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"data.bin"});

  SetKey(shape.key);
  ASSERT_TRUE(TransformFile("data.bin").ok());
  EXPECT_EQ(ReadBytes("data.bin"), plain);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"data.bin"});
}

INSTANTIATE_TEST_SUITE_P(Shapes, WholeFile, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           // The index keeps the names unique, since the loop in Shapes uses the
                           // same two labels for four key lengths. The first case becomes
                           // 0_empty_file.
                           std::string name = std::to_string(info.index) + "_";
                           // gtest takes only letters, digits and underscores in a name. The cast
                           // matters because isalnum is undefined for a negative char.
                           for (const char* c = info.param.label; *c; ++c) name += std::isalnum(uint8_t(*c)) ? *c : '_';
                           return name;
                         });

class FileTransform : public ::testing::Test {
 protected:
  // Transforms `plain` with `key` and gives the XOR of the result with the input.
  std::vector<uint8_t> Change(const std::vector<uint8_t>& plain, const std::string& key) {
    WriteBytes("data.bin", plain);
    SetKey(key);
    const TransformResult result = TransformFile("data.bin");
    // ASSERT_TRUE would not compile here: it returns without a value, and this function returns a
    // vector.
    EXPECT_TRUE(result.ok());
    std::vector<uint8_t> out = ReadBytes("data.bin");
    // The plain bytes cancel out, leaving what was XORed in at each position. Indexing plain by p
    // relies on the file not having grown.
    for (size_t p = 0; p < out.size(); ++p) out[p] ^= plain[p];
    return out;
  }
  ScratchDir dir_;
};

// What stage 2 XORs into position r of a group; r must be below the key length. For "Abcdefg", r =
// 0 gives 'A' ^ 'g' = 0x26, and r = 3 pairs 'd' with itself and gives 0.
uint8_t Mirror(const std::string& key, size_t r) {
  return static_cast<uint8_t>(key[r]) ^ static_cast<uint8_t>(key[key.size() - 1 - r]);
}

// The positions looked at lie past 4096, where only stage 2 acts.
TEST_F(FileTransform, GroupPositionRestartsWithEveryBlock) {
  const std::string key = "Abcdefg";  // length 7, BlockSize 9362
  const std::vector<uint8_t> change = Change(PatternBytes(20000, 5), key);
  EXPECT_EQ(change[9362], Mirror(key, 0));  // not position 9362 mod 7 = 3
  // Guards the check above: if both values were equal, it would pass even with a position counted
  // through the whole file.
  EXPECT_NE(Mirror(key, 0), Mirror(key, 3));
  EXPECT_EQ(change[9361], Mirror(key, 9361 % 7));
  EXPECT_EQ(change[9363], Mirror(key, 1));
  // Fifth byte of the third block. Counted through the file it would be 18728 mod 7 = 0 and give
  // 0x26 instead of 'e' ^ 'c' = 0x06.
  EXPECT_EQ(change[2 * 9362 + 4], Mirror(key, 4));
}

// Every full block is a whole number of groups here, so the restart at a block boundary does not
// show and p % 9 holds through the file.
TEST_F(FileTransform, LengthNineKeepsPositionModNine) {
  const std::string key = "123456789";  // BlockSize 7281 = 809 * 9
  const std::vector<uint8_t> change = Change(PatternBytes(30000, 6), key);
  for (size_t p = 4096; p < change.size(); ++p) ASSERT_EQ(change[p], Mirror(key, p % 9)) << p;
}

TEST_F(FileTransform, StageOneCoversTheFirst4096BytesOnly) {
  const std::string key = "q";  // stage 2 changes nothing for one character
  const std::vector<uint8_t> change = Change(PatternBytes(10000, 7), key);
  // The number is the bit pattern of 0.75, the fixed seed of one-character keys.
  EXPECT_EQ(std::vector<uint8_t>(change.begin(), change.begin() + 4096), oracle::Keystream(0x3F400000u, 4096));
  for (size_t p = 4096; p < change.size(); ++p) ASSERT_EQ(change[p], 0) << p;
}

TEST_F(FileTransform, MiddlePositionAndPalindromesAreLeftAlone) {
  const std::string odd = "abcdefghi";
  const std::vector<uint8_t> change = Change(PatternBytes(9000, 8), odd);
  for (size_t p = 4096; p < change.size(); ++p) {
    // Position 4 is the middle of nine, where 'e' meets itself.
    if ((p % 7281) % 9 == 4) {
      ASSERT_EQ(change[p], 0) << p;
    }
  }
  const std::vector<uint8_t> palindrome = Change(PatternBytes(9000, 9), "anna");
  for (size_t p = 4096; p < palindrome.size(); ++p) ASSERT_EQ(palindrome[p], 0) << p;
}

// Both positions pair the same two bytes, only in the other order: 0x61 ^ 0xFC = 0x9D.
TEST_F(FileTransform, TwoCharacterKeyXorsEveryLaterByteAlike) {
  const std::vector<uint8_t> change = Change(PatternBytes(8000, 10), "a\xFC");
  for (size_t p = 4096; p < change.size(); ++p) ASSERT_EQ(change[p], 'a' ^ 0xFC) << p;
}

// Mirroring inside the group of 2 would give '1' ^ '2' = 3 for both bytes; the full key gives 4
// and 6.
TEST_F(FileTransform, ShortLastGroupMirrorsFromTheFullKey) {
  const std::string key = "12345";
  const std::vector<uint8_t> change = Change(PatternBytes(4102, 11), key);  // one block, ending with a group of 2
  EXPECT_EQ(change[4100], Mirror(key, 0));                                  // '1' ^ '5'
  EXPECT_EQ(change[4101], Mirror(key, 1));                                  // '2' ^ '4'
}

// TransformFile is given no direction. The second run follows in the same process, so equal output
// also shows that nothing carried over from the first.
TEST_F(FileTransform, ModeIsIrrelevantBothDirectionsAreTheSame) {
  const std::vector<uint8_t> plain = PatternBytes(5000, 12);
  WriteBytes("a.bin", plain);
  WriteBytes("b.bin", plain);
  SetKey("Modus");
  ASSERT_TRUE(TransformFile("a.bin").ok());
  SetKey("Modus");
  ASSERT_TRUE(TransformFile("b.bin").ok());
  EXPECT_EQ(ReadBytes("a.bin"), ReadBytes("b.bin"));
}

TEST_F(FileTransform, WrongKeyGivesOtherBytes) {
  const std::vector<uint8_t> plain = PatternBytes(5000, 13);
  WriteBytes("data.bin", plain);
  SetKey("richtig");
  ASSERT_TRUE(TransformFile("data.bin").ok());
  // Same length as the first key. The run still reports success: a wrong key shows only in the
  // bytes.
  SetKey("falsch!");
  ASSERT_TRUE(TransformFile("data.bin").ok());
  EXPECT_NE(ReadBytes("data.bin"), plain);
}

TEST_F(FileTransform, FileInAnotherDirectoryKeepsTheIntermediateFileHere) {
  ScratchDir other;  // now the current directory
  const std::string name = dir_.Name("far.bin");
  const std::vector<uint8_t> plain = PatternBytes(6000, 14);
  WriteBytes(name, plain);
  SetKey("weit");
  ASSERT_TRUE(TransformFile(name.c_str()).ok());
  EXPECT_EQ(ReadBytes(name), oracle::TransformedBytes(plain, "weit"));
  // The second directory is the current one during the run, and nothing may be left in it.
  EXPECT_TRUE(other.Entries().empty());
}

TEST_F(FileTransform, NameIsBytesAndKeyIsCodePage1252) {
  const std::vector<uint8_t> plain = PatternBytes(100, 15);
  // The name is tried as UTF-8 and as code page 1252. The literals are split because the 'c' would
  // otherwise be read as another hex digit of the escape.
  for (const std::string name : {"B\xC3\xBC"
                                 "cher.txt",
                                 "B\xFC"
                                 "cher.txt"}) {
    WriteBytes(name, plain);
    SetKey("K\xE4se");
    ASSERT_TRUE(TransformFile(name.c_str()).ok());
    EXPECT_EQ(ReadBytes(name), oracle::TransformedBytes(plain, "K\xE4se"));
  }
}

TEST_F(FileTransform, ThePathCopyIsTakenBeforeAnythingIsOpened) {
  // A name of exactly 4095 bytes works; a longer one is refused whole rather
  // than cut to another name.
  std::string name = dir_.path().string();
  // Each round adds a slash and 200 letters, which keeps every directory name below the usual
  // limit of 255 bytes and leaves at most 200 for the file name.
  while (name.size() + 201 < kMaxPath - 1) {
    name += "/" + std::string(200, 'd');
    std::filesystem::create_directory(name);
  }
  name += "/";
  name += std::string(kMaxPath - 1 - name.size(), 'n');
  ASSERT_EQ(name.size(), kMaxPath - 1);
  WriteBytes(name, {1, 2, 3});
  SetKey("lang");
  EXPECT_TRUE(TransformFile(name.c_str()).ok());
  // Cut to 4095 bytes, this would name the file just transformed, and a second run would quietly
  // succeed on it.
  const std::string longer = name + "x";
  const TransformResult result = TransformFile(longer.c_str());
  EXPECT_EQ(result.failed_step, TransformStep::CheckFile);
  EXPECT_EQ(result.error, ENAMETOOLONG);
}

}  // namespace
