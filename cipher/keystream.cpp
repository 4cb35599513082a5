#include "cipher/keystream.h"

#include <cmath>
#include <cstring>

unsigned char KeyBuffer[20] = {};
float SeedSum = 0.0f;
uint32_t GeneratorState = 0;

namespace {

// The weight of key position i is exp(i * kWeightStep): roughly 10 to the
// power -i. It is this decimal held as a double, not ln 10.
constexpr double kWeightStep = -2.3025851;
constexpr float kSeedScale = 7.0f;
constexpr uint32_t kMultiplier = 22695477;  // 0x015A4E35
constexpr uint32_t kIncrement = 1;

}  // namespace

int KeyTextLength() { return static_cast<int>(strnlen(reinterpret_cast<const char*>(KeyBuffer), 19)); }

void DeriveSeed() {
  const int length = KeyTextLength();
  SeedSum = 0.0f;
  // Position 0 is not part of the sum; positions from the end of the key on count as 0.
  for (int i = 1; i <= 19; ++i) {
    const int c = i < length ? static_cast<int8_t>(KeyBuffer[i]) : 0;
    const double x = i * kWeightStep;                                             // rounded once to double
    const long double t = static_cast<long double>(c) * expl(static_cast<long double>(x));  // extended
    SeedSum = static_cast<float>(static_cast<long double>(SeedSum) + t);            // extended, then binary32
  }
  if (SeedSum == 0.0f) SeedSum = kZeroSumSeed;  // negative zero too
  // The product of two binary32 values is exact in double.
  const int32_t g =
      static_cast<int32_t>(std::floor(static_cast<double>(SeedSum) * static_cast<double>(kSeedScale)));
  GeneratorState = static_cast<uint16_t>(g);  // low 16 bits, zero-extended
}

float NextKeystreamValue() {
  GeneratorState = GeneratorState * kMultiplier + kIncrement;
  const int32_t r = static_cast<int32_t>((GeneratorState >> 16) & 0x7FFF);
  const int32_t n = (r * 256) / 32768;
  return static_cast<float>(n) * SeedSum;  // the exact product, rounded to binary32
}

void WipeKeyState() {
  explicit_bzero(KeyBuffer, sizeof KeyBuffer);
  explicit_bzero(&SeedSum, sizeof SeedSum);
  explicit_bzero(&GeneratorState, sizeof GeneratorState);
}
