#pragma once
// The keystream generator: the key becomes one single-precision number,
// SeedSum, which seeds a 32-bit linear congruential generator; each generator
// step yields one keystream value. Every rounding below is part of the file
// format: the same key must give the same bits in every build, or files
// enciphered earlier can no longer be deciphered.
#include <cfloat>
#include <cstdint>

#include "cipher/keystream_values.h"

static_assert(LDBL_MANT_DIG >= 64,
              "The key derivation needs a long double with a significand of at least 64 bits "
              "(the x87 extended format or wider); this compiler's long double is too narrow, "
              "and enciphered files would come out wrong.");
static_assert(FLT_EVAL_METHOD == 0,
              "float and double arithmetic must be done at their own width (FLT_EVAL_METHOD 0): "
              "build with SSE arithmetic (-mfpmath=sse) or -fexcess-precision=standard, or the "
              "key derivation rounds differently and enciphered files come out wrong.");

// The key: at most 19 characters of code page 1252, zero-terminated. The seed
// reads its bytes as signed 8-bit integers; the key ends at its first zero.
extern unsigned char KeyBuffer[20];
// The number derived from the key; only DeriveSeed writes it.
extern float SeedSum;
// The generator's state.
extern uint32_t GeneratorState;

// The length of the key text: up to its first zero byte, at most 19.
int KeyTextLength();

// Derives SeedSum from KeyBuffer and seeds the generator with it.
void DeriveSeed();

// Advances the generator by one step and gives that step's keystream value.
float NextKeystreamValue();

// The keystream byte of a value: truncated toward zero, the low 8 bits of its
// two's-complement form (-3.7 gives -3, byte 0xFD).
inline uint8_t KeystreamByte(float value) { return KeystreamByteOf(value); }

// Overwrites the key, SeedSum and the generator state with zeros, in a way
// the compiler cannot leave out.
void WipeKeyState();
