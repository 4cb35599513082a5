#pragma once
// The key as the user types it, UTF-8, turned into the key bytes of the file
// format: code page 1252 in KeyBuffer. This is the one place where that code
// page exists: a key must stay exactly the bytes the old program made of the
// same characters, or files enciphered with it cannot be deciphered.
#include <cstdint>

enum class KeyTextResult : uint8_t { Ok, Empty, NotInCodePage };

// Puts the key, typed as UTF-8, into KeyBuffer as code page 1252 bytes (iconv):
// its first 19 characters, a longer entry cut to its first 19 ("ü" = 0xFC,
// "€" = 0x80). Empty or a character code page 1252 cannot hold (within those
// 19): KeyBuffer is left all zero and the result says why.
KeyTextResult SetKeyFromText(const char* utf8);
