#include "analysis/text_encoding.h"

#include <array>

namespace {

// libmagic's classes of a byte in text: never in text, in ASCII text (the
// printable characters, and BEL, BS, HT, LF, VT, FF, CR, ESC; NEL too),
// beyond ISO-8859's printable range (0x80-0x9F), or in it (0xA0-0xFF).
enum Class : uint8_t { kNever, kAscii, kExtended, kLatin1 };

constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (size_t c = 0; c < 256; ++c) {
    if (c >= 0x20 && c < 0x7F) {
      classes[c] = kAscii;
    } else if (c < 0x80) {
      const bool control_of_text = (c >= 0x07 && c <= 0x0D) || c == 0x1B;
      classes[c] = control_of_text ? kAscii : kNever;
    } else {
      classes[c] = c == 0x85 ? kAscii : c < 0xA0 ? kExtended : kLatin1;
    }
  }
  return classes;
}();

// The length of a UTF-8 sequence that starts with `lead` (0: not a first
// byte) and the range of its second byte, which rules out overlong forms,
// surrogates and code points beyond U+10FFFF.
struct Lead {
  int following = 0;
  uint8_t low = 0x80, high = 0xBF;
};

Lead LeadOf(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead == 0xED) return {2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  return {};
}

// Whether the bytes beyond ASCII are UTF-8, with at least one whole character.
bool IsUtf8(const uint8_t* bytes, size_t size) {
  bool whole = false;
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] < 0x80) continue;
    const Lead lead = LeadOf(bytes[i]);
    if (lead.following == 0) return false;
    for (int n = 0; n < lead.following; ++n) {
      if (++i == size) return whole;  // cut off by the end of the buffer
      const uint8_t low = n == 0 ? lead.low : 0x80, high = n == 0 ? lead.high : 0xBF;
      if (bytes[i] < low || bytes[i] > high) return false;
    }
    whole = true;
  }
  return whole;
}

}  // namespace

TextEncoding EncodingOfText(const uint8_t* bytes, size_t size) {
  if (size == 0) return TextEncoding::None;
  bool high = false, extended = false;  // bytes beyond ASCII's class (NEL is in it)
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = kClasses[bytes[i]];
    if (c == kNever) return TextEncoding::None;
    high |= c != kAscii;
    extended |= c == kExtended;
  }
  if (!high) return TextEncoding::Ascii;
  if (IsUtf8(bytes, size)) return TextEncoding::Utf8;
  // libmagic tries UTF-16 with its byte order mark before the code pages.
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    return TextEncoding::None;
  return extended ? TextEncoding::EightBit : TextEncoding::Latin1;
}
