// The key derivation and the keystream against the MPFR model, bit for bit.
#include "cipher/keystream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace {

using cipher_test::SetKey;

uint32_t DerivedBits() {
  DeriveSeed();
  return oracle::BitsOfFloat(SeedSum);
}

std::vector<uint8_t> CodeKeystream(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (auto& byte : bytes) byte = KeystreamByte(NextKeystreamValue());
  return bytes;
}

// Random keys of one length, bytes 0x01 to 0xFF, the same in every run.
std::vector<std::string> RandomKeys(int length, int count) {
  std::mt19937_64 random(0x5EED0000u + static_cast<unsigned>(length));
  std::uniform_int_distribution<int> byte(0x01, 0xFF);
  std::vector<std::string> keys(count);
  for (auto& key : keys) {
    key.resize(length);
    for (auto& c : key) c = static_cast<char>(byte(random));
  }
  return keys;
}

constexpr int kKeysPerLength = 20000;

class RandomKeysOfLength : public ::testing::TestWithParam<int> {};

TEST_P(RandomKeysOfLength, SeedSumMatchesTheModelBitForBit) {
  const int length = GetParam();
  int mismatches = 0;
  for (const std::string& key : RandomKeys(length, kKeysPerLength)) {
    SetKey(key);
    const uint32_t expected = oracle::SeedBits(key);
    const uint32_t actual = DerivedBits();
    if (actual != expected && ++mismatches <= 5) {
      ADD_FAILURE() << "key length " << length << ": SeedSum bits " << std::hex << actual << ", model " << expected;
    }
    EXPECT_EQ(GeneratorState, oracle::SeedState(expected));
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_P(RandomKeysOfLength, KeystreamMatchesTheModel) {
  const int length = GetParam();
  const std::vector<std::string> keys = RandomKeys(length, kKeysPerLength);
  for (size_t k = 0; k < keys.size(); ++k) {
    // The first bytes for every key, the whole 4096 for some.
    const size_t count = k % 100 == 0 ? 4096 : 24;
    SetKey(keys[k]);
    DeriveSeed();
    ASSERT_EQ(CodeKeystream(count), oracle::Keystream(oracle::SeedBits(keys[k]), count))
        << "key length " << length << ", key number " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths1To19, RandomKeysOfLength, ::testing::Range(1, 20));

// The key set is large enough to tell the exact derivation from the wrong
// routes a build could take, so the comparison above bites.
TEST(KeySet, TellsWrongRoutesApart) {
  int differ_once = 0, differ_ln_ten = 0, differ_terms = 0, differ_truncated_g = 0;
  for (int length = 2; length <= 19; ++length) {
    for (const std::string& key : RandomKeys(length, 2000)) {
      unsigned char buffer[20] = {};
      std::memcpy(buffer, key.data(), key.size());
      const uint32_t exact = oracle::SeedBits(buffer);
      differ_once += oracle::SeedBits(buffer, oracle::Route::RoundOnceAtEnd) != exact;
      differ_ln_ten += oracle::SeedBits(buffer, oracle::Route::LnTenWeights) != exact;
      differ_terms += oracle::SeedBits(buffer, oracle::Route::BinaryThirtyTwoTerms) != exact;
      const float seed = oracle::FloatOfBits(exact);
      const auto truncated = static_cast<uint32_t>(static_cast<int32_t>(seed * 7.0)) & 0xFFFFu;
      differ_truncated_g += truncated != oracle::SeedState(exact);
    }
  }
  EXPECT_GT(differ_once, 1000);
  EXPECT_GT(differ_ln_ten, 100);
  EXPECT_GT(differ_terms, 100);
  EXPECT_GT(differ_truncated_g, 1000);
}

TEST(DeriveSeed, EveryThreeCharacterKeyMatchesTheModel) {
  // Only positions 1 and 2 count, so this covers every sum of one and two terms.
  for (int b1 = 1; b1 <= 0xFF; ++b1) {
    for (int b2 = 1; b2 <= 0xFF; ++b2) {
      const std::string key{'k', static_cast<char>(b1), static_cast<char>(b2)};
      SetKey(key);
      ASSERT_EQ(DerivedBits(), oracle::SeedBits(key)) << "bytes " << b1 << ", " << b2;
    }
  }
}

TEST(DeriveSeed, ExtremeKeysMatchTheModel) {
  for (const char byte : {'\x7F', '\x80', '\x01', '\xFF'}) {
    for (int length = 2; length <= 19; ++length) {
      const std::string key(length, byte);
      SetKey(key);
      EXPECT_EQ(DerivedBits(), oracle::SeedBits(key)) << "length " << length << ", byte " << int(uint8_t(byte));
    }
  }
}

TEST(DeriveSeed, OneCharacterKeysTakeThePinnedFallback) {
  // 0.75, bits 0x3F400000: part of the file format, never to change.
  EXPECT_EQ(oracle::BitsOfFloat(kZeroSumSeed), 0x3F400000u);
  SetKey("a");
  DeriveSeed();
  const std::vector<uint8_t> first = CodeKeystream(4096);
  EXPECT_EQ(first, oracle::Keystream(0x3F400000u, 4096));
  for (int c = 1; c <= 0xFF; ++c) {
    SetKey(std::string(1, static_cast<char>(c)));
    ASSERT_EQ(DerivedBits(), 0x3F400000u) << "key byte " << c;
    EXPECT_EQ(GeneratorState, 5u);  // floor(0.75 * 7)
    ASSERT_EQ(CodeKeystream(4096), first) << "key byte " << c;
  }
}

TEST(DeriveSeed, NegativeZeroSumAlsoTakesTheFallback) {
  // The derivation starts from 0.0 every time, whatever SeedSum held before.
  SeedSum = -0.0f;
  SetKey("z");
  EXPECT_EQ(DerivedBits(), 0x3F400000u);
  SeedSum = 5.0f;
  SetKey("zz");
  EXPECT_EQ(DerivedBits(), oracle::SeedBits("zz"));
}

TEST(DeriveSeed, TheFirstCharacterNeverCounts) {
  SetKey("Aschl\xFCssel");
  const uint32_t a = DerivedBits();
  const std::vector<uint8_t> a_stream = CodeKeystream(256);
  SetKey("Zschl\xFCssel");
  EXPECT_EQ(DerivedBits(), a);
  EXPECT_EQ(CodeKeystream(256), a_stream);
}

TEST(DeriveSeed, BytesAfterTheTerminatorDoNotCount) {
  SetKey("ab");
  const uint32_t short_key = DerivedBits();
  SetKey("abcdefghijklmnopqrs");
  KeyBuffer[2] = 0;  // the tail of a longer key stays behind the terminator
  EXPECT_EQ(DerivedBits(), short_key);
}

TEST(DeriveSeed, PositionNineteenNeverCounts) {
  SetKey("abcdefghijklmnopqrs");
  const uint32_t nineteen = DerivedBits();
  KeyBuffer[19] = 'x';  // even a buffer without its terminator
  EXPECT_EQ(DerivedBits(), nineteen);
  EXPECT_EQ(nineteen, oracle::SeedBits("abcdefghijklmnopqrs"));
}

TEST(DeriveSeed, NegativeSumSeedsWithTheLowSixteenBits) {
  SetKey("x\x80\x80\x80");
  const uint32_t bits = DerivedBits();
  const float seed = oracle::FloatOfBits(bits);
  ASSERT_LT(seed, 0.0f);
  EXPECT_EQ(bits, oracle::SeedBits("x\x80\x80\x80"));
  const auto g = static_cast<int32_t>(std::floor(double(seed) * 7.0));
  ASSERT_LT(g, 0);
  EXPECT_EQ(GeneratorState, 65536u + static_cast<uint32_t>(g));
  // Negative values give their bytes through the two's-complement form.
  EXPECT_EQ(CodeKeystream(4096), oracle::Keystream(bits, 4096));
}

// The inverse of the generator's multiplier modulo 2^32.
uint32_t InverseMultiplier() {
  uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 22695477u * inverse;
  return inverse;
}

// Sets the generator so that its next step yields r.
void NextStepYields(uint32_t r) {
  const uint32_t after = r << 16;
  GeneratorState = (after - 1u) * InverseMultiplier();
}

TEST(NextKeystreamValue, StepsTheGenerator) {
  ASSERT_EQ(22695477u * InverseMultiplier(), 1u);
  GeneratorState = 0;
  NextKeystreamValue();
  EXPECT_EQ(GeneratorState, 1u);
  NextKeystreamValue();
  EXPECT_EQ(GeneratorState, 22695478u);
  GeneratorState = 0xFFFFFFFFu;
  NextKeystreamValue();
  EXPECT_EQ(GeneratorState, 0xFFFFFFFFu * 22695477u + 1u);
}

TEST(NextKeystreamValue, SmallGeneratorOutputGivesZero) {
  SeedSum = 13.5f;
  for (uint32_t r : {0u, 1u, 127u}) {
    NextStepYields(r);
    EXPECT_EQ(NextKeystreamValue(), 0.0f) << r;
  }
  NextStepYields(128);
  EXPECT_EQ(NextKeystreamValue(), 13.5f);
  NextStepYields(0x7FFF);
  EXPECT_EQ(NextKeystreamValue(), 255 * 13.5f);
  NextStepYields(0xFFFF);  // only 15 bits of the state count
  EXPECT_EQ(NextKeystreamValue(), 255 * 13.5f);
}

TEST(NextKeystreamValue, ValueIsRoundedToBinary32BeforeTruncation) {
  // Find a seed and multiple whose exact product lies just below an integer
  // and rounds up to it in binary32: the byte must come from the rounded value.
  int found = 0;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> seeds(-14.2f, 14.1f);
  while (found < 50) {
    const float seed = seeds(random);
    for (uint32_t n = 1; n <= 255; ++n) {
      const double exact = double(seed) * n;  // exact: 24 + 8 bits
      const float rounded = static_cast<float>(exact);
      if (std::trunc(exact) == std::trunc(double(rounded))) continue;
      SeedSum = seed;
      NextStepYields(n << 7);
      const float value = NextKeystreamValue();
      EXPECT_EQ(value, rounded);
      EXPECT_EQ(KeystreamByte(value), static_cast<uint8_t>(static_cast<int32_t>(rounded)));
      EXPECT_NE(KeystreamByte(value), static_cast<uint8_t>(static_cast<int32_t>(exact)));
      ++found;
    }
  }
}

TEST(KeystreamByte, TruncatesTowardZeroAndKeepsTheLowByte) {
  EXPECT_EQ(KeystreamByte(-3.7f), 0xFD);
  EXPECT_EQ(KeystreamByte(-1.0f), 0xFF);
  EXPECT_EQ(KeystreamByte(-0.9f), 0x00);
  EXPECT_EQ(KeystreamByte(3.7f), 0x03);
  EXPECT_EQ(KeystreamByte(255.9f), 0xFF);
  EXPECT_EQ(KeystreamByte(256.5f), 0x00);
  EXPECT_EQ(KeystreamByte(3598.0f), 0x0E);   // 255 * 14.11..., as large as values get
  EXPECT_EQ(KeystreamByte(-3626.0f), 0xD6);  // 255 * -14.22...
}

// The build keeps float and double arithmetic at their own width and does not
// fuse or reorder it; the values are volatile so that the work is done at run time.
TEST(FloatingPoint, ArithmeticRoundsAtItsOwnWidth) {
  volatile float big = 16777216.0f;  // 2^24
  volatile float one = 1.0f;
  EXPECT_EQ(big + one, 16777216.0f);  // rounded to binary32, not kept wider
  volatile float third = 1.0f / 3.0f;
  volatile float three = 3.0f;
  EXPECT_EQ(third * three, 1.0f);
  volatile double d_big = 9007199254740992.0;  // 2^53
  volatile double d_one = 1.0;
  EXPECT_EQ(d_big + d_one, 9007199254740992.0);
  // No fused multiply-add: a*b - a*b is exactly zero only when both products round alike.
  volatile double a = 1.0 + 0x1p-30, b = 1.0 - 0x1p-30;
  const double product = a * b;
  EXPECT_EQ(a * b - product, 0.0);
  // long double carries a 64-bit significand.
  volatile long double l_big = 18446744073709551616.0L;  // 2^64
  volatile long double l_one = 1.0L;
  EXPECT_EQ(l_big + l_one * 2, 18446744073709551618.0L);
}

TEST(WipeKeyState, ClearsKeyAndGenerator) {
  SetKey("geheim");
  DeriveSeed();
  NextKeystreamValue();
  WipeKeyState();
  for (unsigned char byte : KeyBuffer) EXPECT_EQ(byte, 0);
  EXPECT_EQ(oracle::BitsOfFloat(SeedSum), 0u);
  EXPECT_EQ(GeneratorState, 0u);
}

}  // namespace
