#pragma once
// The keystream and the whole transform as plain values, without the globals
// of keystream.h and file_transform.h: what a key gives (its SeedSum, its
// keystream, its mirrored key bytes) and the transform of a buffer at any
// offset of a file. The globals are built on these, so both agree bit for bit;
// analysis tries thousands of candidates through them without touching the
// key of a run.
#include <cstddef>
#include <cstdint>

// Bytes of a file that stage 1 enciphers, and the stage-2 block for a key of
// `key_length` bytes.
inline constexpr int kKeystreamLength = 4096;
inline constexpr int kMaxKeyLength = 19;
inline constexpr int StageTwoBlockSize(int key_length) { return 65535 / key_length; }

// The value SeedSum takes when the key's sum is exactly zero, as it is for
// every one-character key: 0.75, bits 0x3F400000.
inline constexpr float kZeroSumSeed = 0.75f;

// One step of the seed's sum: the term of key position i (1 to 19) with the
// signed byte c added to `sum`, rounded as the derivation rounds it.
float AddSeedTerm(float sum, int position, int c);

// SeedSum of a key of `length` bytes (positions from `length` on count as 0),
// with the fallback for a sum of exactly zero.
float SeedSumOfKey(const unsigned char* key, int length);

// g = floor(7 × SeedSum) and the generator state it seeds.
int32_t SeedGenerator(float seed_sum);
inline uint32_t SeedState(float seed_sum) { return static_cast<uint16_t>(SeedGenerator(seed_sum)); }

// One generator step: the new state and its multiplier n (0 to 255).
inline uint32_t NextGeneratorState(uint32_t state) { return state * 22695477u + 1u; }
inline uint8_t MultiplierOfState(uint32_t state) { return static_cast<uint8_t>((state >> 16 & 0x7FFF) >> 7); }
// The keystream value of a step: n × SeedSum, rounded to binary32.
inline float KeystreamValueOf(uint8_t multiplier, float seed_sum) { return static_cast<float>(multiplier) * seed_sum; }
inline uint8_t KeystreamByteOf(float value) { return static_cast<uint8_t>(static_cast<int32_t>(value)); }

// The first `count` keystream bytes of a SeedSum.
void KeystreamOfSeed(float seed_sum, uint8_t* out, size_t count);
// The first `count` multipliers n of a generator seeded with g.
void MultipliersOfSeed(int32_t g, uint8_t* out, size_t count);

// What the transform of a file depends on: the key length, the mirrored key
// bytes M[r] = K[r] XOR K[L-1-r] and the keystream of the first 4096 bytes.
struct TransformValues {
  int key_length = 1;
  uint8_t mirrored[kMaxKeyLength] = {};
  uint8_t keystream[kKeystreamLength] = {};
};

// The mirrored key bytes of a key.
void MirroredKeyBytes(const unsigned char* key, int length, uint8_t* mirrored);
// Everything the transform of a key of 1 to 19 bytes depends on.
TransformValues TransformValuesOfKey(const unsigned char* key, int length);

// The stage-2 key position of file offset p: (p mod B) mod L.
inline int KeyPositionOfOffset(int64_t offset, int key_length) {
  return static_cast<int>(offset % StageTwoBlockSize(key_length) % key_length);
}

// Transforms `size` bytes that stand at `file_offset` of a file, in place, as
// TransformFile would transform them there.
void TransformBuffer(uint8_t* data, size_t size, int64_t file_offset, const TransformValues& values);
