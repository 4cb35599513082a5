/*
 * Keeps the key, its seed and the generator state as globals; DeriveSeed must run once the key is
 * set and before the first NextKeystreamValue.
 */
#include "cipher/keystream.h"

#include <cstring>

unsigned char KeyBuffer[20] = {};
float SeedSum = 0.0f;
uint32_t GeneratorState = 0;

int KeyTextLength() { return static_cast<int>(strnlen(reinterpret_cast<const char*>(KeyBuffer), 19)); }

void DeriveSeed() {
  SeedSum = SeedSumOfKey(KeyBuffer, KeyTextLength());
  GeneratorState = SeedState(SeedSum);
}

float NextKeystreamValue() {
  // Stepping comes first, so the first value stems from the seed's successor.
  GeneratorState = NextGeneratorState(GeneratorState);
  return KeystreamValueOf(MultiplierOfState(GeneratorState), SeedSum);
}

void WipeKeyState() {
  explicit_bzero(KeyBuffer, sizeof KeyBuffer);
  explicit_bzero(&SeedSum, sizeof SeedSum);
  explicit_bzero(&GeneratorState, sizeof GeneratorState);
}
