#pragma once
// An independent model of the key derivation and the keystream, computed with
// MPFR: every operation correctly rounded at the width the file format names
// (double, a 64-bit significand, binary32). The tests take their expected
// values from here, never from the code under test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

// The value a zero sum is replaced by, pinned: 0.75.
inline constexpr uint32_t kZeroSumSeedBits = 0x3F400000;

// How the sum is formed: as the file format has it, or by one of the wrong
// routes a careless build might take (used to show that the tests catch them).
enum class Route {
  Exact,                 // extended-precision terms, rounded to binary32 after every addition
  RoundOnceAtEnd,        // the sum kept in extended precision, rounded to binary32 once
  LnTenWeights,          // weights exp(-i ln 10) instead of exp(i * -2.3025851)
  BinaryThirtyTwoTerms,  // each term rounded to binary32 before it is added
};

// The bits of SeedSum for a 20-byte key buffer (the zero-sum fallback applied).
uint32_t SeedBits(const unsigned char key[20], Route route = Route::Exact);
uint32_t SeedBits(const std::string& key);

// The generator state after seeding with the SeedSum of these bits.
uint32_t SeedState(uint32_t seed_bits);

// The first `count` keystream bytes for a SeedSum of these bits.
std::vector<uint8_t> Keystream(uint32_t seed_bits, size_t count);

// The whole two-stage transform of a file's bytes with a key of 1 to 19
// characters, byte by byte from its closed formula.
std::vector<uint8_t> TransformedBytes(const std::vector<uint8_t>& in, const std::string& key);

float FloatOfBits(uint32_t bits);
uint32_t BitsOfFloat(float value);

}  // namespace oracle
