#include "cipher/keystream_values.h"

#include <algorithm>
#include <cmath>

namespace {

// The weight of key position i is exp(i * kWeightStep): roughly 10 to the
// power -i. It is this decimal held as a double, not ln 10.
constexpr double kWeightStep = -2.3025851;
constexpr float kSeedScale = 7.0f;

}  // namespace

float AddSeedTerm(float sum, int position, int c) {
  const double x = position * kWeightStep;                                                // rounded once to double
  const long double t = static_cast<long double>(c) * expl(static_cast<long double>(x));  // extended
  return static_cast<float>(static_cast<long double>(sum) + t);                           // extended, then binary32
}

float SeedSumOfKey(const unsigned char* key, int length) {
  float sum = 0.0f;
  // Position 0 is not part of the sum; positions from the end of the key on count as 0.
  for (int i = 1; i <= 19; ++i) sum = AddSeedTerm(sum, i, i < length ? static_cast<int8_t>(key[i]) : 0);
  return sum == 0.0f ? kZeroSumSeed : sum;  // negative zero too
}

int32_t SeedGenerator(float seed_sum) {
  // The product of two binary32 values is exact in double.
  return static_cast<int32_t>(std::floor(static_cast<double>(seed_sum) * static_cast<double>(kSeedScale)));
}

void KeystreamOfSeed(float seed_sum, uint8_t* out, size_t count) {
  uint32_t state = SeedState(seed_sum);
  for (size_t j = 0; j < count; ++j) {
    state = NextGeneratorState(state);
    out[j] = KeystreamByteOf(KeystreamValueOf(MultiplierOfState(state), seed_sum));
  }
}

void MultipliersOfSeed(int32_t g, uint8_t* out, size_t count) {
  uint32_t state = static_cast<uint16_t>(g);
  for (size_t j = 0; j < count; ++j) {
    state = NextGeneratorState(state);
    out[j] = MultiplierOfState(state);
  }
}

void MirroredKeyBytes(const unsigned char* key, int length, uint8_t* mirrored) {
  for (int r = 0; r < length; ++r) mirrored[r] = key[r] ^ key[length - 1 - r];
}

TransformValues TransformValuesOfKey(const unsigned char* key, int length) {
  TransformValues values;
  values.key_length = length;
  MirroredKeyBytes(key, length, values.mirrored);
  KeystreamOfSeed(SeedSumOfKey(key, length), values.keystream, kKeystreamLength);
  return values;
}

void TransformBuffer(uint8_t* data, size_t size, int64_t file_offset, const TransformValues& values) {
  const int length = values.key_length;
  const int64_t block = StageTwoBlockSize(length);
  size_t i = 0;
  while (i < size) {
    const int64_t offset = file_offset + static_cast<int64_t>(i);
    // One run of bytes up to the end of its stage-2 block: key positions count on from the run's start.
    const size_t run = static_cast<size_t>(std::min<int64_t>(block - offset % block, static_cast<int64_t>(size - i)));
    int r = static_cast<int>(offset % block % length);
    for (size_t k = 0; k < run; ++k) {
      const int64_t p = offset + static_cast<int64_t>(k);
      uint8_t mask = values.mirrored[r];
      if (p < kKeystreamLength) mask ^= values.keystream[p];
      data[i + k] ^= mask;
      if (++r == length) r = 0;
    }
    i += run;
  }
}
