#include "cipher/xor_bytes.h"

#include <cstdint>
#include <cstring>

namespace transform_run {

namespace {

// The processor's vector registers: 16 bytes everywhere, 32 with AVX2.
using Narrow = uint64_t __attribute__((vector_size(16)));
using Wide = uint64_t __attribute__((vector_size(32)));

// `to` = `from` XOR `stream`, a Piece at a time: a byte at a time this would
// cost as much as the rest of stage 1.
template <class Piece>
[[gnu::always_inline]] inline void XorPieces(const unsigned char* from, const unsigned char* stream, unsigned char* to,
                                             size_t count) {
  size_t k = 0;
  for (; k + sizeof(Piece) <= count; k += sizeof(Piece)) {
    Piece a, b;
    std::memcpy(&a, from + k, sizeof a);
    std::memcpy(&b, stream + k, sizeof b);
    a ^= b;
    std::memcpy(to + k, &a, sizeof a);
  }
  for (; k < count; ++k) to[k] = from[k] ^ stream[k];
}

#if defined(__x86_64__)
// With AVX2, 32 bytes at a time: three times as fast as 16 on this work.
[[gnu::target("avx2")]] void XorWide(const unsigned char* from, const unsigned char* stream, unsigned char* to,
                                     size_t count) {
  XorPieces<Wide>(from, stream, to, count);
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

}  // namespace

void XorBytes(const unsigned char* from, const unsigned char* mask, unsigned char* to, size_t count) {
#if defined(__x86_64__)
  if (HasAvx2()) return XorWide(from, mask, to, count);
#endif
  XorPieces<Narrow>(from, mask, to, count);
}

}  // namespace transform_run
