/*
 * Applies a keyed XOR to a copy of the data. The key is folded into a float seed, which starts a
 * number generator and scales its output over the first 4096 bytes; a pattern of key bytes covers
 * the whole length. Applying the same key twice restores the data. The key needs at least one
 * byte, as its length is a divisor.
 */
#include "cipher_model.h"

#include <mpfr.h>

#include <cmath>

namespace {

float ModelSeedSum(const std::string& key) {
  mpfr_t x, e, t, sum;
  mpfr_inits2(64, x, e, t, sum, static_cast<mpfr_ptr>(nullptr));
  float seed = 0.0f;
  for (int i = 1; i <= 19; ++i) {
    // Bytes count as signed, so 0xE4 adds as -28; the key's first byte is left out.
    int c = i < static_cast<int>(key.size()) ? static_cast<int8_t>(key[i]) : 0;
    double weight = i * -2.3025851;  // one rounding to double, as the format fixes it
    mpfr_set_d(x, weight, MPFR_RNDN);
    mpfr_exp(e, x, MPFR_RNDN);
    mpfr_mul_si(t, e, c, MPFR_RNDN);
    mpfr_set_flt(sum, seed, MPFR_RNDN);
    mpfr_add(sum, sum, t, MPFR_RNDN);
    // Rounded to float after each term, so the order of the terms matters.
    seed = mpfr_get_flt(sum, MPFR_RNDN);
  }
  mpfr_clears(x, e, t, sum, static_cast<mpfr_ptr>(nullptr));
  // A one-byte key sums to 0 and gets 0.75, which makes the starting state floor(5.25) = 5.
  return seed == 0.0f ? 0.75f : seed;
}

}  // namespace

std::vector<uint8_t> ModelTransform(const std::vector<uint8_t>& data, const std::string& cp1252_key) {
  const std::string key = cp1252_key.substr(0, 19);
  const size_t len = key.size();
  const size_t block = 65535 / len;
  const float seed = ModelSeedSum(key);
  uint32_t state = static_cast<uint32_t>(static_cast<int32_t>(std::floor(static_cast<double>(seed) * 7.0))) & 0xFFFF;
  std::vector<uint8_t> out(data);
  for (size_t p = 0; p < out.size(); ++p) {
    if (p < 4096) {
      state = state * 22695477u + 1u;
      int n = static_cast<int>(((state >> 16) & 0x7FFF) >> 7);
      float v = static_cast<float>(n) * seed;
      out[p] ^= static_cast<uint8_t>(static_cast<int32_t>(v));
    }
    // The pattern restarts with each block: for 19 key bytes a block is 3449, so byte 3449 uses
    // key[0], not key[10].
    size_t r = (p % block) % len;
    out[p] ^= static_cast<uint8_t>(key[r]) ^ static_cast<uint8_t>(key[len - 1 - r]);
  }
  return out;
}
