// The value-level keystream and transform against the globals and the file
// transform, bit for bit.
#include "cipher/keystream_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "tests/support/cipher_support.h"

namespace {

using cipher_test::SetKey;

// Draws every byte from 1 to 255, so no key holds a zero that could pass for the end of a C
// string, while values above 0x7F do turn up.
std::string RandomKey(std::mt19937& random, int length) {
  std::uniform_int_distribution<int> byte(0x01, 0xFF);
  std::string key(length, ' ');
  for (auto& c : key) c = static_cast<char>(byte(random));
  return key;
}

const unsigned char* Bytes(const std::string& key) { return reinterpret_cast<const unsigned char*>(key.data()); }

TEST(KeystreamValues, AgreeWithTheGlobalsForRandomKeys) {
  std::mt19937 random(7);
  for (int k = 0; k < 2000; ++k) {
    // Lengths cycle from 1 to 19: k = 0 gives 1, k = 18 gives 19, and k = 19 starts again at 1.
    const int length = 1 + k % 19;
    const std::string key = RandomKey(random, length);
    SetKey(key);
    DeriveSeed();
    const float seed = SeedSumOfKey(Bytes(key), length);
    // Bit patterns are compared because == on floats would take 0.0 and -0.0 for equal.
    ASSERT_EQ(std::bit_cast<uint32_t>(seed), std::bit_cast<uint32_t>(SeedSum)) << "key number " << k;
    ASSERT_EQ(SeedState(seed), GeneratorState);
    // Every fiftieth key, 40 of the 2000, runs through the whole keystream; the others stop after
    // 40 bytes.
    const size_t count = k % 50 == 0 ? kKeystreamLength : 40;
    std::vector<uint8_t> bytes(count), multipliers(count);
    KeystreamOfSeed(seed, bytes.data(), count);
    MultipliersOfSeed(SeedGenerator(seed), multipliers.data(), count);
    for (size_t j = 0; j < count; ++j) {
      // Each call moves the global generator on, so there must be exactly one per index, in order.
      const float value = NextKeystreamValue();
      ASSERT_EQ(bytes[j], KeystreamByte(value)) << "key number " << k << ", byte " << j;
      ASSERT_EQ(KeystreamValueOf(multipliers[j], seed), value);
    }
  }
}

TEST(KeystreamValues, EveryOneCharacterKeyTakesTheFallback) {
  const unsigned char key[] = {0x41};
  EXPECT_EQ(SeedSumOfKey(key, 1), kZeroSumSeed);
  EXPECT_EQ(SeedGenerator(kZeroSumSeed), 5);
  const unsigned char lowest[] = {'a', 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  EXPECT_EQ(SeedGenerator(SeedSumOfKey(lowest, 9)), -100);
  // The state is the generator value as an unsigned 16-bit number: -100 becomes 65536 - 100 =
  // 65436.
  EXPECT_EQ(SeedState(SeedSumOfKey(lowest, 9)), 65436u);
}

// The file sizes and key lengths where the block restart, the end of the
// keystream and short last groups meet; each file transformed by
// TransformFile and, in pieces at their offsets, by TransformBuffer.
TEST(TransformBuffer, AgreesWithTheFileTransform) {
  struct Case {
    int key_length;
    size_t size;
  };
  // 4095 and 4097 lie on either side of a 4096-byte block; size 0 must succeed too and leaves the
  // piece loop without a pass.
  const Case cases[] = {{1, 5000},  {2, 33000}, {3, 4095},  {5, 4097}, {7, 9365}, {9, 14563},
                        {15, 9000}, {16, 8200}, {19, 7000}, {19, 3},   {4, 0}};
  cipher_test::ScratchDir dir;
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const std::string key = RandomKey(random, c.key_length);
    const std::vector<uint8_t> original = cipher_test::PatternBytes(c.size, c.key_length);
    const std::string name = dir.Name("file");
    cipher_test::WriteBytes(name, original);
    // Set anew for each case, since a run of TransformFile wipes the global key.
    SetKey(key);
    ASSERT_TRUE(TransformFile(name.c_str()).ok());
    const std::vector<uint8_t> expected = cipher_test::ReadBytes(name);

    const TransformValues values = TransformValuesOfKey(Bytes(key), c.key_length);
    std::vector<uint8_t> actual = original;
    for (size_t start = 0; start < actual.size();) {
      // Pieces of 1 to 5000 bytes, cut to what is left, so they begin at arbitrary offsets and
      // must not rely on block boundaries.
      const size_t piece = std::min<size_t>(1 + random() % 5000, actual.size() - start);
      TransformBuffer(actual.data() + start, piece, static_cast<int64_t>(start), values);
      start += piece;
    }
    EXPECT_EQ(actual, expected) << "key length " << c.key_length << ", size " << c.size;
  }
}

}  // namespace
