/*
 * Computes seeds, keystreams and transformed bytes with MPFR, so that the precision and direction
 * of each rounding are explicit. SeedBits turns a key into the bits of a binary32 seed, SeedState
 * derives the generator's start from them, and Keystream needs both the state and the seed for
 * each byte. TransformedBytes combines that keystream with the key itself. The Route argument
 * selects deliberately different roundings or weights for the same sum.
 */
#include "tests/support/seed_oracle.h"

#include <mpfr.h>

#include <cstring>
#include <stdexcept>

namespace oracle {
namespace {

// exp(x_i) for the key positions 1 to 19, correctly rounded to 64 bits, for
// both the weights of the file format and the wrong ln 10 weights.
class Weights {
 public:
  Weights() {
    mpfr_t step, x, ln10, wrong_x;
    // 53 bits is the precision of a double, so step and x round as doubles do.
    mpfr_inits2(53, step, x, static_cast<mpfr_ptr>(nullptr));
    mpfr_inits2(256, ln10, wrong_x, static_cast<mpfr_ptr>(nullptr));
    // The decimal -2.3025851 held as the nearest double.
    mpfr_set_str(step, "-2.3025851", 10, MPFR_RNDN);
    mpfr_log_ui(ln10, 10, MPFR_RNDN);
    mpfr_neg(ln10, ln10, MPFR_RNDN);
    for (int i = 1; i <= 19; ++i) {
      mpfr_mul_si(x, step, i, MPFR_RNDN);  // the exact product, rounded once to double
      mpfr_init2(exact_[i], 64);
      mpfr_exp(exact_[i], x, MPFR_RNDN);
      mpfr_mul_si(wrong_x, ln10, i, MPFR_RNDN);
      mpfr_init2(ln_ten_[i], 64);
      mpfr_exp(ln_ten_[i], wrong_x, MPFR_RNDN);
    }
    mpfr_clears(step, x, ln10, wrong_x, static_cast<mpfr_ptr>(nullptr));
  }
  Weights(const Weights&) = delete;
  Weights& operator=(const Weights&) = delete;

  mpfr_srcptr Exact(int i) const { return exact_[i]; }
  mpfr_srcptr LnTen(int i) const { return ln_ten_[i]; }

 private:
  // Indexed by key position: slot 0 is never initialised, so Exact and LnTen accept 1 to 19 only.
  mpfr_t exact_[20];
  mpfr_t ln_ten_[20];
};

const Weights& TheWeights() {
  static const Weights weights;
  return weights;
}

}  // namespace

float FloatOfBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t BitsOfFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint32_t SeedBits(const unsigned char key[20], Route route) {
  const Weights& weights = TheWeights();
  int length = 0;
  while (length < 19 && key[length] != 0) ++length;
  mpfr_t term, sum, wide_sum;
  mpfr_inits2(64, term, sum, wide_sum, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_zero(wide_sum, 1);
  float seed = 0.0f;
  for (int i = 1; i <= 19; ++i) {
    // The character at index 0 adds nothing, and bytes count as signed: 0xFC is -4.
    const long c = i < length ? static_cast<signed char>(key[i]) : 0;
    mpfr_mul_si(term, route == Route::LnTenWeights ? weights.LnTen(i) : weights.Exact(i), c, MPFR_RNDN);
    if (route == Route::BinaryThirtyTwoTerms) mpfr_set_flt(term, mpfr_get_flt(term, MPFR_RNDN), MPFR_RNDN);
    if (route == Route::RoundOnceAtEnd) {
      mpfr_add(wide_sum, wide_sum, term, MPFR_RNDN);
      continue;
    }
    mpfr_set_flt(sum, seed, MPFR_RNDN);   // exact
    mpfr_add(sum, sum, term, MPFR_RNDN);  // rounded to 64 bits
    seed = mpfr_get_flt(sum, MPFR_RNDN);  // then to binary32
  }
  if (route == Route::RoundOnceAtEnd) seed = mpfr_get_flt(wide_sum, MPFR_RNDN);
  mpfr_clears(term, sum, wide_sum, static_cast<mpfr_ptr>(nullptr));
  // Holds for negative zero too. A key of one character always ends here, since no i from 1 up is
  // below its length.
  if (seed == 0.0f) return kZeroSumSeedBits;
  return BitsOfFloat(seed);
}

uint32_t SeedBits(const std::string& key) {
  if (key.empty() || key.size() > 19) throw std::invalid_argument("a key has 1 to 19 characters");
  unsigned char buffer[20] = {};
  std::memcpy(buffer, key.data(), key.size());
  return SeedBits(buffer);
}

uint32_t SeedState(uint32_t seed_bits) {
  mpfr_t product;
  mpfr_init2(product, 64);
  mpfr_set_flt(product, FloatOfBits(seed_bits), MPFR_RNDN);
  mpfr_mul_ui(product, product, 7, MPFR_RNDN);  // exact at 64 bits
  // Rounds down, not toward zero: a seed of -0.1 gives -0.7, then -1, and the state 65535.
  const long g = mpfr_get_si(product, MPFR_RNDD);
  mpfr_clear(product);
  return static_cast<uint32_t>(g) & 0xFFFFu;
}

std::vector<uint8_t> Keystream(uint32_t seed_bits, size_t count) {
  std::vector<uint8_t> bytes(count);
  uint64_t state = SeedState(seed_bits);
  mpfr_t seed, value;
  mpfr_init2(seed, 24);
  mpfr_init2(value, 24);
  mpfr_set_flt(seed, FloatOfBits(seed_bits), MPFR_RNDN);
  for (size_t k = 0; k < count; ++k) {
    // The product stays below 2^57, so 64 bits hold it before the reduction to 32.
    state = (state * 22695477u + 1u) % 4294967296u;
    const unsigned long r = (state >> 16) & 0x7FFFu;
    // Scales r from 0..32767 to 0..255, the same as r / 128.
    const unsigned long n = r * 256u / 32768u;
    mpfr_mul_ui(value, seed, n, MPFR_RNDN);  // rounded to binary32
    // Cuts toward zero, then keeps the low byte: -1.5 becomes -1 and so 255.
    bytes[k] = static_cast<uint8_t>(static_cast<unsigned long>(mpfr_get_si(value, MPFR_RNDZ)) & 0xFFu);
  }
  mpfr_clear(seed);
  mpfr_clear(value);
  return bytes;
}

std::vector<uint8_t> TransformedBytes(const std::vector<uint8_t>& in, const std::string& key) {
  const size_t length = key.size();
  // The key index starts again at each block. With 4 characters a block is 16383 bytes, so r is 2
  // at p = 16382 and 0 at p = 16383. The key must not be empty, as its length is the divisor.
  const size_t block = 65535 / length;
  const std::vector<uint8_t> keystream = Keystream(SeedBits(key), std::min<size_t>(in.size(), 4096));
  std::vector<uint8_t> out(in.size());
  for (size_t p = 0; p < in.size(); ++p) {
    const size_t r = (p % block) % length;
    // Past the first 4096 bytes only the key characters act.
    const uint8_t s = p < 4096 ? keystream[p] : 0;
    // The key is used from both ends at once; in a key of 3 characters the middle one meets itself
    // at r = 1 and cancels out.
    out[p] = in[p] ^ s ^ static_cast<uint8_t>(key[r]) ^ static_cast<uint8_t>(key[length - 1 - r]);
  }
  return out;
}

}  // namespace oracle
