/*
 * Folds letters to lower case by fixed code page 1252 values and compares strings byte by byte
 * through that folding, so the result does not depend on the C locale.
 */
#include "platform/window/core/code_page_case.h"

namespace wm {

unsigned char FoldCase(unsigned char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch + 0x20);
  // Latin-1 capitals, except the multiplication sign.
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return static_cast<unsigned char>(ch + 0x20);
  // Capitals outside the Latin-1 block: 0x8A folds to 0x9A, sixteen higher, but 0x9F folds to
  // 0xFF.
  switch (ch) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      return static_cast<unsigned char>(ch + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
    default:
      return ch;
  }
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    int difference = FoldCase(static_cast<unsigned char>(a[i])) - FoldCase(static_cast<unsigned char>(b[i]));
    if (difference != 0) return difference;
  }
  // Equal up to the shorter length, so the shorter string sorts first: "ab" comes before "ABC".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace wm
