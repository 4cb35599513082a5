/*
 * Walks UTF-8 text one character at a time and builds case folding, label mnemonics and sorting on
 * that walk. WellFormedLength alone judges what a sequence is; DecodeAt turns its refusal into a
 * one-byte step, so a loop that adds the returned length moves on whatever bytes it meets. The
 * stepping functions deal in byte offsets, while Folded and Displayable build new strings in which
 * a stray byte has become U+FFFD.
 */
#include "platform/kernel/text_units.h"

#include <algorithm>
#include <cstring>

namespace text {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length and value of a well-formed sequence at `at`, or 0: no overlong
// forms, no surrogates, nothing beyond U+10FFFF.
size_t WellFormedLength(std::string_view text, size_t at, char32_t* value) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    *value = lead;
    return 1;
  }
  size_t length = 0;
  char32_t ch = 0;
  char32_t smallest = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused whole, so its lead byte counts as stray.
  // The subtraction cannot wrap, since `at` is below text.size().
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return 0;
    ch = (ch << 6) | (byte & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 gives 0, ED A0 80 the surrogate 0xD800,
  // and F4 90 80 80 gives 0x110000.
  if (ch < smallest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
  *value = ch;
  return length;
}

std::string Folded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t length = 0;
    AppendUtf8(out, FoldCase(DecodeAt(text, at, &length)));
    at += length;
  }
  return out;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

char32_t DecodeAt(std::string_view text, size_t at, size_t* length) {
  char32_t ch = 0;
  size_t n = WellFormedLength(text, at, &ch);
  if (n == 0) {
    *length = 1;
    return kReplacement;
  }
  *length = n;
  return ch;
}

size_t NextBoundary(std::string_view text, size_t at) {
  if (at >= text.size()) return text.size();
  size_t length = 0;
  DecodeAt(text, at, &length);
  return at + length;
}

// Expects `at` on a boundary. For "a" followed by E2 82 AC and `at` 4, two bytes back is 82, which
// starts nothing; three back is E2 with length 3, so the answer is 1. When no longer sequence ends
// at `at`, the character before it is a single byte.
size_t PreviousBoundary(std::string_view text, size_t at) {
  if (at == 0) return 0;
  at = std::min(at, text.size());
  // A character is at most four bytes: the nearest start that ends exactly here.
  for (size_t back = 2; back <= 4 && back <= at; ++back) {
    char32_t ch = 0;
    if (IsContinuation(static_cast<unsigned char>(text[at - back + 1])) &&
        WellFormedLength(text, at - back, &ch) == back)
      return at - back;
  }
  return at - 1;
}

size_t BoundaryAtOrBefore(std::string_view text, size_t at) {
  if (at >= text.size()) return text.size();
  size_t boundary = 0;
  while (boundary < at) {
    size_t next = NextBoundary(text, boundary);
    // With a three-byte character at 0 and `at` 2, the next boundary 3 is too far, and 0 stays the
    // answer.
    if (next > at) break;
    boundary = next;
  }
  return boundary;
}

size_t BytesOfCharacters(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t i = 0; i < count && at < text.size(); ++i) at = NextBoundary(text, at);
  return at;
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at = NextBoundary(text, at)) ++count;
  return count;
}

bool IsValidUtf8(std::string_view text) {
  char32_t ch = 0;
  for (size_t at = 0; at < text.size();) {
    size_t length = WellFormedLength(text, at, &ch);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t ch) {
  // A value that UTF-8 cannot carry is replaced, so that what is appended is well formed.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacement;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string Displayable(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t at = 0; at < text.size();) {
    size_t length = 0;
    AppendUtf8(out, DecodeAt(text, at, &length));
    at += length;
  }
  return out;
}

char32_t FoldCase(char32_t ch) {
  if (ch >= 'A' && ch <= 'Z') return ch + 0x20;
  if (ch < 0xC0) return ch;
  // Latin-1 capitals, except the multiplication sign.
  if (ch <= 0xDE) return ch == 0xD7 ? ch : ch + 0x20;
  if (ch >= 0x100 && ch <= 0x17F) {
    // The even-is-capital rule below would turn this into 0x131, the dotless i.
    if (ch == 0x130) return 'i';   // I with dot above
    if (ch == 0x178) return 0xFF;  // Y diaeresis
    // Capitals on even code points, but on odd ones in two runs.
    bool odd_capitals = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
    // 0x138 is a small letter on an even code point and would otherwise become 0x139.
    if (ch == 0x131 || ch == 0x138 || ch == 0x149 || ch == 0x17F) return ch;
    bool capital = odd_capitals ? (ch % 2 == 1) : (ch % 2 == 0);
    return capital ? ch + 1 : ch;
  }
  if (ch >= 0x391 && ch <= 0x3AB && ch != 0x3A2) return ch + 0x20;  // Greek
  if (ch >= 0x410 && ch <= 0x42F) return ch + 0x20;                 // Cyrillic
  if (ch >= 0x400 && ch <= 0x40F) return ch + 0x50;
  return ch;
}

char32_t MnemonicOf(std::string_view label) {
  for (size_t at = 0; at + 1 < label.size(); ++at) {
    if (label[at] != '&') continue;
    if (label[at + 1] != '&') {
      size_t length = 0;
      return DecodeAt(label, at + 1, &length);
    }
    // Steps over the second half of "&&", so that in "A&&&B" the third "&" marks the B.
    ++at;
  }
  return 0;
}

bool MatchesMnemonic(std::string_view label, char32_t typed) {
  char32_t mnemonic = MnemonicOf(label);
  // Without the zero tests a label that has no mnemonic would match a typed 0.
  return mnemonic != 0 && typed != 0 && FoldCase(mnemonic) == FoldCase(typed);
}

// Both sides are folded before strcoll sees them, so names that differ only in the case of letters
// FoldCase knows compare as 0.
int CompareForSorting(std::string_view a, std::string_view b) {
  // The locale's collation knows only whole characters, so stray bytes are
  // compared as the mark they are shown with.
  return Sign(std::strcoll(Folded(Displayable(a)).c_str(), Folded(Displayable(b)).c_str()));
}

}  // namespace text
