#pragma once
// Whether a file's first bytes are text, told by their bytes alone as
// libmagic's own test of the character set tells it: the first look of the
// plausibility check, which settles text before libmagic runs its text tests
// (regular expressions over the whole buffer, the dearest part of a lookup).
#include <cstddef>
#include <cstdint>

enum class TextEncoding : uint8_t {
  None,      // not text by its bytes alone (binary, or text in UTF-16, EBCDIC, ...)
  Ascii,     // "us-ascii"
  Utf8,      // "utf-8", at least one character beyond ASCII
  Latin1,    // "iso-8859-1": ASCII and the printable ISO-8859 range
  EightBit,  // "unknown-8bit": any code page's upper half as well (CP1252, CP850, ...)
};

// The encoding of a non-empty buffer, in libmagic's order of tests. A UTF-8
// sequence cut off at the buffer's end still counts after a whole character,
// as the buffer may be the start of a longer file.
TextEncoding EncodingOfText(const uint8_t* bytes, size_t size);

// ASCII and UTF-8 are strict: random bytes rarely pass. In 8-bit code pages
// nearly every byte is allowed, and short random buffers pass often.
inline bool IsStrictText(TextEncoding encoding) {
  return encoding == TextEncoding::Ascii || encoding == TextEncoding::Utf8;
}
